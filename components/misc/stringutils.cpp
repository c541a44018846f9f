/*
 * Byte-string helpers on std::string with no notion of encoding: splitting at one delimiter,
 * prefix and suffix tests, lower-casing through the C library's tolower, and swapping a string's
 * tail. Every function is a pure function of its arguments.
 */
#include <components/misc/stringutils.h>

#include <cctype>

namespace Misc
{
    std::vector<std::string> StringUtils::split(const std::string& s, char delimiter, SplitEmptyBehavior behaviour)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start < s.size())
        {
            size_t end = s.find(delimiter, start);
            if (end == std::string::npos)
                end = s.size();
            // With SkipEmpty a leading delimiter or two adjacent delimiters add nothing; with
            // KeepEmpty "a,,b" gives "a", "", "b".
            if (behaviour == KeepEmpty || end > start)
                parts.emplace_back(s, start, end - start);
            // Stepping past the delimiter means a trailing one ends the loop without a part: "a,"
            // gives only "a" under either behaviour.
            start = end + 1;
        }
        return parts;
    }

    bool StringUtils::startsWith(const std::string& s, const std::string& prefix)
    {
        return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
    }

    bool StringUtils::endsWith(const std::string& s, const std::string& suffix)
    {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    std::string StringUtils::lowerCase(const std::string& s)
    {
        std::string result(s);
        for (char& c : result)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return result;
    }

    std::string StringUtils::replaceEnd(const std::string& oldEnd, const std::string& newEnd, const std::string& s)
    {
        if (oldEnd.size() > s.size())
            return s + newEnd;
        return s.substr(0, s.size() - oldEnd.size()) + newEnd;
    }
}
