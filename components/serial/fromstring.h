#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace Serial
{
    /// Reads a decimal integer from the start of `text` the way formatted
    /// stream input does in the classic locale: leading white space skipped, an
    /// optional sign, digits up to the first non-digit; the rest is ignored.
    /// No digits give 0, out-of-range values the nearest limit, and a "-" before
    /// an unsigned number negates it modulo 2^width. Never fails: saves and
    /// peers rely on these loose readings.
    template <typename T> T fromString(std::string_view text)
    {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        using Limits = std::numeric_limits<T>;
        using Magnitude = std::make_unsigned_t<T>;

        size_t i = 0;
        auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (i < text.size() && isSpace(text[i]))
            i++;

        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';

        // The largest magnitude the result can take for this sign.
        Magnitude limit = Limits::max();
        if constexpr (std::is_signed_v<T>)
        {
            if (negative)
                limit = Magnitude(Magnitude(Limits::max()) + 1);
        }

        Magnitude magnitude = 0;
        bool overflow = false;
        bool anyDigit = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
        {
            anyDigit = true;
            Magnitude digit = Magnitude(text[i] - '0');
            if (overflow || magnitude > (limit - digit) / 10)
                overflow = true;
            else
                magnitude = Magnitude(magnitude * 10 + digit);
        }

        if (!anyDigit)
            return 0;
        if (overflow)
        {
            if constexpr (std::is_signed_v<T>)
                return negative ? Limits::min() : Limits::max();
            else
                return Limits::max();
        }
        if (!negative)
            return T(magnitude);
        return T(Magnitude(Magnitude(0) - magnitude));
    }
}
