#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/position.h>
#include <components/cel/colour.h>
#include <components/misc/array2d.h>
#include <components/render/guiframedump.h>

namespace KzWorld
{
    class GameLevel;
}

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

    /// The sprites of a level's tiles, as the renderer's getTileset gives them.
    /// The groups are not owned (groups live for the whole run).
    struct TilesetSprites
    {
        KzSpriteGroup* minTops = nullptr;      ///< each pillar without its bottom block row
        KzSpriteGroup* minBottoms = nullptr;   ///< the bottom block row of each pillar
        KzSpriteGroup* special = nullptr;      ///< the level's special sprites; null when it has none
        std::map<int32_t, int32_t> specialMap; ///< pillar index to frame of `special`
    };

    /// One frame's snapshot of the world for the renderer. The renderer owns a
    /// pool of them for the whole run; `ready` is the only token of who may touch
    /// one: while it is true the state is free and the game thread may claim it
    /// (getFreeState clears it), fill it and hand it over; from then on only the
    /// main thread reads it, until it adopts a newer state and sets `ready` again.
    /// Every change of `ready` is a release store, every test an acquire load.
    struct RenderState
    {
        RenderState() = default;
        RenderState(const RenderState&) = delete;
        RenderState& operator=(const RenderState&) = delete;

        std::atomic<bool> ready{true};
        /// The current player's position; its fractional position is the camera.
        KzWorld::Position playerPosition;
        /// Items on the floor, drawn at their tiles.
        std::vector<ObjectToRender> items;
        /// Actors, then missiles, drawn at their fractional positions.
        std::vector<ObjectToRender> objects;
        /// This tick's interface, copied out of the GUI context (drawn over the
        /// level, under the cursor). It names the renderer's GUI device.
        Render::GuiFrameDump guiData;
        /// The current level's tileset; written only when `level` is not null.
        TilesetSprites tileset;
        /// The current player's level; null when there is none (no level is
        /// drawn). Only the game thread follows the pointer: the main thread
        /// tests it for null and draws `levelPillars`, since the level changes
        /// (doors) and may be freed (a replaced world) while the state is drawn.
        const KzWorld::GameLevel* level = nullptr;
        /// Size and pillar indices of `level` (Render::snapshotLevel, refreshed in
        /// place whenever `level` is set).
        Misc::Array2D<int32_t> levelPillars;
        /// The cursor's sprite file; empty leaves the window-system cursor as it is.
        std::string cursorPath;
        /// Frame of cursorPath: the graphic of the item held on the cursor, 0 for none.
        uint32_t cursorFrame = 0;
        /// The hot spot is the image centre (an item is held) rather than its corner.
        bool cursorCentered = false;
    };
}
