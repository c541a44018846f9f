#pragma once

// The GUI side of the render suites: a sprite cache of test pictures, and a
// window with a GUI context, its GL device and its font atlas.

#include <components/render/gui_gl3.h>
#include <components/render/guicontext.h>
#include <components/render/guiframedump.h>
#include <components/render/guiimage.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

#include <tests/components/render/rendertesting.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace GuiTesting
{
    /// Test pictures as sprite groups, one texture per frame, by cache index.
    /// Records every index asked for. The textures are deleted by release(),
    /// which must run while the window exists. Test thread.
    class PictureCache final : public Render::SpriteCacheBase
    {
    public:
        PictureCache() = default;
        PictureCache(const PictureCache&) = delete;
        PictureCache& operator=(const PictureCache&) = delete;

        /// Uploads the frames as the group of `index`.
        void add(uint32_t index, const std::vector<RenderTesting::Picture>& frames);
        /// Uploads width x height RGBA bytes as a one-frame group.
        void add(uint32_t index, const uint8_t* rgba, int32_t width, int32_t height);

        Render::SpriteGroup* get(uint32_t index) override;
        void setImmortal(uint32_t, bool) override {}

        void release();

        std::vector<uint32_t> requests;

    private:
        std::map<uint32_t, std::unique_ptr<Render::SpriteGroup>> mGroups;
    };

    /// The GUI image of frame `frame` of cache index `index`, of that size.
    Render::GuiImage imageOf(uint32_t index, uint32_t frame, int32_t width, int32_t height);

    /// A 64 x 48 window with a GUI context and its device, the context's font
    /// atlas uploaded as cache index 1. Each test builds its frames between
    /// beginFrame and endFrame; everything is closed after the test.
    class GuiGlTest : public testing::Test
    {
    public:
        static constexpr uint32_t clearColour = RenderTesting::rgba(10, 20, 30, 255);

    protected:
        static constexpr int32_t width = 64;
        static constexpr int32_t height = 48;
        static constexpr uint32_t fontAtlasIndex = 1;

        void SetUp() override;
        void TearDown() override;

        /// A new GUI frame of the window's size.
        void beginFrame();
        /// Ends the frame and copies it into `dump`.
        void endFrame(Render::GuiFrameDump& dump);
        /// Clears the window to `clearColour` and draws the dump.
        void draw(const Render::GuiFrameDump& dump);

        Render::GuiContextPtr mGui;
        Render::GuiGraphicsContext mGraphics;
        PictureCache mCache;
    };
}
