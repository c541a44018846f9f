/*
 * GlSpriteLoader is the render-backed SpriteLoader. Each method except textureBytes hands its
 * arguments unchanged to the Render function of the same kind and returns that result.
 * textureBytes adds up each frame's size from the group itself. The cache calls getImageInfo when
 * a request is registered, on the game thread. It calls the loads and destroy later, on the thread
 * that owns the GL context.
 */
#include <apps/ombrevel/kzrender/spriteloader.h>

#include <components/render/imageloading.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>

#include <algorithm>

namespace KzRender
{
    bool GlSpriteLoader::getImageInfo(const std::string& path, std::vector<int32_t>& widths,
                                      std::vector<int32_t>& heights, int32_t& animLength)
    {
        // Fills all three outputs from the source's frames.
        return Render::getImageInfo(path, widths, heights, animLength);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadSprite(const std::string& path, bool hasTrans, size_t r,
                                                                    size_t g, size_t b)
    {
        return Render::loadSprite(path, hasTrans, r, g, b);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadVanimSprite(const std::string& path, size_t animHeight,
                                                                         bool hasTrans, size_t r, size_t g, size_t b)
    {
        return Render::loadVanimSprite(path, animHeight, hasTrans, r, g, b);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadResizedSprite(const std::string& path, size_t width,
                                                                           size_t height, size_t tileWidth,
                                                                           size_t tileHeight, bool hasTrans, size_t r,
                                                                           size_t g, size_t b)
    {
        return Render::loadResizedSprite(path, width, height, tileWidth, tileHeight, hasTrans, r, g, b);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadCelToSingleTexture(const std::string& celPath)
    {
        return Render::loadCelToSingleTexture(celPath);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadTiledTexture(const std::string& path, size_t width,
                                                                          size_t height, bool hasTrans, size_t r,
                                                                          size_t g, size_t b)
    {
        return Render::loadTiledTexture(path, width, height, hasTrans, r, g, b);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadTilesetSprite(const std::string& celPath,
                                                                           const std::string& minPath, bool top)
    {
        return Render::loadTilesetSprite(celPath, minPath, top);
    }

    std::unique_ptr<Render::SpriteGroup> GlSpriteLoader::loadRawSprite(const uint8_t* rgba, size_t width, size_t height)
    {
        // A raw upload uses the pixel-buffer overload of Render::loadSprite, not the path-based
        // one.
        return Render::loadSprite(rgba, width, height);
    }

    void GlSpriteLoader::destroy(Render::SpriteGroup& group)
    {
        // Only the textures are released here; the SpriteGroup object stays owned by whoever holds
        // its unique_ptr.
        group.destroy();
    }

    uint64_t GlSpriteLoader::textureBytes(const Render::SpriteGroup& group)
    {
        uint64_t bytes = 0;
        // Counts only the frames the group holds at this moment, so frames made later on first use
        // are added by a later call.
        for (size_t frame = 0; frame < group.size(); frame++)
        {
            // Zero-initialised, so a frame whose size spriteSize does not write adds nothing.
            int32_t width = 0, height = 0;
            Render::spriteSize(group[frame], width, height);
            // Widened to 64 bits before multiplying, and negative sizes count as zero. For
            // example, a 64x32 frame adds 64*32*4 = 8192 bytes. A 50000x50000 frame adds
            // 10,000,000,000, which would not fit in int32.
            bytes += uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4;
        }
        return bytes;
    }
}
