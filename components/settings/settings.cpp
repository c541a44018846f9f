#include <components/settings/settings.h>

#include <components/filesystem/path.h>
#include <components/misc/replacefile.h>

#include <SimpleIni.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Settings
{
    namespace
    {
        std::string format(const char* pattern, ...)
        {
            va_list args;
            va_start(args, pattern);
            va_list again;
            va_copy(again, args);
            int length = std::vsnprintf(nullptr, 0, pattern, args);
            va_end(args);
            std::string text(size_t(std::max(length, 0)), '\0');
            std::vsnprintf(text.data(), text.size() + 1, pattern, again);
            va_end(again);
            return text;
        }

        template <typename T> std::string toText(T value)
        {
            if constexpr (std::is_same_v<T, std::string>)
                return value;
            else if constexpr (std::is_same_v<T, bool>)
                return value ? "true" : "false";
            else if constexpr (std::is_floating_point_v<T>)
                return format("%Lf", static_cast<long double>(value));
            else if constexpr (std::is_same_v<T, long long>)
                return format("%lld", value);
            else if constexpr (std::is_same_v<T, unsigned long long>)
                return format("%llu", value);
            else if constexpr (std::is_signed_v<T>)
                return format("%ld", static_cast<long>(value));
            else
                return format("%lu", static_cast<unsigned long>(value));
        }

        template <typename T> T fromText(const std::string& text)
        {
            if constexpr (std::is_floating_point_v<T>)
                return static_cast<T>(std::stold(text));
            else if constexpr (std::is_signed_v<T>)
                return static_cast<T>(std::stoll(text, nullptr, 0));
            else
                return static_cast<T>(std::stoull(text, nullptr, 0));
        }

        /// The stored text as a T, or `defaultValue` when there is none. get()
        /// narrows unchecked; a hand-edited value that does not fit (a width of
        /// 99999999999, an unsigned -1) throws std::out_of_range here, like one
        /// that holds no number throws std::invalid_argument, rather than wrap
        /// into something else.
        template <typename T> T checkedNumber(const char* stored, T defaultValue)
        {
            if constexpr (std::is_integral_v<T>)
            {
                using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
                const Wide wide = stored ? fromText<Wide>(stored) : Wide(defaultValue);
                // stoull takes "-1" as its largest value.
                const std::string_view text = stored ? std::string_view(stored) : std::string_view();
                const size_t first = text.find_first_not_of(" \t");
                const bool negativeText = first != std::string_view::npos && text[first] == '-';
                if ((std::is_unsigned_v<T> && negativeText) || !std::in_range<T>(wide))
                    throw std::out_of_range("the value does not fit");
                return T(wide);
            }
            else
            {
                const long double wide =
                    stored ? fromText<long double>(stored) : static_cast<long double>(defaultValue);
                if (!std::isfinite(wide) || std::fabs(wide) > std::numeric_limits<T>::max())
                    throw std::out_of_range("the value does not fit");
                return T(wide);
            }
        }

        /// The whole of a regular file. Anything else (a directory, a device, a
        /// pipe) is refused, so a load can neither block nor size a buffer
        /// from a meaningless length.
        bool readRegularFile(const std::string& path, std::string& contents)
        {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            struct stat info;
            bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
            if (ok)
            {
                contents.clear();
                char buffer[65536];
                while (true)
                {
                    ssize_t got = ::read(fd, buffer, sizeof(buffer));
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0)
                        ok = false;
                    if (got <= 0)
                        break;
                    contents.append(buffer, size_t(got));
                }
            }
            ::close(fd);
            return ok;
        }

        bool loadDocument(CSimpleIniCaseA& document, const std::string& path)
        {
            std::string contents;
            if (!readRegularFile(path, contents))
                return false;
            return document.LoadData(contents) >= 0;
        }

        /// Writes `text` into the existing file at `path` itself: truncated,
        /// written, synced. Not all or nothing (a failure part-way leaves part
        /// of the text), but it needs no new entry in the directory and keeps
        /// the file's every name; false when any step fails.
        bool writeInPlace(const std::string& path, const std::string& text)
        {
            int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                return false;
            bool ok = Misc::writeAll(fd, text) && ::fsync(fd) == 0;
            return ::close(fd) == 0 && ok;
        }

        /// Whether the file at `path` (a link followed) has more than one name:
        /// a rename over one of them would part it from the others.
        bool hasOtherNames(const std::string& path)
        {
            struct stat info;
            return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
        }

        /// A value as a warning quotes it: a hand-edited file may hold megabytes
        /// on one line. Longer values are cut at a character boundary of UTF-8
        /// and end in "...".
        std::string excerpt(const char* value)
        {
            constexpr size_t longest = 60;
            const std::string_view text = value ? std::string_view(value) : std::string_view();
            if (text.size() <= longest)
                return std::string(text);
            size_t cut = longest;
            while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
                cut--;
            return std::string(text.substr(0, cut)) + "...";
        }
    }

    struct Settings::Impl
    {
        std::string defaultPath;
        std::string userPath;
        std::string currentFile;
        // Case-sensitive names, not UTF-8, one value per key, no multi-line
        // values; "key = value" when writing.
        CSimpleIniCaseA defaultDocument{false, false, false};
        CSimpleIniCaseA userDocument{false, false, false};

        Impl()
        {
            defaultDocument.SetSpaces(true);
            userDocument.SetSpaces(true);
        }

        static void createFile(const std::string& path) { std::ofstream create(path); }

        bool isKeyExists(const std::string& section, const std::string& key) const
        {
            return userDocument.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
        }

        void clearSettings()
        {
            defaultDocument.Reset();
            userDocument.Reset();
        }

        /// The user value (also an empty one), else the default document's,
        /// else nothing.
        const char* lookUp(const std::string& section, const std::string& key) const
        {
            if (const char* value = userDocument.GetValue(section.c_str(), key.c_str(), nullptr))
                return value;
            return defaultDocument.GetValue(section.c_str(), key.c_str(), nullptr);
        }

        /// Which file a value comes from, for messages about it.
        const std::string& sourceOf(const std::string& section, const std::string& key) const
        {
            return isKeyExists(section, key) ? currentFile : defaultPath;
        }
    };

    Settings::Settings(const std::string& defaultPath, const std::string& userPath) : mImpl(std::make_unique<Impl>())
    {
        mImpl->defaultPath = defaultPath;
        mImpl->userPath = userPath;
    }

    Settings::~Settings() = default;
    Settings::Settings(Settings&&) noexcept = default;
    Settings& Settings::operator=(Settings&&) noexcept = default;

    bool Settings::loadUserSettings()
    {
        mImpl->clearSettings();
        if (!filesystem::path(mImpl->defaultPath).exists())
            return false;

        // A defaults file that cannot be read leaves what could be read.
        loadDocument(mImpl->defaultDocument, mImpl->defaultPath);

        mImpl->currentFile = mImpl->userPath;
        if (filesystem::path(mImpl->userPath).exists())
        {
            if (!loadDocument(mImpl->userDocument, mImpl->userPath))
            {
                std::printf("Error loading INI file\n");
                return false;
            }
        }
        else
            Impl::createFile(mImpl->userPath);
        return true;
    }

    bool Settings::loadFromFile(const std::string& path)
    {
        mImpl->clearSettings();
        if (!filesystem::path(path).exists())
        {
            std::printf("Settings file \"%s\" does not exists. Creating file...\n", path.c_str());
            Impl::createFile(path);
        }
        mImpl->currentFile = path;
        if (!loadDocument(mImpl->userDocument, path))
        {
            std::printf("Error loading INI file\n");
            return false;
        }
        return true;
    }

    bool Settings::save()
    {
        if (mImpl->currentFile.empty())
        {
            std::printf("Settings file is not set.\n");
            return false;
        }
        std::string text;
        if (mImpl->userDocument.Save(text, false) < 0)
            return false;
        const std::string& path = mImpl->currentFile;
        // The file is replaced whole where it can be. A settings file shared
        // under another name, or one the user may write in a directory they may
        // not, is written in place instead: replacing it would part it from its
        // other names, or could not be done at all.
        if (hasOtherNames(path))
            return writeInPlace(path, text);
        switch (Misc::replaceFile(path, text))
        {
            case Misc::ReplaceResult::replaced: return true;
            case Misc::ReplaceResult::noTemporaryFile:
                return filesystem::path(path).exists() && writeInPlace(path, text);
            case Misc::ReplaceResult::failed: return false;
        }
        return false;
    }

    template <typename T> T Settings::get(const std::string& section, const std::string& name, T defaultValue) const
    {
        if constexpr (std::is_same_v<T, std::string>)
        {
            const char* value = mImpl->lookUp(section, name);
            return value ? std::string(value) : defaultValue;
        }
        else if constexpr (std::is_same_v<T, bool>)
        {
            const char* value = mImpl->lookUp(section, name);
            if (!value)
                return defaultValue;
            switch (value[0])
            {
                case '1':
                case 't':
                case 'T':
                case 'y':
                case 'Y': return true;
                case '0':
                case 'f':
                case 'F':
                case 'n':
                case 'N': return false;
                case 'o':
                case 'O':
                    if (value[1] == 'n' || value[1] == 'N')
                        return true;
                    if (value[1] == 'f' || value[1] == 'F')
                        return false;
                    return defaultValue;
                default: return defaultValue;
            }
        }
        else
        {
            const char* value = mImpl->lookUp(section, name);
            return fromText<T>(value ? std::string(value) : toText(defaultValue));
        }
    }

    template <typename T>
    T Settings::getChecked(const std::string& section, const std::string& name, T defaultValue) const
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "a checked read is for numbers");
        try
        {
            return checkedNumber<T>(mImpl->lookUp(section, name), defaultValue);
        }
        catch (const std::logic_error&)
        {
            // invalid_argument and out_of_range, the two that the conversion
            // raises. A hand-edited user value gives way to the shipped one
            // before the caller's last resort.
            T fallback = defaultValue;
            const char* shipped = mImpl->defaultDocument.GetValue(section.c_str(), name.c_str(), nullptr);
            if (mImpl->isKeyExists(section, name) && shipped)
            {
                try
                {
                    fallback = checkedNumber<T>(shipped, defaultValue);
                }
                catch (const std::logic_error&)
                {
                }
            }
            const char* value = mImpl->lookUp(section, name);
            std::printf("Settings file \"%s\": section [%s], key %s holds \"%s\", which is not a usable number; "
                        "using %s\n",
                        mImpl->sourceOf(section, name).c_str(), section.c_str(), name.c_str(), excerpt(value).c_str(),
                        toText(fallback).c_str());
            return fallback;
        }
    }

    template <typename T> void Settings::set(const std::string& section, const std::string& name, T value)
    {
        mImpl->userDocument.SetValue(section.c_str(), name.c_str(), toText(value).c_str());
    }

    std::vector<std::string> Settings::getSections() const
    {
        CSimpleIniCaseA::TNamesDepend sections;
        mImpl->userDocument.GetAllSections(sections);
        std::vector<std::string> names;
        for (const auto& entry : sections)
            names.emplace_back(entry.pItem);
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Settings::isSectionExists(const std::string& section) const
    {
        return mImpl->userDocument.GetSection(section.c_str()) != nullptr;
    }

    std::vector<std::string> Settings::getPropertiesInSection(const std::string& section) const
    {
        CSimpleIniCaseA::TNamesDepend keys;
        mImpl->userDocument.GetAllKeys(section.c_str(), keys);
        std::vector<std::string> names;
        for (const auto& entry : keys)
            names.emplace_back(entry.pItem);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

#define OMBREVEL_SETTINGS_GET(T) template T Settings::get<T>(const std::string&, const std::string&, T) const;
#define OMBREVEL_SETTINGS_GET_CHECKED(T)                                                                               \
    template T Settings::getChecked<T>(const std::string&, const std::string&, T) const;
#define OMBREVEL_SETTINGS_SET(T) template void Settings::set<T>(const std::string&, const std::string&, T);

    OMBREVEL_SETTINGS_GET(std::string)
    OMBREVEL_SETTINGS_GET(bool)
    OMBREVEL_SETTINGS_SET(std::string)
    OMBREVEL_SETTINGS_SET(bool)

#define OMBREVEL_SETTINGS_NUMBER(T) OMBREVEL_SETTINGS_GET(T) OMBREVEL_SETTINGS_GET_CHECKED(T) OMBREVEL_SETTINGS_SET(T)
    OMBREVEL_SETTINGS_NUMBER(float)
    OMBREVEL_SETTINGS_NUMBER(double)
    OMBREVEL_SETTINGS_NUMBER(long double)
    OMBREVEL_SETTINGS_NUMBER(signed char)
    OMBREVEL_SETTINGS_NUMBER(short)
    OMBREVEL_SETTINGS_NUMBER(int)
    OMBREVEL_SETTINGS_NUMBER(long)
    OMBREVEL_SETTINGS_NUMBER(unsigned char)
    OMBREVEL_SETTINGS_NUMBER(unsigned short)
    OMBREVEL_SETTINGS_NUMBER(unsigned int)
    OMBREVEL_SETTINGS_NUMBER(unsigned long)
    // Read only: there is no set for the two widest integer types.
    OMBREVEL_SETTINGS_GET(long long)
    OMBREVEL_SETTINGS_GET_CHECKED(long long)
    OMBREVEL_SETTINGS_GET(unsigned long long)
    OMBREVEL_SETTINGS_GET_CHECKED(unsigned long long)
}
