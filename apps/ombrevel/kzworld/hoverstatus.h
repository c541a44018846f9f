#pragma once

#include <cstdint>
#include <string>

#include <components/fixedpoint/vec2.h>

namespace KzWorld
{
    class GameLevel;

    /// What the mouse points at: an actor, or else a floor item's tile. Kept by
    /// the engine's local input handler and read by the world (hover outlines)
    /// and the interface (the description box). A plain value; game thread only.
    struct HoverStatus
    {
        /// -1 for none.
        int32_t mHoveredActorId = -1;
        /// Vec2<int>::invalid() for none.
        Vec2<int32_t> mHoveredItemTile = Vec2<int32_t>::invalid();

        /// The hovered actor's name, or else the full description of the item
        /// lying on the hovered tile of `level`; empty when neither names
        /// anything.
        std::string getDescription(GameLevel& level) const;
    };
}
