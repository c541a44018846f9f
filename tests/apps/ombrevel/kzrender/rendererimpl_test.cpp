/*
 * Drives RendererImpl on the main thread through the windowless fixture. RecordingBackend captures
 * draws, clears, presents and cursors, and the stub loader supplies sprite sizes. The cases cover
 * how the renderer is reached, frames without a state, the fixed pool of render states,
 * screen-to-tile picking, which level objects are drawn, and the stop handshake with a game
 * thread. RendererCursorTest then checks that a cursor is asked of the backend only when the
 * wanted path, frame or centring changes, and only once for a failing request.
 */
#include <apps/ombrevel/kzrender/rendererimpl.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>
#include <tests/apps/ombrevel/kzrender/recordingbackend.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>
#include <tests/apps/ombrevel/kzrender/windowlessrenderer.h>
#include <tests/components/render/rendertesting.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
    using KzRenderTesting::RecordingBackend;
    using KzRenderTesting::StubSpriteLoader;

    /// A renderer without a window, its thread manager and, for the cursor
    /// cases, an archive holding two 29 x 29 cursor frames.
    class RendererImplTest : public KzRenderTesting::WindowlessRendererTest
    {
    };

    TEST_F(RendererImplTest, isTheWorldsRendererWhileItExists)
    {
        ASSERT_NE(KzRender::Renderer::get(), nullptr);
        loader.setSource("a.pcx", {{3, 4}});
        // Loading through Renderer::get and through the impl reaches the same cache, so both give
        // one group for one path.
        KzRender::KzSpriteGroup* group = KzRender::Renderer::get()->loadImage("a.pcx");
        EXPECT_EQ(renderer.loadImage("a.pcx"), group);
        EXPECT_EQ(KzRender::Renderer::get()->getPathForIndex(group->spriteCacheIndex), "a.pcx");
    }

    TEST_F(RendererImplTest, aFrameWithoutStateClearsPreloadsPresentsAndPublishesTheWindowSize)
    {
        int32_t width = -1;
        int32_t height = -1;
        renderer.getWindowDimensions(width, height);
        // Before any frame the window size reads as zero; the frame below is what publishes 1280 x
        // 960.
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);

        loader.setSource("three.cel", {{1, 1}, {2, 2}, {3, 3}});
        KzRender::KzSpriteGroup* group = renderer.loadImage("three.cel");
        std::vector<uint32_t> preload;
        // Loading queues the new group's index for preloading. The first call hands it over and
        // returns true; the second finds the queue empty and returns false.
        EXPECT_TRUE(renderer.getAndClearSpritesNeedingPreloading(preload));
        EXPECT_FALSE(renderer.getAndClearSpritesNeedingPreloading(noPreloads));
        ASSERT_EQ(preload, std::vector<uint32_t>{group->spriteCacheIndex});

        // Without a state no level is drawn, yet each of the three preloaded frames is drawn once
        // at (1290, 0), to the right of the 1280-pixel window. There is exactly one clear and one
        // present.
        EXPECT_TRUE(renderer.renderFrame(nullptr, preload));
        EXPECT_EQ(backend.clears, 1);
        EXPECT_EQ(backend.presents, 1);
        ASSERT_EQ(backend.draws.size(), 3u);
        for (size_t frame = 0; frame < 3; frame++)
        {
            EXPECT_EQ(loader.sizeOf(backend.draws[frame].sprite),
                      (StubSpriteLoader::Size{int32_t(frame) + 1, int32_t(frame) + 1}));
            EXPECT_EQ(backend.draws[frame].x, 1290);
            EXPECT_EQ(backend.draws[frame].y, 0);
        }
        renderer.getWindowDimensions(width, height);
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 960);
    }

    TEST_F(RendererImplTest, theFifteenStatesAreClaimedUntilFreedAndHandedOverThroughTheThreadManager)
    {
        std::set<KzRender::RenderState*> claimed;
        // Each claim takes a different state, and none is ready when handed out; after
        // renderStateCount claims the pool is empty.
        for (size_t i = 0; i < KzRender::RendererImpl::renderStateCount; i++)
        {
            KzRender::RenderState* state = renderer.getFreeState();
            ASSERT_NE(state, nullptr);
            EXPECT_FALSE(state->ready);
            claimed.insert(state);
        }
        EXPECT_EQ(claimed.size(), KzRender::RendererImpl::renderStateCount);
        EXPECT_EQ(renderer.getFreeState(), nullptr);

        KzRender::RenderState* some = *claimed.begin();
        // setCurrentState hands the state to the thread manager instead of drawing it, and the
        // thread manager double records each state it is given.
        KzRender::Renderer::get()->setCurrentState(some);
        EXPECT_EQ(threads.renderStates, std::vector<KzRender::RenderState*>{some});
        // Setting ready returns the state to the pool: the next claim gets exactly this one and
        // the one after finds none left.
        some->ready = true;
        EXPECT_EQ(renderer.getFreeState(), some);
        EXPECT_EQ(renderer.getFreeState(), nullptr);
    }

    TEST_F(RendererImplTest, theTileUnderAPixelSaysWhichHalfOfTheDiamondItIsIn)
    {
        KzWorld::Position camera;
        struct
        {
            size_t x, y;
            Vec2<int32_t> tile;
            bool rightHalf;
        } cases[] = {{640, 408, {0, 0}, false}, {641, 408, {0, 0}, true}, {640, 440, {1, 1}, false}};
        for (const auto& c : cases)
        {
            KzRender::TileUnderPoint under = KzRender::Renderer::get()->getTileByScreenPos(c.x, c.y, camera);
            EXPECT_EQ(under.tile, c.tile) << c.x << ", " << c.y;
            EXPECT_EQ(under.rightHalf, c.rightHalf) << c.x << ", " << c.y;
        }
    }

    TEST_F(RendererImplTest, aLevelsObjectsAreDrawnOnTheirTilesAndThoseWithoutGroupOrTileAreLeftOut)
    {
        loader.setTilesetPillars(1);
        loader.setSource("hero.cl2", {{20, 30}});
        KzRender::RenderState state;
        state.level = reinterpret_cast<const KzWorld::GameLevel*>(&state); // tested for null only
        state.levelPillars.resize(4, 4, 0);
        state.tileset.minTops = renderer.getSpriteManager().getTileset("t.cel", "t.min", true);
        state.tileset.minBottoms = renderer.getSpriteManager().getTileset("t.cel", "t.min", false);
        KzRender::KzSpriteGroup* hero = renderer.loadImage("hero.cl2");
        auto object = [](KzRender::KzSpriteGroup* group, int32_t frame, Vec2<int32_t> tile)
        {
            KzRender::ObjectToRender result;
            result.spriteGroup = group;
            result.frame = frame;
            result.position = KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south));
            return result;
        };
        // Only (1, 1) and the item at (3, 3) should reach the backend. Tile (10, 1) and (-1, 0)
        // are off the 4 x 4 level, the object at (2, 2) has no group, and frame 5 is past the
        // hero's single frame.
        state.objects = {object(hero, 0, {1, 1}), object(hero, 0, {10, 1}), object(nullptr, 0, {2, 2}),
                         object(hero, 5, {2, 2}), object(hero, 0, {-1, 0})};
        state.items = {object(hero, 0, {3, 3})};

        ASSERT_TRUE(renderer.renderFrame(&state, noPreloads));
        // Picks out the hero draws by their 20 x 30 size. Each sits 10 pixels, half the sprite's
        // width, left of its tile's anchor and 2 pixels below it.
        std::vector<std::pair<int32_t, int32_t>> heroes;
        for (const RecordingBackend::Draw& draw : backend.draws)
            if (loader.sizeOf(draw.sprite) == StubSpriteLoader::Size{20, 30})
                heroes.emplace_back(draw.x, draw.y);
        // Camera (0, 0): tile (1, 1) is anchored at (640, 440), (3, 3) at (640, 504).
        EXPECT_EQ(heroes, (std::vector<std::pair<int32_t, int32_t>>{{630, 442}, {630, 506}}));
    }

    TEST_F(RendererImplTest, aStateWithoutLevelDrawsNoSprites)
    {
        loader.setTilesetPillars(1);
        KzRender::RenderState state;
        // Pillars and a bottom tileset are set but level stays null, so nothing is drawn while the
        // frame is still presented once.
        state.levelPillars.resize(4, 4, 0);
        state.tileset.minBottoms = renderer.getSpriteManager().getTileset("t.cel", "t.min", false);
        ASSERT_TRUE(renderer.renderFrame(&state, noPreloads));
        EXPECT_TRUE(backend.draws.empty());
        EXPECT_EQ(backend.presents, 1);
    }

    TEST_F(RendererImplTest, afterStopTheNextFrameDrawsNothingAndOnlyThenDoesTheWaitEnd)
    {
        std::atomic<bool> waited{false};
        std::atomic<bool> stopped{false};
        // The game thread asks to stop and then blocks in waitUntilDone. The main thread spins
        // until stop has returned, so the next renderFrame must see the request.
        std::thread game(
            [&]
            {
                KzRender::Renderer::get()->stop();
                stopped = true;
                KzRender::Renderer::get()->waitUntilDone();
                waited = true;
            });
        while (!stopped)
            std::this_thread::yield();
        // Frames before the stop was seen are not possible now: the flag is set.
        EXPECT_FALSE(waited);
        // The first frame after stop returns false without clearing or presenting, and the wait
        // ends only after that frame, as the join and waited show.
        EXPECT_FALSE(renderer.renderFrame(nullptr, noPreloads));
        game.join();
        EXPECT_TRUE(waited);
        EXPECT_EQ(backend.clears, 0);
        EXPECT_EQ(backend.presents, 0);
    }

    /// The cursor cases: an archive with a cursor file of two 29 x 29 frames.
    class RendererCursorTest : public RendererImplTest
    {
    protected:
        // Every frame drawn by these cases asks for the cursor file, so each show compares against
        // the cursor asked for last.
        RendererCursorTest() { state.cursorPath = RenderTesting::cursorCel; }

        /// Draws `frames` frames of the state with that cursor.
        void show(uint32_t frame, bool centered, int frames = 1)
        {
            state.cursorFrame = frame;
            state.cursorCentered = centered;
            for (int i = 0; i < frames; i++)
                ASSERT_TRUE(renderer.renderFrame(&state, noPreloads));
        }

        RenderTesting::Archive archive{
            {{RenderTesting::cursorCel,
              RenderTesting::celFile({RenderTesting::solidFrame(29, 29, 1), RenderTesting::solidFrame(29, 29, 2)})}}};
        KzRender::RenderState state;
    };

    TEST_F(RendererCursorTest, aThousandIdenticalFramesMakeOneCursor)
    {
        // The cursor is built on the first frame; the 999 repeats match what was last asked for
        // and ask for nothing.
        show(0, false, 1000);
        ASSERT_EQ(backend.cursors.size(), 1u);
        EXPECT_TRUE(backend.cursors[0].made);
        EXPECT_EQ(backend.cursors[0].width, 29);
    }

    TEST_F(RendererCursorTest, theHotSpotIsTheCentreOfTheFrameWhenCentredElseItsCorner)
    {
        // A centred 29 x 29 frame puts the hot spot at 29 / 2 = 14 by integer division on both
        // axes.
        show(1, true);
        // Frame 0 uncentred differs from the last request, so a second cursor is made, with its
        // hot spot at the top-left corner.
        show(0, false);
        ASSERT_EQ(backend.cursors.size(), 2u);
        EXPECT_EQ(backend.cursors[0].hotX, 14);
        EXPECT_EQ(backend.cursors[0].hotY, 14);
        EXPECT_EQ(backend.cursors[1].hotX, 0);
        EXPECT_EQ(backend.cursors[1].hotY, 0);
    }

    TEST_F(RendererCursorTest, aCursorTheWindowSystemRefusesIsTriedOnce)
    {
        backend.failCursors = true;
        // After one refusal the same request is not retried on the 49 frames that follow.
        show(1, true, 50);
        EXPECT_EQ(backend.cursors.size(), 1u);
    }

    TEST_F(RendererCursorTest, aFrameTheFileLacksShowsTheDefaultCursorOnce)
    {
        // Frame 2 is one past the file's two frames, and 0xFFFFFFFE is far past them. Each falls
        // back to the default cursor, asked for once over three frames.
        for (uint32_t frame : {2u, 0xFFFFFFFEu})
        {
            backend.cursors.clear();
            show(frame, true, 3);
            ASSERT_EQ(backend.cursors.size(), 1u) << frame;
            EXPECT_FALSE(backend.cursors[0].made) << frame;
            EXPECT_EQ(backend.cursors[0].width, 0) << frame;
        }
    }

    TEST_F(RendererCursorTest, theSameFrameOfAnotherFileAndAnEmptyPathLeaveTheCursorAsItIs)
    {
        // Only this first show sets a cursor. The later path changes, to another file at the same
        // frame or to an empty path, ask the backend for nothing.
        show(1, false);
        state.cursorPath = RenderTesting::smallCel;
        show(1, false);
        state.cursorPath.clear();
        show(0, false);
        EXPECT_EQ(backend.cursors.size(), 1u);
    }
}
