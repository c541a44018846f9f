#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Render
{
    class SpriteGroup;
}

namespace KzRender
{
    /// What the sprite cache asks of the files and of GL: the frame sizes of a
    /// source when a request is registered, and the textures of a request when
    /// it is loaded. The program's loader (GlSpriteLoader) is the render
    /// component's; benchmarks, fuzz targets and the threads suite put stubs in
    /// its place. Stateless for the cache: getImageInfo runs on the game
    /// thread, the loads and destroy on the thread that owns the GL context.
    class SpriteLoader
    {
    public:
        virtual ~SpriteLoader() = default;

        /// Frame sizes and animation length of the source; false when it cannot
        /// be read (a CEL file that cannot be opened has 0 frames instead).
        virtual bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                                  int32_t& animLength) = 0;

        // Each load gives a group, empty when the source gives no textures.
        virtual std::unique_ptr<Render::SpriteGroup> loadSprite(const std::string& path, bool hasTrans, size_t r,
                                                                size_t g, size_t b) = 0;
        virtual std::unique_ptr<Render::SpriteGroup> loadVanimSprite(const std::string& path, size_t animHeight,
                                                                     bool hasTrans, size_t r, size_t g, size_t b) = 0;
        virtual std::unique_ptr<Render::SpriteGroup> loadResizedSprite(const std::string& path, size_t width,
                                                                       size_t height, size_t tileWidth,
                                                                       size_t tileHeight, bool hasTrans, size_t r,
                                                                       size_t g, size_t b) = 0;
        virtual std::unique_ptr<Render::SpriteGroup> loadCelToSingleTexture(const std::string& celPath) = 0;
        virtual std::unique_ptr<Render::SpriteGroup> loadTiledTexture(const std::string& path, size_t width,
                                                                      size_t height, bool hasTrans, size_t r, size_t g,
                                                                      size_t b) = 0;
        virtual std::unique_ptr<Render::SpriteGroup> loadTilesetSprite(const std::string& celPath,
                                                                       const std::string& minPath, bool top) = 0;
        /// width x height pixels of 4 bytes, red first, rows top first.
        virtual std::unique_ptr<Render::SpriteGroup> loadRawSprite(const uint8_t* rgba, size_t width,
                                                                   size_t height) = 0;
        /// Releases the group's textures (the group itself is the caller's).
        virtual void destroy(Render::SpriteGroup& group) = 0;
        /// The bytes the group's textures hold now, for the cache's budget:
        /// frames made on their first use (a tileset's pillars) are not among
        /// them when the group is loaded. A loader that makes no real textures
        /// may count nothing.
        virtual uint64_t textureBytes(const Render::SpriteGroup& group)
        {
            (void)group;
            return 0;
        }
    };

    /// The real loader: the render component's image loading and textures.
    class GlSpriteLoader final : public SpriteLoader
    {
    public:
        bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                          int32_t& animLength) override;
        std::unique_ptr<Render::SpriteGroup> loadSprite(const std::string& path, bool hasTrans, size_t r, size_t g,
                                                        size_t b) override;
        std::unique_ptr<Render::SpriteGroup> loadVanimSprite(const std::string& path, size_t animHeight, bool hasTrans,
                                                             size_t r, size_t g, size_t b) override;
        std::unique_ptr<Render::SpriteGroup> loadResizedSprite(const std::string& path, size_t width, size_t height,
                                                               size_t tileWidth, size_t tileHeight, bool hasTrans,
                                                               size_t r, size_t g, size_t b) override;
        std::unique_ptr<Render::SpriteGroup> loadCelToSingleTexture(const std::string& celPath) override;
        std::unique_ptr<Render::SpriteGroup> loadTiledTexture(const std::string& path, size_t width, size_t height,
                                                              bool hasTrans, size_t r, size_t g, size_t b) override;
        std::unique_ptr<Render::SpriteGroup> loadTilesetSprite(const std::string& celPath, const std::string& minPath,
                                                               bool top) override;
        std::unique_ptr<Render::SpriteGroup> loadRawSprite(const uint8_t* rgba, size_t width, size_t height) override;
        void destroy(Render::SpriteGroup& group) override;
        /// Four bytes a pixel of each frame's texture, as GL reports its size.
        uint64_t textureBytes(const Render::SpriteGroup& group) override;
    };
}
