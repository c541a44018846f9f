#pragma once

#include <string>
#include <vector>

namespace Misc
{
    /// Byte-string helpers: no notion of an encoding, case folding by the C
    /// library's `tolower` only. Stateless; any thread.
    class StringUtils
    {
    public:
        enum SplitEmptyBehavior
        {
            SkipEmpty = 0,
            KeepEmpty = 1,
        };

        /// Splits at every `delimiter`. Text after the last delimiter is a part
        /// only when it is not empty, and an empty `s` gives no parts.
        static std::vector<std::string> split(const std::string& s, char delimiter, SplitEmptyBehavior behaviour);

        static bool startsWith(const std::string& s, const std::string& prefix);
        static bool endsWith(const std::string& s, const std::string& suffix);
        static std::string lowerCase(const std::string& s);

        /// `s` without its last oldEnd.size() bytes, then `newEnd`. The cut bytes
        /// are not looked at: callers test endsWith(s, oldEnd) first. When
        /// oldEnd is longer than s, s stays whole.
        static std::string replaceEnd(const std::string& oldEnd, const std::string& newEnd, const std::string& s);
    };
}
