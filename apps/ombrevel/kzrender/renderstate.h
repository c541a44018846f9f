#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <apps/ombrevel/kzworld/position.h>
#include <components/cel/colour.h>

namespace KzRender
{
    struct KzSpriteGroup;

    /// One sprite to draw in the level, as the world describes it. A plain
    /// value; the group is not owned (groups live for the whole run).
    struct ObjectToRender
    {
        KzSpriteGroup* spriteGroup = nullptr;
        /// Frame within the whole group: for actors the direction block is included.
        int32_t frame = 0;
        /// Its tile picks the grid cell, its fractional position places the sprite.
        KzWorld::Position position;
        /// Drawn as an outline while the object is under the mouse.
        std::optional<Cel::Colour> hoverColour;
    };

    /// One frame's snapshot of the world for the renderer: the game thread fills
    /// a free state and hands it over; the main thread only reads it. The world
    /// empties both lists before it fills them. (The positions are the world's
    /// own type, which the world library provides to whoever fills or draws one.)
    struct RenderState
    {
        /// Actors, then missiles, drawn at their fractional positions.
        std::vector<ObjectToRender> objects;
        /// Items on the floor, drawn at their tiles.
        std::vector<ObjectToRender> items;
    };
}
