#pragma once

#include <cstdint>

#include <components/fixedpoint/direction.h>
#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    /// A place on a level's tile grid: the tile, the exact place between tiles
    /// for smooth drawing, a facing, and how it moves (actors step from tile to
    /// tile, missiles fly freely). A plain value held by actors and missiles and
    /// copied into render states; game thread only.
    class Position
    {
    public:
        enum class MovementType : int32_t
        {
            stopped = 0,
            /// Stepping from the current tile into its neighbour in the facing.
            stepping = 1,
            /// Flying in the facing, never stopping by itself.
            free = 2,
        };

        /// Standing still on (0, 0) facing Direction8 0.
        Position();
        /// Standing still on the tile (the fractional position is the tile).
        Position(const Vec2<int32_t>& tile, Misc::Direction direction);
        /// Reads what save() wrote. A movement kind outside 0 to 2, or free
        /// movement without a facing, is a failed load (Serial::LoadError).
        explicit Position(KzSaveGame::GameLoader& loader);

        void save(KzSaveGame::GameSaver& saver) const;

        /// Moves by up to `distance` tiles; returns the part not used (only a step
        /// that reaches its tile leaves some).
        FixedPoint update(FixedPoint distance);

        const Vec2<int32_t>& current() const { return mCurrent; }
        /// The tile being stepped into while moving, else the current tile.
        Vec2<int32_t> next() const;
        /// The two current tiles differ by at most 1 in x and in y.
        bool isNear(const Position& other) const;

        void setDirection(Misc::Direction direction) { mDirection = direction; }
        /// Faces that way and starts stepping into the neighbouring tile there.
        void gridMoveInDirection(Misc::Direction8 direction);
        void setFreeMovement() { mMovementType = MovementType::free; }
        /// Leaves the tile and the fractional position where they are.
        void stopMoving() { mMovementType = MovementType::stopped; }

        Misc::Direction getDirection() const { return mDirection; }
        /// In tiles.
        const Vec2<FixedPoint>& getFractionalPos() const { return mFractionalPos; }
        MovementType getMovementType() const { return mMovementType; }
        bool isMoving() const { return mMovementType != MovementType::stopped; }

    private:
        Vec2<int32_t> mCurrent;
        Vec2<FixedPoint> mFractionalPos;
        Misc::Direction mDirection;
        MovementType mMovementType = MovementType::stopped;
    };
}
