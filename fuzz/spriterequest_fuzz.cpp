// Arbitrary sprite request strings registered and loaded by the sprite cache
// over a few small images, with textures composed on surfaces (no GL).
// Requests come from saves and peers: none may crash, stop or hang the
// program, and no load may ask for a texture side above the cache's bound.
//
// Input: the request string itself. The workspace holds "a.pcx" (5 x 7),
// "t.pcx" (1 x 1), "b.cel" (three frames of 6 x 4) and "d.cel" (one 4 x 9
// frame); any other path names nothing.

#include <apps/ombrevel/kzrender/spritecache.h>
#include <apps/ombrevel/kzrender/spriteloader.h>
#include <components/cel/celfile.h>
#include <components/misc/programlocation.h>
#include <components/render/imageloading.h>
#include <components/render/spritegroup.h>
#include <components/render/surface.h>
#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/pcxbuilder.h>
#include <tests/fixtures/testresources.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Traps at once when a condition fails, so the fuzzer stops and records the input as a crash.
    void check(bool condition)
    {
        if (!condition)
            __builtin_trap();
    }

    // Every side a load asks for must stay within the cache's bound; a larger side ends the run.
    void checkSide(size_t side)
    {
        check(side <= KzRender::SpriteCache::maxTextureSide);
    }

    /// Composes every load on surfaces and counts the frames; a group of null
    /// handles stands for the textures.
    class SurfaceLoader final : public KzRender::SpriteLoader
    {
    public:
        // Uses the real image query, so the cache sees the true sizes and frame counts of the
        // workspace files and nothing for other paths.
        bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                          int32_t& animLength) override
        {
            return Render::getImageInfo(path, widths, heights, animLength);
        }
        // A CEL path gives one null handle per frame in the file. Any other path gives one handle
        // if the image loads, or an empty group if it does not.
        std::unique_ptr<Render::SpriteGroup> loadSprite(const std::string& path, bool hasTrans, size_t r, size_t g,
                                                        size_t b) override
        {
            if (Render::isCelSprite(path))
            {
                Cel::CelFile cel(path);
                return frames(size_t(cel.numFrames()));
            }
            return frames(image(path, hasTrans, r, g, b) ? 1 : 0);
        }
        // The band height is checked before anything is composed. The frame count is the number of
        // bands composeBands hands to the sink, and a missing image gives zero.
        std::unique_ptr<Render::SpriteGroup> loadVanimSprite(const std::string& path, size_t animHeight, bool hasTrans,
                                                             size_t r, size_t g, size_t b) override
        {
            checkSide(animHeight);
            Render::SurfacePtr source = image(path, hasTrans, r, g, b);
            size_t bands = 0;
            if (source)
                Render::composeBands(*source, animHeight, [&](SDL_Surface&) { bands++; });
            return frames(bands);
        }
        // Both requested sides are checked first. The group has one frame only when the image
        // loads and composeResized returns a surface.
        std::unique_ptr<Render::SpriteGroup> loadResizedSprite(const std::string& path, size_t width, size_t height,
                                                               size_t tileWidth, size_t tileHeight, bool hasTrans,
                                                               size_t r, size_t g, size_t b) override
        {
            checkSide(width);
            checkSide(height);
            Render::SurfacePtr source = image(path, hasTrans, r, g, b);
            return frames(source && Render::composeResized(*source, width, height, tileWidth, tileHeight) ? 1 : 0);
        }
        // An empty path gives an empty group without opening any file.
        std::unique_ptr<Render::SpriteGroup> loadCelToSingleTexture(const std::string& celPath) override
        {
            if (celPath.empty())
                return frames(0);
            Cel::CelFile cel(celPath);
            return frames(Render::composeSideBySide(cel) ? 1 : 0);
        }
        std::unique_ptr<Render::SpriteGroup> loadTiledTexture(const std::string& path, size_t width, size_t height,
                                                              bool hasTrans, size_t r, size_t g, size_t b) override
        {
            checkSide(width);
            checkSide(height);
            Render::SurfacePtr source = image(path, hasTrans, r, g, b);
            return frames(source && Render::composeTiled(*source, width, height) ? 1 : 0);
        }
        // Tilesets are not exercised here: the group is always empty.
        std::unique_ptr<Render::SpriteGroup> loadTilesetSprite(const std::string&, const std::string&, bool) override
        {
            return frames(0);
        }
        // The pixels are ignored; only the requested sides are checked.
        std::unique_ptr<Render::SpriteGroup> loadRawSprite(const uint8_t*, size_t width, size_t height) override
        {
            checkSide(width);
            checkSide(height);
            return frames(1);
        }
        // Nothing to release: every handle is null.
        void destroy(Render::SpriteGroup&) override {}

    private:
        static Render::SurfacePtr image(const std::string& path, bool hasTrans, size_t r, size_t g, size_t b)
        {
            return Render::loadNonCelImageTrans(path, Render::getImageExtension(path), hasTrans, r, g, b);
        }
        // Builds a group of count null handles and passes the same count as its second argument.
        static std::unique_ptr<Render::SpriteGroup> frames(size_t count)
        {
            return std::make_unique<Render::SpriteGroup>(std::vector<void*>(count, nullptr), count);
        }
    };

    // Built once per process and shared by every input. It writes the CEL size settings, a
    // palette, two PCX images and two CEL files, then moves into the workspace.
    const Fixtures::TestResources& workspace()
    {
        static const auto made = []
        {
            auto resources = std::make_unique<Fixtures::TestResources>();
            resources->write("cel.ini", "[b]\nwidth = 6\nheight = 4\n[d]\nwidth = 4\nheight = 9\n");
            resources->write("cl2.ini", "");
            std::string program = resources->root().write("spriterequest_fuzz", "");
            // Records a program path inside the workspace, then resolves the resources path before
            // any load needs it.
            Misc::saveArgv0(program.c_str());
            Misc::getResourcesPath();
            Fixtures::PaletteBuilder palette = Fixtures::PaletteBuilder::distinct(3);
            resources->root().write("levels/towndata/town.pal", palette.bytes());
            resources->root().write("a.pcx", Fixtures::PcxBuilder(5, 7).pixel(1, 1, 9).palette(palette).build());
            resources->root().write("t.pcx", Fixtures::PcxBuilder(1, 1).pixel(0, 0, 4).palette(palette).build());
            auto frame = [](int32_t width, int32_t height)
            {
                Fixtures::IndexedFrame result;
                result.width = width;
                result.height = height;
                // Every pixel takes index 5, so each frame is a solid block, for example 6 x 4 =
                // 24 pixels for the frames of b.cel.
                result.pixels.assign(size_t(width * height), 5);
                return Fixtures::CelEncoder::encode(result, Fixtures::CelEncoder::Encoding::runLength);
            };
            resources->root().write("b.cel", Fixtures::CelEncoder::plain({frame(6, 4), frame(6, 4), frame(6, 4)}));
            resources->root().write("d.cel", Fixtures::CelEncoder::plain({frame(4, 9)}));
            // Relative request paths such as "a.pcx" resolve only inside the workspace. If the
            // move fails, no input could name a file, so the run aborts.
            if (chdir(resources->root().path().c_str()) != 0)
                std::abort();
            return resources;
        }();
        return *made;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    workspace();
    // Only requests of at most 512 bytes are tried.
    if (size > 512)
        return 0;
    SurfaceLoader loader;
    // A fresh cache for each input, so no group carries over from an earlier request.
    KzRender::SpriteCache cache(4, loader);
    const std::string request(reinterpret_cast<const char*>(data), size);
    KzRender::KzSpriteGroup* group = cache.get(request);
    // Asking again for the same string must give back the same group, not register it a second
    // time.
    check(cache.get(request) == group);
    check(group->animLength >= 0);
    // The widths, heights and handles each hold exactly one entry per animation frame; an empty
    // group has zero of each.
    check(group->frameWidths.size() == size_t(group->animLength));
    check(group->frameHeights.size() == size_t(group->animLength));
    check(group->frameHandles.size() == size_t(group->animLength));
    // The index the cache handed out must map back to the exact request string.
    check(cache.getPathForIndex(group->spriteCacheIndex) == request);
    // A lookup by index must also work for a group that was registered by name.
    cache.get(group->spriteCacheIndex);
    return 0;
}
