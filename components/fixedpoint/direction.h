#pragma once

#include <array>
#include <cstdint>

#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>
#include <components/serial/loader.h>

namespace Misc
{
    /// The eight facings of creature sprites, 45 degrees apart, and none.
    enum class Direction8 : uint8_t
    {
        south = 0,
        south_west = 1,
        west = 2,
        north_west = 3,
        north = 4,
        north_east = 5,
        east = 6,
        south_east = 7,
        none = 8,
    };

    /// The sixteen facings of missile graphics, 0 to 15 in steps of 22.5
    /// degrees counted as Direction8 is (2 is Direction8 1), and none.
    enum class Direction16 : uint8_t
    {
        none = 16,
    };

    /// The facing that means "no direction".
    inline constexpr FixedPoint invalidDegrees = FixedPoint::fromRawValue(INT64_MAX);

    /// The step to the neighbouring tile for each Direction8 value 0 to 7.
    inline constexpr std::array<Vec2<int32_t>, 8> offsets = {{
        {1, 1},
        {0, 1},
        {-1, 1},
        {-1, 0},
        {-1, -1},
        {0, -1},
        {1, -1},
        {1, 0},
    }};

    /// A facing in fixed-point degrees, kept in [0, 360), or none. 0 degrees
    /// is the step (+1, +1); the isometric angle (atan2 in map coordinates) is
    /// the facing plus 45 degrees. A plain value; any thread.
    class Direction
    {
    public:
        /// Brought into [0, 360); invalidDegrees is kept as none.
        explicit Direction(FixedPoint degrees);
        /// Direction8::none gives none; otherwise 45 degrees per step.
        explicit Direction(Direction8 direction);
        /// Direction16::none gives none; otherwise (d x 360) / 16 whole degrees
        /// (22, not 22.5, for 1).
        explicit Direction(Direction16 direction);
        /// One I64 record of raw degrees. Anything but [0, 360) or none is a
        /// damaged save and throws Serial::LoadError.
        explicit Direction(Serial::Loader& loader);

        void save(Serial::Saver& saver) const { mDegrees.save(saver); }

        /// The facing of an isometric angle: angle - 45, brought into [0, 360).
        static Direction fromIsometricDegrees(FixedPoint angle);

        /// Facing + 45 degrees, in [45, 405). Asking it of none is a programming error.
        FixedPoint getIsometricDegrees() const;

        Direction8 getDirection8() const;
        Direction16 getDirection16() const;

        bool isNone() const { return mDegrees == invalidDegrees; }

        /// Turns by delta degrees, staying in [0, 360); none stays none.
        void adjust(FixedPoint delta);
        void normalise();

    private:
        /// round(degrees x sectors / 360) modulo sectors.
        int64_t sector(int64_t sectors) const;

        FixedPoint mDegrees;
    };

    /// The neighbouring tile in the facing's Direction8, or pos itself for none.
    Vec2<int32_t> getNextPosByDir(Vec2<int32_t> pos, Direction dir);
}

template <typename T> Misc::Direction Vec2<T>::getDirection() const
{
    if constexpr (std::is_same_v<T, int32_t>)
        return Misc::Direction::fromIsometricDegrees(
            FixedPoint(FixedPoint::atan2_degrees(FixedPoint(y), FixedPoint(x)).floor()));
    else if constexpr (std::is_same_v<T, FixedPoint>)
        return Misc::Direction::fromIsometricDegrees(FixedPoint::atan2_degrees(y, x));
    else
        return Misc::Direction::fromIsometricDegrees(Vec2Helper::forceFixedPoint(Vec2Helper::atan2_degrees(y, x)));
}
