/*
 * Implements FixedPoint's decimal text form and its math on the raw 64-bit value, which holds nine
 * decimal places: parsing and printing, a Newton square root, and sine and atan2 as short
 * polynomials on a folded argument. Cosine and the degree forms reuse sine and atan2 through the
 * radian constants. Steps that can leave the int64 range are done in uint64 and passed through
 * wrap.
 */
#include <components/fixedpoint/fixedpoint.h>

#include <string_view>

namespace
{
    // The angles every facing and trigonometric result derives from. They are
    // fixed here rather than computed on first use; the asserts tie each one to
    // its definition in fixed-point arithmetic.
    constexpr FixedPoint TWO_PI = FixedPoint::fromRawValue(6283185318);
    constexpr FixedPoint HALF_PI = FixedPoint::fromRawValue(1570796329);
    constexpr FixedPoint THREE_HALF_PI = FixedPoint::fromRawValue(4712388988);
    constexpr FixedPoint QTR_PI = FixedPoint::fromRawValue(785398164);
    constexpr FixedPoint THREE_QTR_PI = FixedPoint::fromRawValue(2356194494);
    constexpr FixedPoint radToDeg = FixedPoint::fromRawValue(57295779414);
    constexpr FixedPoint degToRad = FixedPoint::fromRawValue(17453292);

    static_assert(TWO_PI == FixedPoint::PI * 2);
    static_assert(HALF_PI == FixedPoint::PI / 2);
    static_assert(THREE_HALF_PI == (FixedPoint::PI * 3) / 2);
    static_assert(QTR_PI == FixedPoint::PI / 4);
    static_assert(THREE_QTR_PI == (FixedPoint::PI * 3) / 4);
    static_assert(radToDeg == FixedPoint(180) / FixedPoint::PI);
    static_assert(degToRad == FixedPoint::PI / 180);

    // Polynomial coefficients, as raw values.
    constexpr int64_t sinC1 = 999978600;
    constexpr int64_t sinC2 = -166498400;
    constexpr int64_t sinC3 = 7992320;
    constexpr int64_t atanK1 = 196300000;
    constexpr int64_t atanK2 = 981700000;

    constexpr int64_t maxIntegerPart = INT64_MAX / FixedPoint::scale;
}

FixedPoint::FixedPoint(const char* text)
{
    release_assert(text != nullptr);
    std::string_view input(text);
    size_t pos = 0;

    bool negative = false;
    // Only a leading '-' is accepted; '+' and spaces fail as non-digits.
    if (pos < input.size() && input[pos] == '-')
    {
        negative = true;
        pos++;
    }

    auto digit = [](char c) -> uint64_t
    {
        if (c < '0' || c > '9')
            throw ParseError();
        return uint64_t(c - '0');
    };

    uint64_t integerPart = 0;
    for (; pos < input.size() && input[pos] != '.'; pos++)
    {
        integerPart = integerPart * 10 + digit(input[pos]);
        // Checked per digit so that integerPart x 10 + 9 and the later product with scale stay
        // within uint64; the exact bound is checked on the magnitude below.
        if (integerPart > uint64_t(maxIntegerPart) + 1)
            throw ParseError();
    }

    uint64_t fraction = 0;
    int places = 0;
    if (pos < input.size())
    {
        // A second '.' ends the number; whatever follows it is ignored.
        for (pos++; pos < input.size() && input[pos] != '.'; pos++)
        {
            uint64_t value = digit(input[pos]);
            // A tenth fraction digit throws rather than being rounded.
            if (places == 9)
                throw ParseError();
            fraction = fraction * 10 + value;
            places++;
        }
    }
    // Padding to nine digits: "1.2" gives integer part 1 and fraction 2, padded to 200000000.
    for (; places < 9; places++)
        fraction *= 10;

    uint64_t magnitude = integerPart * uint64_t(scale) + fraction;
    // A negative number may reach one raw unit further than a positive one: the lowest int64.
    uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (magnitude > limit)
        throw ParseError();
    // The empty text, "-" and "." all parse as zero.
    mVal = negative ? wrap(0 - magnitude) : wrap(magnitude);
}

std::string FixedPoint::str() const
{
    std::string result;
    if (mVal < 0)
        result += '-';
    int64_t integerPart = intPart();
    result += std::to_string(integerPart < 0 ? -integerPart : integerPart);

    int64_t fraction = fractionPart();
    if (fraction != 0)
    {
        // The fraction is printed as nine digits with trailing zeros dropped: 50000000 becomes
        // 050000000, then 05, giving x.05.
        std::string digits = std::to_string(fraction < 0 ? -fraction : fraction);
        digits.insert(0, 9 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        result += '.';
        result += digits;
    }
    return result;
}

FixedPoint FixedPoint::sqrt() const
{
    release_assert(mVal >= 0);
    if (mVal == 0)
        return FixedPoint();

    // Newton's method for x squared = value, starting from the value itself; each step subtracts
    // (x squared - value) / 2x.
    int64_t x = mVal;
    for (int i = 0; i < 10; i++)
    {
        int64_t divisor = mulRaw(x, 2 * scale);
        // Only an argument far beyond the defined range overflows into a zero
        // divisor; stop there rather than fault on such a value.
        if (divisor == 0)
            break;
        int64_t step = divRaw(wrap(uint64_t(mulRaw(x, x)) - uint64_t(mVal)), divisor);
        x = wrap(uint64_t(x) - uint64_t(step));
        // Stops once a step is under 1000 raw units, or after ten steps.
        if (step >= -999 && step <= 999)
            break;
    }
    return fromRawValue(x);
}

FixedPoint FixedPoint::sin(FixedPoint angle)
{
    // Bring the angle into [0, 2pi). The remainder gives what repeatedly adding
    // or subtracting 2pi would, without looping for seconds on huge values.
    int64_t x = angle.mVal;
    x %= TWO_PI.mVal;
    if (x < 0)
        x += TWO_PI.mVal;

    // [0, pi/2) is used as is, [pi/2, pi) as pi - x, [pi, 3pi/2) as x - pi and the rest as 2pi -
    // x, the last two negated, since sine mirrors about pi/2 and changes sign past pi.
    int64_t d;
    bool negative = false;
    if (x < PI.mVal)
    {
        d = x < HALF_PI.mVal ? x : PI.mVal - x;
    }
    else
    {
        d = x < THREE_HALF_PI.mVal ? x - PI.mVal : TWO_PI.mVal - x;
        negative = x > PI.mVal;
    }

    // The odd polynomial d x (sinC1 + d squared x (sinC2 + d squared x sinC3)), in Horner form.
    int64_t squared = mulRaw(d, d);
    int64_t t = mulRaw(squared, sinC3);
    t = t + sinC2;
    t = mulRaw(squared, t);
    t = t + sinC1;
    int64_t result = mulRaw(d, t);
    return fromRawValue(negative ? -result : result);
}

FixedPoint FixedPoint::cos(FixedPoint x)
{
    return sin(x + HALF_PI);
}

FixedPoint FixedPoint::atan2(FixedPoint y, FixedPoint x)
{
    // atan2(0, 0) is defined as 0 here.
    if (x.mVal == 0 && y.mVal == 0)
        return FixedPoint();

    // The epsilon keeps the divisors below away from zero.
    uint64_t absY = y.mVal < 0 ? 0 - uint64_t(y.mVal) : uint64_t(y.mVal);
    int64_t ay = wrap(absY + uint64_t(epsilon.mVal));

    int64_t numerator;
    int64_t denominator;
    int64_t base;
    // With ay = |y| + epsilon, x >= 0 takes r = (x - ay) / (x + ay) around pi/4 and x < 0 takes r
    // = (x + ay) / (ay - x) around 3pi/4; either way r lies in [-1, 1].
    if (x.mVal >= 0)
    {
        numerator = wrap(uint64_t(x.mVal) - uint64_t(ay));
        denominator = wrap(uint64_t(x.mVal) + uint64_t(ay));
        base = QTR_PI.mVal;
    }
    else
    {
        numerator = wrap(uint64_t(x.mVal) + uint64_t(ay));
        denominator = wrap(uint64_t(ay) - uint64_t(x.mVal));
        base = THREE_QTR_PI.mVal;
    }
    // Zero only when the sums overflowed, for arguments far outside any map.
    int64_t r = denominator == 0 ? 0 : divRaw(numerator, denominator);

    int64_t t1 = mulRaw(r, atanK1);
    int64_t t2 = mulRaw(r, t1);
    int64_t t3 = t2 - atanK2;
    // The angle is base + r x (atanK1 x r squared - atanK2). For y = 0, x = 1, r is just under 1
    // and the angle is QTR_PI plus about 196300000 - 981700000 raw, near zero.
    int64_t angle = wrap(uint64_t(base) + uint64_t(mulRaw(r, t3)));
    // Negating for y < 0 mirrors the result into the lower half-plane.
    return fromRawValue(y.mVal < 0 ? wrap(0 - uint64_t(angle)) : angle);
}

FixedPoint FixedPoint::sin_degrees(FixedPoint d)
{
    return sin(degToRad * d);
}

FixedPoint FixedPoint::cos_degrees(FixedPoint d)
{
    return sin(degToRad * (d + 90));
}

FixedPoint FixedPoint::atan2_degrees(FixedPoint y, FixedPoint x)
{
    return radToDeg * atan2(y, x);
}
