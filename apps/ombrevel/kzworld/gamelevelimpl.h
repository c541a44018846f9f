#pragma once

#include <cstdint>

#include <components/fixedpoint/vec2.h>

namespace KzWorld
{
    class Actor;

    /// The view of a level that path finding needs: its size in tiles and
    /// whether an actor may stand on a tile. The game level implements it; the
    /// path finder borrows it for one search. Game thread only.
    class GameLevelImpl
    {
    public:
        virtual ~GameLevelImpl() = default;
        /// In tiles.
        virtual int32_t width() const = 0;
        /// In tiles.
        virtual int32_t height() const = 0;
        /// `actor` may be null: then every actor blocks.
        virtual bool isPassable(const Vec2<int32_t>& tile, const Actor* actor) const = 0;
    };
}
