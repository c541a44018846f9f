#pragma once

#include <components/render/guiimage.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace KzRender
{
    /// The game-side handle of one sprite: its cache index and the size of each
    /// frame, no GL data. Groups are made by the renderer's sprite registry (or
    /// are the shared default sprite), never move and live for the whole run, so
    /// the world keeps raw pointers to them. Fields are set once, on the game
    /// thread, when the request is registered; read-only afterwards.
    struct KzSpriteGroup
    {
        /// The GUI image of one frame (its packed cache index and frame, and its
        /// size). A frame the group lacks (any frame of a tileset group or of
        /// the default sprite) gives the empty image, which draws nothing, and
        /// one line on standard error the first time for this group. Game thread.
        Render::GuiImage getGuiImage(int32_t frame);

        /// Frames in one animation run (one direction's run in creature sprites);
        /// 0 for the default sprite and for tileset groups.
        int32_t animLength = 0;
        std::vector<int32_t> frameWidths;  ///< pixels, one per frame
        std::vector<int32_t> frameHeights; ///< pixels, one per frame
        /// Index through which the main thread finds the textures; 0 names no sprite.
        uint32_t spriteCacheIndex = 0;
        /// (spriteCacheIndex, frame) for every frame; GUI image handles point here.
        std::vector<std::pair<uint32_t, uint32_t>> frameHandles;
        /// A missing frame was asked for and reported; game thread.
        bool missingFrameReported = false;
    };
}
