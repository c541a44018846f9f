#pragma once

#include <components/misc/programlocation.h>

#include <memory>
#include <string>
#include <vector>

namespace Settings
{
    /// INI files: either the user settings (a defaults file overridden key by
    /// key by a user file beside it) or one data file at a time. Reads look at
    /// the user document, then the defaults document, then the caller's
    /// default; writes change the user document only and reach the disk on
    /// save(). Owns its documents; one thread at a time, no shared state
    /// between objects. Section and key names are case-sensitive.
    class Settings
    {
    public:
        explicit Settings(const std::string& defaultPath = Misc::getResourcesPath().str() + "/settings-default.ini",
                          const std::string& userPath = Misc::getResourcesPath().str() + "/settings-user.ini");
        ~Settings();
        Settings(const Settings&) = delete;
        Settings& operator=(const Settings&) = delete;
        Settings(Settings&&) noexcept;
        Settings& operator=(Settings&&) noexcept;

        /// Loads the defaults file and the user file. False (and nothing made)
        /// when the defaults file is missing; a missing user file is created
        /// empty; a user file that cannot be read prints "Error loading INI
        /// file" and gives false.
        bool loadUserSettings();
        /// Loads one file as the user document (no defaults), creating it empty
        /// with a message when it is missing.
        bool loadFromFile(const std::string& path);
        /// Writes the user document to the file last loaded. The file is
        /// replaced whole through a synced temporary file, so a failure leaves
        /// the old contents as they were and returns false. A file with more
        /// than one name (hard links), or one beside which no temporary file can
        /// be made (a directory the user may not write), is written in place
        /// instead: truncated, written and synced, its names kept; a failure
        /// there returns false too, and may leave part of the text.
        bool save();

        /// The stored value, or `defaultValue`. For text an empty stored value
        /// counts. Numbers are read with automatic base (0x.., 0..) and stop
        /// at the first foreign character; a value with no number throws
        /// std::invalid_argument ("stoll", "stoull" or "stold"), one out of
        /// 64-bit range std::out_of_range. The result is narrowed to T
        /// without a range check. Booleans read the first letters (1/t/y/on,
        /// 0/f/n/off) and give `defaultValue` for anything else.
        template <typename T> T get(const std::string& section, const std::string& name, T defaultValue = T()) const;

        /// get() for numbers in files people edit by hand: a value that holds no
        /// number, or one that does not fit T (a negative one for an unsigned
        /// T), prints one warning naming the file, section and key and quoting
        /// the value (cut to 60 bytes and "..." when longer), and gives,
        /// instead of throwing or narrowing, the defaults file's value when the
        /// unusable one is the user file's and the defaults file's is usable,
        /// else `defaultValue`.
        template <typename T> T getChecked(const std::string& section, const std::string& name, T defaultValue) const;

        /// Stores the value as text ("true"/"false", decimal integers, six
        /// decimals for floating values), adding the section or key after the
        /// existing ones, or replacing the value in place.
        template <typename T> void set(const std::string& section, const std::string& name, T value);

        /// The user document's section names, in byte order.
        std::vector<std::string> getSections() const;
        /// True also for a section without keys.
        bool isSectionExists(const std::string& section) const;
        /// The key names of a section of the user document, in byte order;
        /// empty for an unknown section.
        std::vector<std::string> getPropertiesInSection(const std::string& section) const;

    private:
        struct Impl;
        std::unique_ptr<Impl> mImpl;
    };
}
