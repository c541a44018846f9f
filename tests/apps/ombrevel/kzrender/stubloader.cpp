/*
 * Implements a file-free, GL-free sprite loader. Each load appends a text record to `loads`, then
 * builds a group of fresh numbered handles whose sizes are remembered in mSizes, so sizeOf and
 * textureBytes can report them later. Paths resolve through sourceOf, which falls back to the
 * default source. Tileset groups start with null pillar handles that PillarMaker fills on draw.
 */
#include <tests/apps/ombrevel/kzrender/stubloader.h>

#include <components/render/spritegroup.h>

namespace KzRenderTesting
{
    namespace
    {
        // Gives an empty suffix without transparency; otherwise, for example, (true, 255, 0, 255)
        // gives " trans 255,0,255".
        std::string key(bool hasTrans, size_t r, size_t g, size_t b)
        {
            return hasTrans ? " trans " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) : "";
        }
    }

    bool StubSpriteLoader::getImageInfo(const std::string& path, std::vector<int32_t>& widths,
                                        std::vector<int32_t>& heights, int32_t& animLength)
    {
        // An unknown path with no default source fails and leaves all three outputs untouched.
        const std::vector<Size>* source = sourceOf(path);
        if (!source)
            return false;
        widths.clear();
        heights.clear();
        for (auto [width, height] : *source)
        {
            widths.push_back(width);
            heights.push_back(height);
        }
        // One animation frame per source entry.
        animLength = int32_t(source->size());
        return true;
    }

    // An exact path match wins; otherwise the default is used, but only if it is non-empty. The
    // pointer refers into the maps, which is why sources must be set before use.
    const std::vector<StubSpriteLoader::Size>* StubSpriteLoader::sourceOf(const std::string& path) const
    {
        auto found = mSources.find(path);
        if (found != mSources.end())
            return &found->second;
        return mDefaultSource.empty() ? nullptr : &mDefaultSource;
    }

    /// Makes a tileset's pillar on its first draw. Owned by the group; the
    /// loader outlives it. Main thread.
    class StubSpriteLoader::PillarMaker final : public Render::FrameMaker
    {
    public:
        explicit PillarMaker(StubSpriteLoader& loader) : mLoader(loader) {}
        // Ignores the frame index and offset: each pillar made on draw becomes a new 64 x 256
        // handle.
        void make(size_t, void*& handle, Render::FrameOffset&) override { handle = mLoader.makeHandle({64, 256}); }

    private:
        StubSpriteLoader& mLoader;
    };

    void* StubSpriteLoader::makeHandle(const Size& size)
    {
        // The counter starts at 1, so no handle is null; handles are plain integers, never
        // addresses, and only mSizes gives them meaning.
        void* handle = reinterpret_cast<void*>(mNextHandle++);
        mSizes[handle] = size;
        return handle;
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::makeGroup(const std::vector<Size>& frames)
    {
        // One handle per requested frame; an empty list gives a group with no frames.
        std::vector<void*> handles;
        for (const Size& size : frames)
            handles.push_back(makeHandle(size));
        return std::make_unique<Render::SpriteGroup>(std::move(handles), frames.size());
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadSprite(const std::string& path, bool hasTrans, size_t r,
                                                                      size_t g, size_t b)
    {
        loads.push_back("sprite " + path + key(hasTrans, r, g, b));
        const std::vector<Size>* source = sourceOf(path);
        // An unknown path without a default yields an empty group, not a failure.
        return makeGroup(source ? *source : std::vector<Size>{});
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadVanimSprite(const std::string& path, size_t animHeight,
                                                                           bool hasTrans, size_t r, size_t g, size_t b)
    {
        loads.push_back("vanim " + path + " " + std::to_string(animHeight) + key(hasTrans, r, g, b));
        const std::vector<Size>* source = sourceOf(path);
        // Only a one-frame source is split; a zero animHeight also returns early, which avoids
        // dividing by zero.
        if (!source || source->size() != 1 || animHeight == 0)
            return makeGroup({});
        auto [width, height] = (*source)[0];
        // Rounds up: a 100-row source with animHeight 30 gives (100 + 29) / 30 = 4 frames, each
        // width x 30.
        return makeGroup(std::vector<Size>((size_t(height) + animHeight - 1) / animHeight, {width, animHeight}));
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadResizedSprite(const std::string& path, size_t width,
                                                                             size_t height, size_t tileWidth,
                                                                             size_t tileHeight, bool hasTrans, size_t r,
                                                                             size_t g, size_t b)
    {
        loads.push_back("resize " + path + " " + std::to_string(width) + "x" + std::to_string(height) + " tile " +
                        std::to_string(tileWidth) + "x" + std::to_string(tileHeight) + key(hasTrans, r, g, b));
        // One frame of the requested size; the tile size appears only in the record.
        return makeGroup({{int32_t(width), int32_t(height)}});
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadCelToSingleTexture(const std::string& celPath)
    {
        loads.push_back("single " + celPath);
        // Always a single 1 x 1 frame, whatever the CEL holds.
        return makeGroup({{1, 1}});
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadTiledTexture(const std::string& path, size_t width,
                                                                            size_t height, bool hasTrans, size_t r,
                                                                            size_t g, size_t b)
    {
        loads.push_back("tiled " + path + " " + std::to_string(width) + "x" + std::to_string(height) +
                        key(hasTrans, r, g, b));
        return makeGroup({{int32_t(width), int32_t(height)}});
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadTilesetSprite(const std::string& celPath,
                                                                             const std::string& minPath, bool top)
    {
        loads.push_back("tileset " + celPath + " " + minPath + (top ? " top" : " bottom"));
        // mTilesetPillars null handles and no offsets; the shared PillarMaker turns a pillar into
        // a texture on its first draw.
        return std::make_unique<Render::SpriteGroup>(std::vector<void*>(mTilesetPillars),
                                                     std::vector<Render::FrameOffset>(),
                                                     std::make_shared<PillarMaker>(*this));
    }

    std::unique_ptr<Render::SpriteGroup> StubSpriteLoader::loadRawSprite(const uint8_t*, size_t width, size_t height)
    {
        loads.push_back("raw " + std::to_string(width) + "x" + std::to_string(height));
        // The pixel data is ignored; only the size is kept.
        return makeGroup({{int32_t(width), int32_t(height)}});
    }

    void StubSpriteLoader::destroy(Render::SpriteGroup& group)
    {
        // Records frame 0's handle, or null for an empty group; the handle's size stays in mSizes.
        destroyed.push_back(group.size() ? group[0] : nullptr);
    }

    StubSpriteLoader::Size StubSpriteLoader::sizeOf(void* handle) const
    {
        auto found = mSizes.find(handle);
        // Unknown handles, including pillars not drawn yet, count as 0 x 0.
        return found == mSizes.end() ? Size{0, 0} : found->second;
    }

    uint64_t StubSpriteLoader::textureBytes(const Render::SpriteGroup& group)
    {
        uint64_t bytes = 0;
        for (size_t frame = 0; frame < group.size(); frame++)
        {
            auto [width, height] = sizeOf(group[frame]);
            // Widens to 64 bits before multiplying: a 64 x 256 pillar is 65536 bytes, and a 2 x 1
            // raw upload is 8.
            bytes += uint64_t(width) * uint64_t(height) * 4;
        }
        return bytes;
    }
}
