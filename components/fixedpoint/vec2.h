#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

#include <components/fixedpoint/fixedpoint.h>
#include <components/misc/assert.h>
#include <components/serial/loader.h>

namespace Misc
{
    class Direction;
}

/// The per-component-type pieces that Vec2 is built from.
namespace Vec2Helper
{
    static_assert(std::is_same_v<int, int32_t>, "Vec2<int> is the 32-bit tile vector");

    inline FixedPoint sqrt(FixedPoint value)
    {
        return value.sqrt();
    }
    inline float sqrt(float value)
    {
        return std::sqrt(value);
    }
    inline double sqrt(double value)
    {
        return std::sqrt(value);
    }

    inline FixedPoint atan2_degrees(FixedPoint y, FixedPoint x)
    {
        return FixedPoint::atan2_degrees(y, x);
    }
    inline float atan2_degrees(float y, float x)
    {
        return static_cast<float>(std::atan2(y, x) * 57.29577951308232);
    }
    inline double atan2_degrees(double y, double x)
    {
        return std::atan2(y, x) * 57.29577951308232;
    }

    /// The component value of Vec2::invalid().
    template <typename T> constexpr T invalid();
    template <> constexpr int32_t invalid<int32_t>()
    {
        return std::numeric_limits<int32_t>::max();
    }
    template <> constexpr FixedPoint invalid<FixedPoint>()
    {
        return FixedPoint::fromRawValue(-1);
    }
    template <> constexpr float invalid<float>()
    {
        return std::numeric_limits<float>::max();
    }
    template <> constexpr double invalid<double>()
    {
        return std::numeric_limits<double>::max();
    }

    /// Raw value = value x 1e9 in the argument's own precision, truncated
    /// toward zero. Values beyond the fixed-point range saturate and NaN gives 0.
    template <typename F>
    requires std::is_floating_point_v<F> FixedPoint forceFixedPoint(F value)
    {
        F raw = value * F(1e9);
        if (std::isnan(raw))
            return FixedPoint();
        // 2^63 is exact in both float and double.
        constexpr F limit = F(9223372036854775808.0);
        if (raw >= limit)
            return FixedPoint::fromRawValue(std::numeric_limits<int64_t>::max());
        if (raw < -limit)
            return FixedPoint::fromRawValue(std::numeric_limits<int64_t>::min());
        return FixedPoint::fromRawValue(static_cast<int64_t>(raw));
    }

    // Component arithmetic. The int32 forms wrap instead of overflowing, so
    // positions read from damaged saves give wrong numbers, never undefined
    // behaviour; dividing by zero is a programming error.
    template <typename T> constexpr T add(T a, T b)
    {
        if constexpr (std::is_same_v<T, int32_t>)
            return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
        else
            return a + b;
    }
    template <typename T> constexpr T subtract(T a, T b)
    {
        if constexpr (std::is_same_v<T, int32_t>)
            return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
        else
            return a - b;
    }
    template <typename T> constexpr T multiply(T a, T b)
    {
        if constexpr (std::is_same_v<T, int32_t>)
            return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
        else
            return a * b;
    }
    template <typename T> constexpr T divide(T a, T b)
    {
        if constexpr (std::is_same_v<T, int32_t>)
        {
            release_assert(b != 0);
            // INT_MIN / -1 would trap.
            if (b == -1)
                return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
            return a / b;
        }
        else
        {
            return a / b;
        }
    }
}

/// A two-component value: tile coordinates, offsets, screen positions and
/// sizes as Vec2<int>, positions between tiles and movement as
/// Vec2<FixedPoint>. Vec2<float> and Vec2<double> exist but are never used by
/// the simulation nor saved. A plain value; any thread.
template <typename T> class Vec2
{
public:
    static constexpr bool isSaved = std::is_same_v<T, int32_t> || std::is_same_v<T, FixedPoint>;

    constexpr Vec2() : x(), y() {}
    constexpr Vec2(T xValue, T yValue) : x(xValue), y(yValue) {}

    /// Vec2<int>: two I32 records; Vec2<FixedPoint>: two I64 records of raw values. x first.
    explicit Vec2(Serial::Loader& loader) requires isSaved
    {
        if constexpr (std::is_same_v<T, int32_t>)
        {
            x = loader.load<int32_t>();
            y = loader.load<int32_t>();
        }
        else
        {
            x.load(loader);
            y.load(loader);
        }
    }

    void save(Serial::Saver& saver) const requires isSaved
    {
        if constexpr (std::is_same_v<T, int32_t>)
        {
            saver.save(x);
            saver.save(y);
        }
        else
        {
            x.save(saver);
            y.save(saver);
        }
    }

    constexpr Vec2 operator+(const Vec2& other) const
    {
        return Vec2(Vec2Helper::add(x, other.x), Vec2Helper::add(y, other.y));
    }
    constexpr Vec2 operator-(const Vec2& other) const
    {
        return Vec2(Vec2Helper::subtract(x, other.x), Vec2Helper::subtract(y, other.y));
    }
    constexpr Vec2 operator*(T scalar) const
    {
        return Vec2(Vec2Helper::multiply(x, scalar), Vec2Helper::multiply(y, scalar));
    }
    constexpr Vec2 operator/(T scalar) const
    {
        return Vec2(Vec2Helper::divide(x, scalar), Vec2Helper::divide(y, scalar));
    }

    // Component by component.
    constexpr Vec2& operator+=(const Vec2& other) { return *this = *this + other; }
    constexpr Vec2& operator-=(const Vec2& other) { return *this = *this - other; }
    constexpr Vec2& operator*=(const Vec2& other)
    {
        x = Vec2Helper::multiply(x, other.x);
        y = Vec2Helper::multiply(y, other.y);
        return *this;
    }
    constexpr Vec2& operator/=(const Vec2& other)
    {
        x = Vec2Helper::divide(x, other.x);
        y = Vec2Helper::divide(y, other.y);
        return *this;
    }

    // The same scalar on both components.
    constexpr Vec2& operator+=(T scalar)
    {
        return *this = Vec2(Vec2Helper::add(x, scalar), Vec2Helper::add(y, scalar));
    }
    constexpr Vec2& operator-=(T scalar)
    {
        return *this = Vec2(Vec2Helper::subtract(x, scalar), Vec2Helper::subtract(y, scalar));
    }
    constexpr Vec2& operator*=(T scalar) { return *this = *this * scalar; }
    constexpr Vec2& operator/=(T scalar) { return *this = *this / scalar; }

    constexpr bool operator==(const Vec2& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const Vec2& other) const { return !(*this == other); }
    /// x decides first, then y: the order of ordered maps keyed by tile.
    constexpr bool operator<(const Vec2& other) const
    {
        if (x < other.x)
            return true;
        if (other.x < x)
            return false;
        return y < other.y;
    }

    static constexpr Vec2 zero() { return Vec2(); }
    constexpr bool isZero() const { return x == T() && y == T(); }
    /// For Vec2<int> (2147483647, 2147483647): no position.
    static constexpr Vec2 invalid() { return Vec2(Vec2Helper::invalid<T>(), Vec2Helper::invalid<T>()); }

    constexpr T magnitudeSquared() const
    {
        return Vec2Helper::add(Vec2Helper::multiply(x, x), Vec2Helper::multiply(y, y));
    }

    /// Vec2<int>: the fixed-point root of the 32-bit sum of squares, floored.
    T magnitude() const
    {
        if constexpr (std::is_same_v<T, int32_t>)
            return static_cast<int32_t>(FixedPoint(magnitudeSquared()).sqrt().floor());
        else if constexpr (std::is_same_v<T, FixedPoint>)
            return Vec2Helper::sqrt(y * y + x * x);
        else
            return Vec2Helper::sqrt(x * x + y * y);
    }

    /// Divides both components by the length, unless the vector or its length
    /// is zero. Truncating arithmetic: (3, 4) in FixedPoint gives
    /// (0.599999999, 0.799999999), and as int (0, 0).
    void normalise()
    {
        if (isZero())
            return;
        T length = magnitude();
        if (length != T())
            *this /= length;
    }

    /// The facing of the vector (its isometric angle minus 45 degrees). The
    /// int form floors the angle to whole degrees first. Defined in direction.h.
    Misc::Direction getDirection() const;

    T x;
    T y;
};

/// For hash maps keyed by tile: x ^ (y << 1), both widened to 64 bits.
template <> struct std::hash<Vec2<int32_t>>
{
    size_t operator()(const Vec2<int32_t>& v) const noexcept
    {
        int64_t x = v.x;
        int64_t y = v.y;
        return static_cast<size_t>(x ^ static_cast<int64_t>(static_cast<uint64_t>(y) << 1));
    }
};

// getDirection needs the complete Misc::Direction, which in turn uses Vec2.
#include <components/fixedpoint/direction.h>
