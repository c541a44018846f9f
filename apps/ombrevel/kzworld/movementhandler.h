#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <apps/ombrevel/kzworld/position.h>
#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class Actor;
    class GameLevel;

    /// The part of an actor that knows its level and position, follows a path
    /// toward a destination, searches a new path at a limited rate, and keeps
    /// the level's tile map of actors current while the actor moves. Part of
    /// its actor for the actor's whole life; it does not own the level. Game
    /// thread only.
    class MovementHandler
    {
    public:
        /// Speed 0, a search at most every 60 ticks, no level, standing on (0, 0)
        /// facing Direction8 0, destination (0, 0), no path, never searched.
        MovementHandler();
        /// Reads what save() wrote; the level is linked by a fix-up once the whole
        /// world has been read. A negative search period, a speed outside [0, 60]
        /// tiles per second (one tile a tick), a path index that does not fit the
        /// path, or a path whose tiles are not neighbours is a failed load
        /// (Serial::LoadError), as is a level index that names no level when the
        /// fix-ups run.
        explicit MovementHandler(KzSaveGame::GameLoader& loader);

        void save(KzSaveGame::GameSaver& saver) const;

        /// Moves the actor for one tick: speed / 60 tiles, carried across tile
        /// boundaries.
        void update(Actor& actor);
        /// One movement step; returns the distance left for the next one.
        FixedPoint updateInternal(Actor& actor, FixedPoint distance);

        /// The path to it follows at the next due search. With `adjacent` the
        /// actor stops next to the tile.
        void setDestination(const Vec2<int32_t>& tile, bool adjacent);
        const Vec2<int32_t>& getDestination() const { return mDestination; }
        bool moving() const { return mCurrentPos.isMoving(); }

        GameLevel* getLevel() { return mLevel; }
        const GameLevel* getLevel() const { return mLevel; }
        const Position& getCurrentPosition() const { return mCurrentPos; }

        /// Sets the level and the position, and makes the position's tile the
        /// destination; the old path is cleared by the next update.
        void teleport(GameLevel* level, const Position& position);
        /// Ends a step at once where the actor is, facing `direction` when given.
        void stopMoving(Actor& actor, std::optional<Misc::Direction> direction);

        /// In tiles per second.
        void setSpeed(FixedPoint speed) { mSpeed = speed; }
        FixedPoint getSpeed() const { return mSpeed; }
        /// The least number of ticks between two path searches; not negative.
        void setPathRateTicks(int64_t ticks);
        int64_t getPathRateTicks() const { return mPathRateTicks; }
        /// The tick of the last path search; INT64_MIN for never.
        int64_t getLastRepathed() const { return mLastRepathed; }
        const std::vector<Vec2<int32_t>>& getCurrentPath() const { return mCurrentPath; }

    private:
        bool isRepathDue(const Actor& actor, int64_t tick) const;
        FixedPoint repath(Actor& actor, int64_t tick, FixedPoint distance);
        /// Starts the step toward a neighbouring path tile.
        void stepToward(const Vec2<int32_t>& tile);
        /// The result of a movement step: the position advances, and the tile map
        /// follows when the actor's tiles changed since `old`.
        FixedPoint advance(Actor& actor, const Position& old, FixedPoint distance);

        FixedPoint mSpeed;
        int64_t mPathRateTicks = 60;
        GameLevel* mLevel = nullptr;
        Position mCurrentPos;
        Vec2<int32_t> mDestination;
        /// The path tile the current or next step goes to; 0 with an empty path.
        int32_t mCurrentPathIndex = 0;
        /// From the tile where it was found to the destination, both included.
        std::vector<Vec2<int32_t>> mCurrentPath;
        int64_t mLastRepathed = std::numeric_limits<int64_t>::min();
        /// The destination is reached next to it.
        bool mAdjacent = false;
    };
}
