/*
 * Implements the facing value: every constructor stores degrees brought into [0, 360), or the
 * invalidDegrees sentinel for none, and the conversions to eight or sixteen sectors, the isometric
 * angle and the next tile all read that one value. adjust and normalise keep none as none.
 */
#include <components/fixedpoint/direction.h>

#include <components/misc/assert.h>

namespace Misc
{
    namespace
    {
        // One full turn as a raw value, so the remainder is taken on raw integers.
        constexpr int64_t fullTurn = 360 * FixedPoint::scale;

        // The same as subtracting 360 while at or above 360 and then adding
        // 360 while below 0, without looping on huge values.
        FixedPoint bringIntoRange(FixedPoint degrees)
        {
            // % truncates toward zero, so a negative input leaves a negative remainder that is
            // lifted by one turn: -45 becomes 315, and 725 becomes 5.
            int64_t raw = degrees.rawValue() % fullTurn;
            if (raw < 0)
                raw += fullTurn;
            return FixedPoint::fromRawValue(raw);
        }
    }

    // The sentinel must skip the reduction, which would turn it into an ordinary angle.
    Direction::Direction(FixedPoint degrees) : mDegrees(degrees == invalidDegrees ? degrees : bringIntoRange(degrees))
    {
    }

    Direction::Direction(Direction8 direction)
    {
        auto value = static_cast<uint8_t>(direction);
        // none is checked first, since its value 8 also fails the test below.
        if (direction == Direction8::none)
            mDegrees = invalidDegrees;
        else if (value < 8)
            mDegrees = FixedPoint(value * 45);
        else
            invalid_enum(Misc::Direction8, value);
    }

    Direction::Direction(Direction16 direction)
    {
        auto value = static_cast<uint8_t>(direction);
        if (direction == Direction16::none)
            mDegrees = invalidDegrees;
        else if (value < 16)
            mDegrees = FixedPoint((value * 360) / 16);
        else
            invalid_enum(Misc::Direction16, value);
    }

    Direction::Direction(Serial::Loader& loader)
    {
        mDegrees.load(loader);
        // A facing outside the range would index past the step table.
        if (!isNone() && (mDegrees < FixedPoint(0) || mDegrees >= FixedPoint(360)))
            throw Serial::LoadError("mDegrees in [0, 360) or none");
    }

    Direction Direction::fromIsometricDegrees(FixedPoint angle)
    {
        // An isometric angle of 0 gives -45, stored as 315.
        return Direction(angle - 45);
    }

    FixedPoint Direction::getIsometricDegrees() const
    {
        release_assert(!isNone());
        return mDegrees + 45;
    }

    int64_t Direction::sector(int64_t sectors) const
    {
        // 350 degrees in 8 sectors: 350 x 8 / 360 = 7.78 rounds to 8, and the modulo folds it back
        // to 0, south.
        return ((mDegrees * sectors) / 360).round() % sectors;
    }

    Direction8 Direction::getDirection8() const
    {
        if (isNone())
            return Direction8::none;
        return static_cast<Direction8>(sector(8));
    }

    Direction16 Direction::getDirection16() const
    {
        if (isNone())
            return Direction16::none;
        return static_cast<Direction16>(sector(16));
    }

    void Direction::adjust(FixedPoint delta)
    {
        if (!isNone())
            mDegrees = bringIntoRange(mDegrees + delta);
    }

    void Direction::normalise()
    {
        if (!isNone())
            mDegrees = bringIntoRange(mDegrees);
    }

    Vec2<int32_t> getNextPosByDir(Vec2<int32_t> pos, Direction dir)
    {
        if (dir.isNone())
            return pos;
        // A facing that is not none always maps to 0 to 7, inside the offsets table.
        return pos + offsets[static_cast<size_t>(dir.getDirection8())];
    }
}
