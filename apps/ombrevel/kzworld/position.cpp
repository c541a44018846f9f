/*
 * Keeps an actor's or missile's tile, exact place, facing and movement kind, and advances them
 * each tick through update. A step walks toward the neighbouring tile and snaps onto it on
 * arrival, while free movement flies along the facing's angle. save() and the loading constructor
 * handle the fields in the same order, and loading rejects values that update could not have
 * produced.
 */
#include <apps/ombrevel/kzworld/position.h>

#include <cstdlib>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>

namespace KzWorld
{
    namespace
    {
        Vec2<FixedPoint> toFixed(const Vec2<int32_t>& tile)
        {
            return Vec2<FixedPoint>(FixedPoint(tile.x), FixedPoint(tile.y));
        }

        // Far beyond any level (the largest map is 2^21 tiles wide), and small
        // enough that the squares of the step vectors stay inside the fixed-point
        // range.
        constexpr int32_t maxSavedCoordinate = 1 << 24;

        // Whatever the movement, play keeps the exact place within a tile or two
        // of the tile: between a tile and its neighbour while stepping, inside the
        // tile while flying.
        constexpr int32_t maxSavedOffset = 2;

        // Whether the exact coordinate lies within two tiles of the tile: for tile 7, 8.5 passes
        // with an offset of 1.5, and 9.5 fails with 2.5.
        bool withinOffset(FixedPoint exact, int32_t tile)
        {
            FixedPoint offset = exact - FixedPoint(tile);
            return offset >= FixedPoint(-maxSavedOffset) && offset <= FixedPoint(maxSavedOffset);
        }
    }

    Position::Position() : Position(Vec2<int32_t>(0, 0), Misc::Direction(Misc::Direction8::south)) {}

    Position::Position(const Vec2<int32_t>& tile, Misc::Direction direction)
        : mCurrent(tile), mFractionalPos(toFixed(tile)), mDirection(direction)
    {
    }

    // The facing is read first, then the movement kind, the tile and the exact place, the same
    // order save() writes them in.
    Position::Position(KzSaveGame::GameLoader& loader) : mDirection(loader)
    {
        int32_t movement = loader.load<int32_t>();
        if (movement < 0 || movement > static_cast<int32_t>(MovementType::free))
            throw Serial::LoadError("position movement type in [0, 2]");
        mMovementType = static_cast<MovementType>(movement);
        // Free movement follows the facing's angle, which "none" does not have.
        if (mMovementType == MovementType::free && mDirection.isNone())
            throw Serial::LoadError("a freely moving position has a facing");
        mCurrent = Vec2<int32_t>(loader);
        mFractionalPos = Vec2<FixedPoint>(loader);
        if (std::llabs(mCurrent.x) > maxSavedCoordinate || std::llabs(mCurrent.y) > maxSavedCoordinate)
            throw Serial::LoadError("position tile within 2^24 of the origin");
        if (!withinOffset(mFractionalPos.x, mCurrent.x) || !withinOffset(mFractionalPos.y, mCurrent.y))
            throw Serial::LoadError("fractional position within two tiles of the tile");
    }

    void Position::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("Position", saver);
        mDirection.save(saver);
        saver.save(static_cast<int32_t>(mMovementType));
        mCurrent.save(saver);
        mFractionalPos.save(saver);
    }

    Vec2<int32_t> Position::next() const
    {
        if (!isMoving())
            return mCurrent;
        return Misc::getNextPosByDir(mCurrent, mDirection);
    }

    bool Position::isNear(const Position& other) const
    {
        // Widened: tiles from a damaged save may lie anywhere.
        int64_t dx = int64_t(mCurrent.x) - int64_t(other.mCurrent.x);
        int64_t dy = int64_t(mCurrent.y) - int64_t(other.mCurrent.y);
        return std::llabs(dx) <= 1 && std::llabs(dy) <= 1;
    }

    void Position::gridMoveInDirection(Misc::Direction8 direction)
    {
        mDirection = Misc::Direction(direction);
        mMovementType = MovementType::stepping;
    }

    FixedPoint Position::update(FixedPoint distance)
    {
        // A stopped position uses none of the distance, so all of it comes back to the caller.
        if (!isMoving())
            return distance;

        Vec2<FixedPoint> vector;
        if (mMovementType == MovementType::stepping)
        {
            // Aims from the current exact place at the next tile's point, so a step resumed part
            // way covers only the gap that is left.
            vector = toFixed(next()) - mFractionalPos;
        }
        else
        {
            FixedPoint angle = mDirection.getIsometricDegrees();
            vector = Vec2<FixedPoint>(FixedPoint::cos_degrees(angle), FixedPoint::sin_degrees(angle));
        }

        Vec2<FixedPoint> step = vector;
        step.normalise();
        step *= distance;
        mFractionalPos += step;

        if (mMovementType == MovementType::stepping)
        {
            FixedPoint lengthSquared = vector.magnitudeSquared();
            // A step shorter than the remaining gap uses all of the distance: from (3, 5) toward
            // (4, 5) with distance 0.25, the squares compare 0.0625 < 1 and 0 is returned.
            if (step.magnitudeSquared() < lengthSquared)
                return FixedPoint(0);
            // Otherwise the position lands exactly on the tile and stops, and the overshoot is
            // returned: distance 1.5 over a gap of 1 returns 0.5.
            mCurrent = next();
            mFractionalPos = toFixed(mCurrent);
            mMovementType = MovementType::stopped;
            return distance - lengthSquared.sqrt();
        }

        // Free movement never arrives, so the tile follows the floor of the exact place, e.g.
        // (4.7, -0.2) lies in tile (4, -1), and all of the distance is used.
        mCurrent = Vec2<int32_t>(static_cast<int32_t>(mFractionalPos.x.floor()),
                                 static_cast<int32_t>(mFractionalPos.y.floor()));
        return FixedPoint(0);
    }
}
