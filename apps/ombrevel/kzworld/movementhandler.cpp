#include <apps/ombrevel/kzworld/movementhandler.h>

#include <cstdlib>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/pathfinding.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    namespace
    {
        // A tile per tick: several times the fastest creature of the tables (20
        // tiles a second). Within it a tick's movement takes a step or two and
        // every step's vector stays inside the fixed-point range; far beyond it
        // a single tick's step overflows in the square root.
        constexpr FixedPoint maxSavedSpeed(60);

        bool neighbours(const Vec2<int32_t>& a, const Vec2<int32_t>& b)
        {
            return std::llabs(int64_t(a.x) - int64_t(b.x)) <= 1 && std::llabs(int64_t(a.y) - int64_t(b.y)) <= 1;
        }
    }

    MovementHandler::MovementHandler() : mPathRateTicks(World::getTicksInPeriod(FixedPoint(1))) {}

    MovementHandler::MovementHandler(KzSaveGame::GameLoader& loader) : MovementHandler()
    {
        int32_t levelIndex = loader.load<int32_t>();
        mCurrentPos = Position(loader);
        mDestination = Vec2<int32_t>(loader);
        mCurrentPathIndex = loader.load<int32_t>();

        // Tile by tile: a forged length runs out of stream, never of memory.
        uint32_t pathLength = loader.load<uint32_t>();
        for (uint32_t i = 0; i < pathLength; i++)
        {
            Vec2<int32_t> tile(loader);
            // Each step of a path goes to a neighbouring tile; a step toward
            // anything else would turn the actor toward no tile at all.
            if (!mCurrentPath.empty() && !neighbours(mCurrentPath.back(), tile))
                throw Serial::LoadError("path tiles are neighbours");
            mCurrentPath.push_back(tile);
        }
        // A kept path has at least two tiles and its index points past the first.
        if (mCurrentPath.empty()
                ? mCurrentPathIndex != 0
                : mCurrentPath.size() < 2 || mCurrentPathIndex < 1 || size_t(mCurrentPathIndex) >= mCurrentPath.size())
            throw Serial::LoadError("path index inside the path");

        mLastRepathed = loader.load<int64_t>();
        mPathRateTicks = loader.load<int64_t>();
        // A negative period makes a search due again right after it was made,
        // and a tick would then never end.
        if (mPathRateTicks < 0)
            throw Serial::LoadError("path search period >= 0");
        mAdjacent = loader.load<bool>();
        mSpeed.load(loader);
        if (mSpeed < FixedPoint(0) || mSpeed > maxSavedSpeed)
            throw Serial::LoadError("movement speed in [0, 60] tiles per second");

        if (levelIndex == -1)
            return;
        if (levelIndex < 0)
            throw Serial::LoadError("movement level index >= -1");
        World* world = loader.currentlyLoadingWorld;
        if (!world)
            throw Serial::LoadError("a movement handler with a level is loaded inside a world");
        loader.addFunctionToRunAtEnd(
            [this, world, levelIndex]
            {
                mLevel = world->getLevel(size_t(levelIndex));
                if (!mLevel)
                    throw Serial::LoadError("movement level index names a level");
            });
    }

    void MovementHandler::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("MovementHandler", saver);
        saver.save(mLevel ? mLevel->getLevelIndex() : int32_t(-1));
        mCurrentPos.save(saver);
        mDestination.save(saver);
        saver.save(mCurrentPathIndex);
        saver.save(uint32_t(mCurrentPath.size()));
        for (const Vec2<int32_t>& tile : mCurrentPath)
            tile.save(saver);
        saver.save(mLastRepathed);
        saver.save(mPathRateTicks);
        saver.save(mAdjacent);
        mSpeed.save(saver);
    }

    void MovementHandler::setPathRateTicks(int64_t ticks)
    {
        release_assert(ticks >= 0);
        mPathRateTicks = ticks;
    }

    void MovementHandler::setDestination(const Vec2<int32_t>& tile, bool adjacent)
    {
        mDestination = tile;
        mAdjacent = adjacent;
    }

    void MovementHandler::teleport(GameLevel* level, const Position& position)
    {
        mLevel = level;
        mCurrentPos = position;
        mDestination = position.current();
    }

    void MovementHandler::update(Actor& actor)
    {
        FixedPoint distance = mSpeed / FixedPoint(60);
        while (distance > FixedPoint(0))
            distance = updateInternal(actor, distance);
    }

    bool MovementHandler::isRepathDue(const Actor& actor, int64_t tick) const
    {
        // |tick - last| in two's complement, so that "never" (INT64_MIN) is long
        // ago from tick 1 on.
        uint64_t difference = uint64_t(tick) - uint64_t(mLastRepathed);
        if (int64_t(difference) < 0)
            difference = 0 - difference;
        if (!(int64_t(difference) > mPathRateTicks))
            return false;
        // Spreads the searches of all actors over three ticks.
        return int64_t(actor.getId()) % 3 == tick % 3;
    }

    FixedPoint MovementHandler::repath(Actor& actor, int64_t tick, FixedPoint distance)
    {
        mLastRepathed = tick;
        bool found = false;
        mCurrentPath = pathFind(mLevel, &actor, mCurrentPos.current(), mDestination, found, mAdjacent);
        mCurrentPathIndex = 1;
        if (mCurrentPath.size() < 2)
        {
            mCurrentPath.clear();
            mCurrentPathIndex = 0;
        }
        else
        {
            mDestination = mCurrentPath.back();
        }
        // The first step along the new path starts in the next call.
        return distance;
    }

    void MovementHandler::stepToward(const Vec2<int32_t>& tile)
    {
        Vec2<int32_t> offset = tile - mCurrentPos.current();
        Vec2<FixedPoint> vector(FixedPoint(offset.x), FixedPoint(offset.y));
        mCurrentPos.gridMoveInDirection(vector.getDirection().getDirection8());
    }

    FixedPoint MovementHandler::advance(Actor& actor, const Position& old, FixedPoint distance)
    {
        FixedPoint result = mCurrentPos.isMoving() ? mCurrentPos.update(distance) : FixedPoint(0);
        if (mCurrentPos.current() != old.current() || mCurrentPos.next() != old.next())
        {
            mLevel->actorMapRemove(&actor, old.current());
            mLevel->actorMapRemove(&actor, old.next());
            mLevel->actorMapInsert(&actor);
        }
        return result;
    }

    FixedPoint MovementHandler::updateInternal(Actor& actor, FixedPoint distance)
    {
        // Only an actor on a level runs its states, which move it.
        if (!mLevel)
            return FixedPoint(0);

        const Position old = mCurrentPos;
        if (mCurrentPos.isMoving())
            return advance(actor, old, distance);

        const Vec2<int32_t> current = mCurrentPos.current();
        if (current == mDestination)
        {
            mCurrentPath.clear();
            mCurrentPathIndex = 0;
            return advance(actor, old, distance);
        }

        const int64_t tick = mLevel->getWorld().getCurrentTick();
        const bool due = isRepathDue(actor, tick);

        if (mCurrentPath.empty())
            return due ? repath(actor, tick, distance) : advance(actor, old, distance);

        const size_t index = size_t(mCurrentPathIndex);
        if (current == mCurrentPath[index - 1])
        {
            // The step to the index's tile has not started, or was refused.
            if (mLevel->isPassable(mCurrentPath[index], &actor))
            {
                stepToward(mCurrentPath[index]);
                return advance(actor, old, distance);
            }
            return due ? repath(actor, tick, distance) : advance(actor, old, distance);
        }

        if (index < mCurrentPath.size() - 1)
        {
            if (mDestination == mCurrentPath.back() || !due)
            {
                if (mLevel->isPassable(mCurrentPath[index + 1], &actor))
                {
                    stepToward(mCurrentPath[index + 1]);
                    mCurrentPathIndex++;
                    return advance(actor, old, distance);
                }
                return due ? repath(actor, tick, distance) : advance(actor, old, distance);
            }
            return repath(actor, tick, distance);
        }

        // At the end of the path but not at the destination.
        return due ? repath(actor, tick, distance) : advance(actor, old, distance);
    }

    void MovementHandler::stopMoving(Actor& actor, std::optional<Misc::Direction> direction)
    {
        if (mLevel)
            mLevel->actorMapRemove(&actor, mCurrentPos.next());
        if (direction)
            mCurrentPos.setDirection(*direction);
        mCurrentPos.stopMoving();
        if (mLevel)
            mLevel->actorMapInsert(&actor);
    }
}
