#pragma once

#include <components/input/keys.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Input
{
    /// A key with the modifier keys that must be held with it: the unit in
    /// which keyboard actions are bound. A plain value; loading and saving
    /// open hotkeys.ini in the resources directory anew each time (one section
    /// per action, integer keys `key`, `shift`, `ctrl` and `alt`), so nothing is
    /// cached. Any thread, but the file is not guarded: one writer at a time.
    class Hotkey
    {
    public:
        /// Unbound: key 0, no modifiers.
        Hotkey() = default;
        Hotkey(int key, bool shift, bool ctrl, bool alt) : key(key), shift(shift), ctrl(ctrl), alt(alt) {}
        /// The binding in the section named `action`. A missing file is created
        /// empty; a missing section or key reads as 0; a value that is not a
        /// whole number reads as 0 with one line naming the file, section and
        /// key. Any non-zero modifier value means held.
        explicit Hotkey(const std::string& action);
        explicit Hotkey(const char* action);

        /// All four fields equal.
        bool operator==(const Hotkey&) const = default;

        bool has_modifiers() const { return shift || ctrl || alt; }

        /// "SHIFT + ", "CTRL + " and "ALT + " for the held modifiers, in that
        /// order, then the key's word: "F5", "KP0", "PAGEDOWN", the upper-cased
        /// character of a printable key, or "KEY " and the number for a key
        /// without a word (return, escape, modifiers, mouse buttons, unbound).
        std::string name() const;

        /// Writes this binding into the section `action` (modifiers as 0 or 1),
        /// leaving the other sections as they are. A file that cannot be read
        /// is left alone and one that cannot be written keeps its old
        /// contents; either way one line on standard error says so.
        void save(const char* action) const;

        /// An Input::Key value; 0 means no key is bound.
        int32_t key = 0;
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
    };

    /// Why hotkeys.ini in the resources directory binds no key at all, as one
    /// line naming the file: it was missing (it is then created empty), holds
    /// no section, or cannot be read. Nothing when it holds at least one
    /// section. Says nothing itself; the caller that loads the whole table
    /// reports it once. Any thread, as Hotkey.
    std::optional<std::string> hotkeyFileProblem();
}
