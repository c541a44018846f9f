/*
 * Renders real frames of a synthetic town into a 1280 x 960 window and checks the pixels read
 * back. The fixture starts the render system and builds a renderer over a window that records each
 * sprite draw and passes it on to the GL backend. It then draws one tick with the hero on a chosen
 * tile. Tests compare window pixels with a texel of the hero's frame, or with a colour rebuilt
 * from the recorded draws. One test renders five views through the normal loader and through a
 * whole-pillar loader and requires identical pixels; the last checks that a window that cannot
 * open throws and leaves no renderer registered.
 */
#include <apps/ombrevel/kzrender/framebackend.h>
#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzrender/spriteloader.h>

#include <components/cel/celfile.h>
#include <components/render/leveldrawing.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/components/render/gltesting.h>
#include <tests/fixtures/processresources.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

namespace
{
    using RenderTesting::Picture;

    /// The window without presenting, so that the test reads the frame it
    /// drew, remembering what it drew where.
    class UnpresentedWindow final : public KzRender::FrameBackend
    {
    public:
        void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) override
        {
            // Each draw is recorded before it is passed on, in the order the renderer issues them,
            // so composite can replay them; the highlight is not recorded, and composite works
            // from the textures alone.
            draws.push_back({sprite, x, y});
            mGl.drawSprite(sprite, x, y, highlight);
        }
        void spriteSize(void* const& sprite, int32_t& width, int32_t& height) override
        {
            mGl.spriteSize(sprite, width, height);
        }
        void clear() override
        {
            // Emptying the record here limits draws to what was drawn since the last clear, which
            // composite and the tests that count draws rely on.
            draws.clear();
            mGl.clear();
        }
        void present() override {}
        bool setCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY) override
        {
            return mGl.setCursor(frame, hotX, hotY);
        }
        void setDefaultCursor() override { mGl.setDefaultCursor(); }

        /// The colour the frame's draws leave at a window pixel, worked out
        /// from their textures: an opaque texel covers what was drawn before,
        /// a transparent one lets it show; black where nothing opaque lies.
        uint32_t composite(int32_t x, int32_t y)
        {
            uint32_t colour = RenderTesting::rgba(0, 0, 0, 255);
            // Draws are replayed oldest first, so at a pixel covered by two opaque texels the
            // later draw wins, as a pillar drawn after the hero hides him.
            for (const Draw& draw : draws)
            {
                int32_t width = 0;
                int32_t height = 0;
                mGl.spriteSize(draw.sprite, width, height);
                if (x < draw.x || y < draw.y || x >= draw.x + width || y >= draw.y + height)
                    continue;
                // Each sprite's texture is read back from GL once and kept in mTextures under its
                // handle, so later pixels reuse the same picture.
                auto picture = mTextures.find(draw.sprite);
                if (picture == mTextures.end())
                    picture = mTextures.emplace(draw.sprite, GlTesting::readTexture(draw.sprite)).first;
                uint32_t texel = picture->second.at(x - draw.x, y - draw.y);
                // Only a fully opaque texel replaces the colour; partial alpha counts as
                // transparent, so no blending is modelled.
                if (texel >> 24 == 255)
                    colour = texel;
            }
            return colour;
        }

        struct Draw
        {
            void* sprite;
            int32_t x;
            int32_t y;
        };
        std::vector<Draw> draws;

    private:
        std::map<void*, Picture> mTextures;
        KzRender::GlFrameBackend mGl;
    };

    void useShaders()
    {
        Fixtures::processResources().copyShaders(OMBREVEL_SHIPPED_RESOURCES);
    }

    /// A 1280 x 960 window, the synthetic town with one hero and a renderer
    /// drawing into the window; one tick and one frame.
    class SyntheticFrameTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            KzRenderTesting::useSyntheticGame();
            useShaders();
            // The synthetic game and the shaders are put in place before init; if init fails, the
            // assertion ends SetUp and leaves renderer and town null.
            ASSERT_TRUE(Render::init("Ombrevel", Render::RenderSettings{1280, 960, false}));
            // The sprite program is built by the first presented frame.
            Render::draw();
            // The renderer draws through the fixture's recording window and loads through its GL
            // loader, both members that outlive it.
            renderer = std::make_unique<KzRender::RendererImpl>(backend, loader);
            town = std::make_unique<KzRenderTesting::TownWorld>();
        }
        void TearDown() override
        {
            // Google Test runs TearDown even after SetUp failed, so the renderer may be null here.
            if (renderer)
                renderer->cleanup();
            // The town goes first, then the renderer, both before Render::quit, so nothing made
            // through the render system outlives it.
            town.reset();
            renderer.reset();
            Render::quit();
        }

        /// One tick with the hero on the tile, then one frame of it.
        KzRender::RenderState& drawHeroAt(int32_t x, int32_t y)
        {
            // The hero is placed and the world ticked before a free state is claimed and filled;
            // the preload list is collected only after fillState, so sprites asked for while
            // filling are included, and state and list then go to renderFrame together.
            town->placeHero(x, y);
            town->tick();
            KzRender::RenderState* state = renderer->getFreeState();
            town->fillState(*state, *KzRender::Renderer::get());
            std::vector<uint32_t> preload;
            renderer->getAndClearSpritesNeedingPreloading(preload);
            EXPECT_TRUE(renderer->renderFrame(state, preload));
            return *state;
        }

        uint32_t windowAt(int32_t x, int32_t y) { return GlTesting::readWindow(x, y, 1, 1).at(0, 0); }

        KzRender::GlSpriteLoader loader;
        UnpresentedWindow backend;
        TestDoubles::FakeThreadManager threads;
        std::unique_ptr<KzRender::RendererImpl> renderer;
        std::unique_ptr<KzRenderTesting::TownWorld> town;
    };

    TEST_F(SyntheticFrameTest, theHeroStandsOnTheScreenCentreOverTheTownsPillars)
    {
        KzRender::RenderState& state = drawHeroAt(16, 16);
        ASSERT_EQ(state.objects.size(), 1u);
        const KzRender::ObjectToRender& hero = state.objects[0];
        // The hero's sprite group is looked up by its cache index in the renderer's sprite
        // manager, and the frame index is checked against its size before its texture is read.
        Render::SpriteGroup* sprite = renderer->getSpriteManager().get(hero.spriteGroup->spriteCacheIndex);
        ASSERT_NE(sprite, nullptr);
        ASSERT_LT(size_t(hero.frame), sprite->size());
        Picture frame = GlTesting::readTexture((*sprite)[size_t(hero.frame)]);

        // The camera is the hero: his tile's anchor is (640, 408) and his frame's
        // bottom centre 32 pixels below it. The lowest opaque texel of the
        // frame's middle column is where he shows.
        const int32_t column = frame.width / 2;
        // Scans the middle column upward from the bottom row; the loop stops at row 0, so a column
        // with no opaque texel ends there and the assertion below reports it.
        int32_t row = frame.height - 1;
        while (row > 0 && frame.at(column, row) >> 24 != 255)
            row--;
        ASSERT_EQ(frame.at(column, row) >> 24, 255u) << "the hero's middle column is empty";
        // Frame texel (column, row) lands at window (640 - width / 2 + column, 440 - height +
        // row); for a 96 x 128 frame, column 48 and row 120 give (640, 432).
        EXPECT_EQ(windowAt(640 - frame.width / 2 + column, 408 + 32 - frame.height + row), frame.at(column, row));

        // The pillar south of him, (17, 17), is drawn after him: its diamond's
        // centre (640, 408 + 32 + 16) shows the pillars drawn over it.
        ASSERT_NE(state.levelPillars.get(17, 17), -1);
        // Comparing with the composite rather than with fixed colours makes the check follow
        // whatever the tiles' textures hold, and fails if the window's layering differs from the
        // recorded draw order.
        EXPECT_EQ(windowAt(640, 456), backend.composite(640, 456));
        EXPECT_EQ(windowAt(640, 408), backend.composite(640, 408));
    }

    TEST_F(SyntheticFrameTest, nearTheEdgeTilesOutsideTheTownShowFrameZeroOfTheBottoms)
    {
        KzRender::RenderState& state = drawHeroAt(3, 16);
        // Camera (3, 16): offset (1056, 104). Tile (-3, 16) is anchored at (448, 312).
        const Vec2<int32_t> offset = Render::worldToScreenVector(state.playerPosition.getFractionalPos());
        ASSERT_EQ(offset, Vec2<int32_t>(1056, 104));
        Render::SpriteGroup* bottoms = renderer->getSpriteManager().get(state.tileset.minBottoms->spriteCacheIndex);
        ASSERT_NE(bottoms, nullptr);
        ASSERT_GT(bottoms->size(), 0u);
        Render::FrameOffset inPillar;
        // Frame 0 of the bottoms group as placed in its pillar: the handle, and in inPillar the
        // offset that shifts where its draw begins.
        void* const outside = bottoms->placedFrame(0, inPillar);
        ASSERT_NE(outside, nullptr);
        size_t drawn = 0;
        for (const UnpresentedWindow::Draw& draw : backend.draws)
            drawn += draw.sprite == outside && draw.x == 448 - 32 + inPillar.x && draw.y == 312 - 224 + inPillar.y;
        EXPECT_EQ(drawn, 1u);
        EXPECT_EQ(windowAt(448, 312 + 16), backend.composite(448, 312 + 16));
        // Inside the town, south of the hero.
        EXPECT_EQ(windowAt(640, 456), backend.composite(640, 456));
    }

    /// The program's loader but for tile sets, which it makes as they were
    /// made before pillars were cropped: every pillar whole on a 64 x 256
    /// texture, drawn whether it shows anything or not.
    class WholePillarLoader final : public KzRender::SpriteLoader
    {
    public:
        bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                          int32_t& animLength) override
        {
            return mGl.getImageInfo(path, widths, heights, animLength);
        }
        std::unique_ptr<Render::SpriteGroup> loadSprite(const std::string& path, bool hasTrans, size_t r, size_t g,
                                                        size_t b) override
        {
            return mGl.loadSprite(path, hasTrans, r, g, b);
        }
        std::unique_ptr<Render::SpriteGroup> loadVanimSprite(const std::string& path, size_t animHeight, bool hasTrans,
                                                             size_t r, size_t g, size_t b) override
        {
            return mGl.loadVanimSprite(path, animHeight, hasTrans, r, g, b);
        }
        std::unique_ptr<Render::SpriteGroup> loadResizedSprite(const std::string& path, size_t width, size_t height,
                                                               size_t tileWidth, size_t tileHeight, bool hasTrans,
                                                               size_t r, size_t g, size_t b) override
        {
            return mGl.loadResizedSprite(path, width, height, tileWidth, tileHeight, hasTrans, r, g, b);
        }
        std::unique_ptr<Render::SpriteGroup> loadCelToSingleTexture(const std::string& celPath) override
        {
            return mGl.loadCelToSingleTexture(celPath);
        }
        std::unique_ptr<Render::SpriteGroup> loadTiledTexture(const std::string& path, size_t width, size_t height,
                                                              bool hasTrans, size_t r, size_t g, size_t b) override
        {
            return mGl.loadTiledTexture(path, width, height, hasTrans, r, g, b);
        }
        std::unique_ptr<Render::SpriteGroup> loadTilesetSprite(const std::string& celPath, const std::string& minPath,
                                                               bool top) override
        {
            // The only override that differs: tile sets come whole from GlTesting::wholePillars,
            // while every other load and destroy goes to mGl.
            return GlTesting::wholePillars(celPath, minPath, top);
        }
        std::unique_ptr<Render::SpriteGroup> loadRawSprite(const uint8_t* rgba, size_t width, size_t height) override
        {
            return mGl.loadRawSprite(rgba, width, height);
        }
        void destroy(Render::SpriteGroup& group) override { mGl.destroy(group); }

    private:
        KzRender::GlSpriteLoader mGl;
    };

    /// The frames a renderer over `loader` draws of the town: the hero in
    /// its middle, by its door shut and open, and near its edges, where tiles
    /// outside the town show.
    std::vector<Picture> townFrames(KzRender::SpriteLoader& loader)
    {
        // Needs the render system the fixture started; each call builds its own recording window
        // and renderer over loader.
        UnpresentedWindow window;
        KzRender::RendererImpl renderer(window, loader);
        std::vector<Picture> frames;
        {
            KzRenderTesting::TownWorld town;
            const std::pair<int32_t, int32_t> places[] = {{16, 16}, {9, 12}, {3, 16}, {28, 2}, {30, 30}};
            for (size_t i = 0; i < std::size(places); i++)
            {
                // The door is toggled once, before the third view, so views 0 and 1 show it one
                // way and views 2 to 4 the other.
                if (i == 2)
                    town.toggleDoor();
                town.placeHero(places[i].first, places[i].second);
                town.tick();
                KzRender::RenderState* state = renderer.getFreeState();
                town.fillState(*state, *KzRender::Renderer::get());
                std::vector<uint32_t> preload;
                renderer.getAndClearSpritesNeedingPreloading(preload);
                EXPECT_TRUE(renderer.renderFrame(state, preload));
                frames.push_back(GlTesting::readWindow(0, 0, 1280, 960));
            }
        }
        renderer.cleanup();
        return frames;
    }

    TEST_F(SyntheticFrameTest, croppedPillarsDrawTheTownPixelForPixelAsWholePillarsDid)
    {
        // The fixture's renderer and town are torn down first, so Renderer::get, which townFrames
        // passes to fillState, names the renderer townFrames builds; TearDown then finds renderer
        // null and skips cleanup.
        renderer->cleanup();
        town.reset();
        renderer.reset();

        KzRender::GlSpriteLoader cropping;
        const std::vector<Picture> now = townFrames(cropping);
        WholePillarLoader whole;
        const std::vector<Picture> before = townFrames(whole);
        ASSERT_EQ(now.size(), before.size());
        for (size_t f = 0; f < now.size(); f++)
        {
            size_t differing = 0;
            size_t first = 0;
            for (size_t i = 0; i < now[f].pixels.size(); i++)
            {
                // differing++ == 0 is true only for the first mismatch, so first keeps that index;
                // index 2565 is reported as (5, 2), its row being 2565 / 1280.
                if (now[f].pixels[i] != before[f].pixels[i] && differing++ == 0)
                    first = i;
            }
            EXPECT_EQ(differing, 0u) << "frame " << f << ", first at (" << first % 1280 << ", " << first / 1280 << ")";
        }
    }

    TEST(RendererWindowTest, aWindowThatCannotOpenIsReportedToTheRenderersOwner)
    {
        // The value is copied into restore before setenv, because setenv may invalidate the
        // pointer getenv returned; previous is only tested for null afterwards.
        const char* previous = std::getenv("SDL_VIDEODRIVER");
        std::string restore = previous ? previous : "";
        // Forcing SDL's dummy video driver is what makes the renderer's window fail to open here.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EXPECT_THROW(KzRender::RendererImpl(1280, 960, false), std::runtime_error);
        // A failed construction must leave Renderer::get null.
        EXPECT_EQ(KzRender::Renderer::get(), nullptr);
        // The variable is put back as it was: reset to its old value, or removed if it had none,
        // so the window below can open.
        if (previous)
            setenv("SDL_VIDEODRIVER", restore.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");

        {
            KzRender::RendererImpl renderer(64, 48, false);
            EXPECT_EQ(KzRender::Renderer::get()->getFreeState() != nullptr, true);
        }
        EXPECT_EQ(KzRender::Renderer::get(), nullptr);
    }
}
