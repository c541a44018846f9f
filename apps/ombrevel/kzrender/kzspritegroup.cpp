#include <apps/ombrevel/kzrender/kzspritegroup.h>

#include <iostream>

namespace KzRender
{
    Render::GuiImage KzSpriteGroup::getGuiImage(int32_t frame)
    {
        // Frames come from loaded animation records and interface tables, so a
        // missing one is reported, not fatal; once per group keeps a menu
        // that asks every tick from flooding the output.
        const bool known = frame >= 0 && size_t(frame) < frameHandles.size() && size_t(frame) < frameWidths.size() &&
                           size_t(frame) < frameHeights.size();
        if (!known)
        {
            if (!missingFrameReported)
            {
                missingFrameReported = true;
                std::cerr << "Sprite " << spriteCacheIndex << " has no frame " << frame << " to show" << std::endl;
            }
            return Render::GuiImage{};
        }
        const auto& [index, handleFrame] = frameHandles[size_t(frame)];
        return Render::GuiImage{Render::packGuiImageId(index, handleFrame), frameWidths[size_t(frame)],
                                frameHeights[size_t(frame)]};
    }
}
