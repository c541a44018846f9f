#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <components/misc/assert.h>
#include <components/serial/loader.h>

/// The number type of the deterministic simulation: a signed 64-bit count of
/// billionths (nine decimal places, not binary fractions). Every operation,
/// the root and the trigonometry included, works on the raw integers only, so
/// every peer computes the same last raw unit on any processor. A plain
/// immutable value; any thread.
class FixedPoint
{
public:
    static constexpr int64_t scale = 1000000000;

    /// Text that is not a fixed-point literal; what() is "not a digit".
    class ParseError : public std::invalid_argument
    {
    public:
        ParseError() : std::invalid_argument("not a digit") {}
    };

    constexpr FixedPoint() = default;

    /// The whole number v; |v| must not exceed 9223372036.
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr FixedPoint(T v)
        : mVal(wrap(static_cast<uint64_t>(static_cast<int64_t>(v)) * uint64_t(scale)))
    {
    }

    /// Decimal text: an optional "-", digits, optionally "." and at most nine
    /// fraction digits; a second "." ends the text. Throws ParseError on any
    /// other character and on a value outside the range.
    explicit FixedPoint(const char* text);

    static constexpr FixedPoint fromRawValue(int64_t raw)
    {
        FixedPoint result;
        result.mVal = raw;
        return result;
    }

    static const FixedPoint PI;
    static const FixedPoint epsilon;

    constexpr int64_t rawValue() const { return mVal; }

    /// Truncated toward zero: -2.5 gives -2.
    constexpr int64_t intPart() const { return mVal / scale; }
    /// Billionths with the sign of the value: -2.25 gives -250000000.
    constexpr int64_t fractionPart() const { return mVal - intPart() * scale; }
    /// Halves go away from zero.
    constexpr int64_t round() const
    {
        int64_t fraction = fractionPart();
        if (fraction >= scale / 2)
            return intPart() + 1;
        if (fraction <= -scale / 2)
            return intPart() - 1;
        return intPart();
    }
    constexpr int64_t floor() const { return fractionPart() < 0 ? intPart() - 1 : intPart(); }
    constexpr int64_t ceil() const { return fractionPart() > 0 ? intPart() + 1 : intPart(); }

    /// For display and drawing only; never feed the result back into the simulation.
    double toDouble() const { return static_cast<double>(mVal) / 1e9; }
    std::string str() const;

    /// Newton's iteration from the value itself, at most ten steps, so it ends
    /// at or just above the root (sqrt(4) is 2.000000001). Defined for values
    /// up to about 96038; a negative value is a programming error.
    FixedPoint sqrt() const;

    /// Polynomial approximations; angles in radians or degrees as named.
    static FixedPoint sin(FixedPoint x);
    static FixedPoint cos(FixedPoint x);
    /// Counted from +x toward +y; may lie a few raw units beyond +-PI.
    static FixedPoint atan2(FixedPoint y, FixedPoint x);
    static FixedPoint sin_degrees(FixedPoint d);
    static FixedPoint cos_degrees(FixedPoint d);
    static FixedPoint atan2_degrees(FixedPoint y, FixedPoint x);

    // Sums and differences wrap instead of overflowing; callers keep values in range.
    friend constexpr FixedPoint operator+(FixedPoint a, FixedPoint b)
    {
        return fromRawValue(wrap(static_cast<uint64_t>(a.mVal) + static_cast<uint64_t>(b.mVal)));
    }
    friend constexpr FixedPoint operator-(FixedPoint a, FixedPoint b)
    {
        return fromRawValue(wrap(static_cast<uint64_t>(a.mVal) - static_cast<uint64_t>(b.mVal)));
    }
    /// The exact 128-bit product, truncated toward zero.
    friend constexpr FixedPoint operator*(FixedPoint a, FixedPoint b) { return fromRawValue(mulRaw(a.mVal, b.mVal)); }
    /// The exact 128-bit quotient, truncated toward zero. Dividing by zero is a programming error.
    friend constexpr FixedPoint operator/(FixedPoint a, FixedPoint b)
    {
        release_assert(b.mVal != 0);
        return fromRawValue(divRaw(a.mVal, b.mVal));
    }

    FixedPoint& operator+=(FixedPoint other) { return *this = *this + other; }
    FixedPoint& operator-=(FixedPoint other) { return *this = *this - other; }
    FixedPoint& operator*=(FixedPoint other) { return *this = *this * other; }
    FixedPoint& operator/=(FixedPoint other) { return *this = *this / other; }

    friend constexpr bool operator==(FixedPoint a, FixedPoint b) = default;
    friend constexpr auto operator<=>(FixedPoint a, FixedPoint b) = default;

    /// One I64 record holding the raw value.
    void save(Serial::Saver& saver) const { saver.save(mVal); }
    /// Any raw value is accepted.
    void load(Serial::Loader& loader) { mVal = loader.load<int64_t>(); }

private:
    // Raw arithmetic on 128-bit intermediates; divRaw needs b != 0. Narrowing
    // back to 64 bits wraps, so out-of-range inputs give garbage, never UB.
    static constexpr int64_t mulRaw(int64_t a, int64_t b)
    {
        return static_cast<int64_t>(static_cast<__int128>(a) * b / scale);
    }
    static constexpr int64_t divRaw(int64_t a, int64_t b)
    {
        return static_cast<int64_t>(static_cast<__int128>(a) * scale / b);
    }
    static constexpr int64_t wrap(uint64_t bits) { return static_cast<int64_t>(bits); }

    int64_t mVal = 0;
};

inline constexpr FixedPoint FixedPoint::PI = FixedPoint::fromRawValue(3141592659);
inline constexpr FixedPoint FixedPoint::epsilon = FixedPoint::fromRawValue(1);
