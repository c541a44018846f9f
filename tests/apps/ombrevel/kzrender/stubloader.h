#pragma once

#include <apps/ombrevel/kzrender/spriteloader.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace KzRenderTesting
{
    /// A sprite loader with no files and no GL: sources are the sizes set for
    /// their paths, textures are numbered handles whose sizes it remembers.
    /// Records every load and release. Sources may be set before use only;
    /// registration (game thread) and loading (main thread) may then run at
    /// once.
    class StubSpriteLoader final : public KzRender::SpriteLoader
    {
    public:
        using Size = std::pair<int32_t, int32_t>;

        /// The frames of a source (a CEL file has any number, an image one).
        void setSource(const std::string& path, std::vector<Size> frames) { mSources[path] = std::move(frames); }
        /// The frames of every source not set.
        void setDefaultSource(std::vector<Size> frames) { mDefaultSource = std::move(frames); }
        /// Every tileset load gives this many pillars, each made as a 64 x 256
        /// texture on its first draw (placedFrame), as the real loader makes them.
        void setTilesetPillars(size_t pillars) { mTilesetPillars = pillars; }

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
        /// Four bytes a pixel of every frame.
        uint64_t textureBytes(const Render::SpriteGroup& group) override;

        /// The size of a handle this loader made; (0, 0) for any other.
        Size sizeOf(void* handle) const;

        /// Every load, as text: "sprite path trans r,g,b", "vanim path N ...",
        /// "resize path WxH tile TWxTH", "single path", "tiled path WxH",
        /// "tileset cel min top|bottom", "raw WxH".
        std::vector<std::string> loads;
        /// Handles of frame 0 of every group released.
        std::vector<void*> destroyed;

    private:
        class PillarMaker;

        std::unique_ptr<Render::SpriteGroup> makeGroup(const std::vector<Size>& frames);
        void* makeHandle(const Size& size);

        const std::vector<Size>* sourceOf(const std::string& path) const;

        std::map<std::string, std::vector<Size>> mSources;
        std::vector<Size> mDefaultSource;
        size_t mTilesetPillars = 0;
        std::map<void*, Size> mSizes;
        uintptr_t mNextHandle = 1;
    };
}
