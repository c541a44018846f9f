/*
 * Reads and writes key bindings in hotkeys.ini under the resources directory and spells them out
 * for display. Each load, save and check builds a fresh Settings object from the resources'
 * default and user settings files, then loads the hotkey file into it through openHotkeyFile, so
 * every call sees the file as it is on disk at that moment. name turns a binding into text through
 * keyWord, which tries number ranges first, then named keys, then printable characters, then falls
 * back to the number.
 */
#include <components/input/hotkey.h>

#include <components/misc/programlocation.h>
#include <components/settings/settings.h>

#include <cstdio>

namespace Input
{
    namespace
    {
        /// The hotkey file as the only document of a settings object, which
        /// is also the file its save() writes. False when it could not be read
        /// (or created, when missing).
        bool openHotkeyFile(Settings::Settings& settings, std::string& path)
        {
            // The path is handed back so callers can name the file in their messages.
            path = Misc::getResourcesPath().str() + "/hotkeys.ini";
            return settings.loadFromFile(path);
        }

        Settings::Settings settingsInResources()
        {
            const std::string resources = Misc::getResourcesPath().str();
            return Settings::Settings(resources + "/settings-default.ini", resources + "/settings-user.ini");
        }

        constexpr int32_t code(Key key)
        {
            return static_cast<int32_t>(key);
        }

        std::string keyWord(int32_t key)
        {
            // Relies on keypad0 to keypad9 being consecutive in Input::Key: keypad3 gives KP
            // followed by 3, that is KP3.
            if (key >= code(Key::keypad0) && key <= code(Key::keypad9))
                return std::string("KP").append(std::to_string(key - code(Key::keypad0)));
            // Likewise f1 to f15: f5 is f1 plus 4, and 4 + 1 gives F5.
            if (key >= code(Key::f1) && key <= code(Key::f15))
                return std::string("F").append(std::to_string(key - code(Key::f1) + 1));
            switch (Key{key})
            {
                case Key::backspace: return "BACKSPACE";
                case Key::tab: return "TAB";
                case Key::clear: return "CLEAR";
                case Key::space: return "SPACE";
                case Key::deleteKey: return "DELETE";
                case Key::keypadPeriod: return "KP_PERIOD";
                case Key::keypadDivide: return "KP_DIVIDE";
                case Key::keypadMultiply: return "KP_MULTIPLY";
                case Key::keypadMinus: return "KP_MINUS";
                case Key::keypadPlus: return "KP_PLUS";
                case Key::keypadEquals: return "KP_EQUALS";
                case Key::up: return "UP";
                case Key::down: return "DOWN";
                case Key::right: return "RIGHT";
                case Key::left: return "LEFT";
                case Key::insert: return "INSERT";
                case Key::home: return "HOME";
                case Key::end: return "END";
                case Key::pageUp: return "PAGEUP";
                case Key::pageDown: return "PAGEDOWN";
                default: break;
            }
            // Space is named above, so only the printable characters after it are taken here; a
            // lower-case letter is shown upper-cased, 97 ('a') becoming A.
            if (key > ' ' && key < 127)
            {
                char character = static_cast<char>(key);
                if (character >= 'a' && character <= 'z')
                    character = static_cast<char>(character - 'a' + 'A');
                return std::string(1, character);
            }
            // Anything else, 0 included, is shown by its number, as KEY 0.
            return std::string("KEY ").append(std::to_string(key));
        }
    }

    Hotkey::Hotkey(const std::string& action)
    {
        Settings::Settings settings = settingsInResources();
        std::string path;
        // The result is not checked: a binding that cannot be read comes back as the defaults
        // given below.
        openHotkeyFile(settings, path);
        key = settings.getChecked<int>(action, "key", 0);
        // Any non-zero number means held; 2 counts the same as 1.
        shift = settings.getChecked<int>(action, "shift", 0) != 0;
        ctrl = settings.getChecked<int>(action, "ctrl", 0) != 0;
        alt = settings.getChecked<int>(action, "alt", 0) != 0;
    }

    Hotkey::Hotkey(const char* action) : Hotkey(std::string(action)) {}

    std::string Hotkey::name() const
    {
        std::string text;
        // Modifiers come in a fixed order, whatever order they were pressed in: shift, ctrl and
        // alt with F5 give SHIFT + CTRL + ALT + F5.
        if (shift)
            text += "SHIFT + ";
        if (ctrl)
            text += "CTRL + ";
        if (alt)
            text += "ALT + ";
        text += keyWord(key);
        return text;
    }

    void Hotkey::save(const char* action) const
    {
        Settings::Settings settings = settingsInResources();
        std::string path;
        // Writing over a file that could not be read would lose every other binding in it.
        if (!openHotkeyFile(settings, path))
        {
            std::fprintf(stderr, "The key binding of \"%s\" is not saved: \"%s\" cannot be read\n", action,
                         path.c_str());
            return;
        }
        // Only this action's section changes; the other sections loaded from the file are written
        // back as they were.
        settings.set<int>(action, "key", key);
        settings.set<int>(action, "shift", shift ? 1 : 0);
        settings.set<int>(action, "ctrl", ctrl ? 1 : 0);
        settings.set<int>(action, "alt", alt ? 1 : 0);
        if (!settings.save())
            std::fprintf(stderr, "The key binding of \"%s\" is not saved: \"%s\" cannot be written\n", action,
                         path.c_str());
    }

    std::optional<std::string> hotkeyFileProblem()
    {
        Settings::Settings settings = settingsInResources();
        // Existence is checked before openHotkeyFile, which creates a missing file; checked
        // afterwards, every file would exist.
        const std::string path = Misc::getResourcesPath().str() + "/hotkeys.ini";
        const bool existed = filesystem::path(path).exists();
        std::string opened;
        const bool readable = openHotkeyFile(settings, opened);
        const std::string unbound = "No key is bound: \"" + path + "\" ";
        // Missing comes first, since the file just created is empty and would otherwise be
        // reported as holding no bindings.
        if (!existed)
            return unbound + "was missing";
        if (!readable)
            return unbound + "cannot be read";
        // A readable file with at least one section counts as bound, even if every key in it is 0.
        if (settings.getSections().empty())
            return unbound + "holds no bindings";
        return std::nullopt;
    }
}
