// The control panel drawn by the game's renderer into an offscreen window:
// the life globe as a player sees it.

#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/gui_panels/panelworld.h>
#include <tests/apps/ombrevel/kzrender/guidrawing.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/components/render/gltesting.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticpanels.h>

#include <imgui.h>

#include <gtest/gtest.h>

namespace
{
    namespace Synthetic = Fixtures::SyntheticPanels;

    /// The colour a palette index of the synthetic interface sprites shows as.
    uint32_t paletteColour(int16_t index)
    {
        // Builds the same distinct palette that the synthetic sprites are drawn in (built again on
        // each call) and returns the entry as an opaque RGBA value, so it can be compared with
        // pixels read back from the window. The index is narrowed to a byte, so only 0 to 255 are
        // meaningful.
        const Fixtures::PaletteBuilder palette = Fixtures::PaletteBuilder::distinct(0);
        const auto i = uint8_t(index);
        return RenderTesting::rgba(palette.red(i), palette.green(i), palette.blue(i), 255);
    }

    /// A window exactly as large as the control panel, so that the panel
    /// fills it from its top-left corner.
    class LifeGlobeGlTest : public testing::Test
    {
    protected:
        // The window matches the control panel's size, so a panel coordinate is also a window
        // coordinate. The globe is read at column 96 of the window.
        static constexpr int32_t width = Synthetic::controlPanelWidth;
        static constexpr int32_t height = Synthetic::controlPanelHeight;

        // The order matters. The synthetic game and the shaders must be in place before the
        // renderer is built, and the renderer before its fonts are loaded. The engine needs its
        // tables, factory and world before GuiManagerImpl is built on it. The town must be
        // inserted as level 0 before the hero is teleported onto it.
        void SetUp() override
        {
            KzRenderTesting::useSyntheticGame();
            Fixtures::processResources().copyShaders(OMBREVEL_SHIPPED_RESOURCES);
            renderer = std::make_unique<KzRender::RendererImpl>(width, height, false);
            tables = Fixtures::loadTables(Fixtures::syntheticExe());
            renderer->loadFonts(*tables);
            ImGui::SetCurrentContext(renderer->getGuiContext());

            items = std::make_unique<KzWorld::ItemFactory>(*tables, Random::DummyRng::instance);
            players = std::make_unique<KzWorld::PlayerFactory>(*tables, *items);
            engine.tables = tables.get();
            engine.factory = players.get();
            engine.inGame = true;
            world = std::make_unique<KzWorld::World>(*tables, 5);
            world->insertLevel(0, PanelTesting::makeTown(*world));
            engine.currentWorld = world.get();
            // The factory's owning pointer is released, so the fixture keeps only a raw pointer to
            // the hero. The hero is then made the world's current player.
            hero = players->create(*world, KzWorld::PlayerClass::warrior).release();
            hero->teleport(world->getLevel(0), KzWorld::Position({8, 8}, Misc::Direction(Misc::Direction8::south)));
            world->addCurrentPlayer(hero);
            gui = std::make_unique<KzGui::GuiManagerImpl>(engine);
            engine.gui = gui.get();

            // The window size is known from the first frame on.
            drawFrame([] {});
        }

        // The GUI goes first because it was built on the engine. The engine's world pointer is
        // cleared before the world is destroyed so that it never points at a freed world. The
        // renderer is cleaned up before it is released.
        void TearDown() override
        {
            gui.reset();
            engine.currentWorld = nullptr;
            world.reset();
            renderer->cleanup();
            renderer.reset();
        }

        // Each frame sets the display size to the window size and a 60 Hz time step, then runs
        // `build` between NewFrame and drawing. A failed draw ends only this helper, as ASSERT
        // does in a void function. The calling test goes on, with the failure recorded.
        void drawFrame(const std::function<void()>& build)
        {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(float(width), float(height));
            io.DeltaTime = 1.0f / 60;
            ImGui::NewFrame();
            build();
            ASSERT_TRUE(KzRenderTesting::drawGuiFrame(*renderer));
        }

        // Both frames use the same arguments to update, so the second frame shows the sprites in
        // place.
        void drawPanel()
        {
            drawFrame([this] { gui->update(true, false, hover); });
            // The sprites asked for in that frame are loaded before the next draws them.
            drawFrame([this] { gui->update(true, false, hover); });
        }

        TestDoubles::FakeThreadManager threads;
        TestDoubles::FakeEngine engine;
        std::unique_ptr<KzRender::RendererImpl> renderer;
        std::unique_ptr<DiabloExe::DiabloExe> tables;
        std::unique_ptr<KzWorld::ItemFactory> items;
        std::unique_ptr<KzWorld::PlayerFactory> players;
        std::unique_ptr<KzWorld::World> world;
        // This is not owned by the fixture.
        KzWorld::Player* hero = nullptr;
        std::unique_ptr<KzGui::GuiManagerImpl> gui;
        KzWorld::HoverStatus hover;
    };

    // Vitality 20 gives a maximum of 60 life, which is checked first. At 40 of 60 the top third of
    // the globe shows empty. `filledFrom` is globeHeight / 3, rounded down. A globe 90 rows high,
    // for instance, would give rows 0 to 29 empty and rows 30 to 89 full. Each colour is checked
    // at the globe's left edge, middle and right edge.
    TEST_F(LifeGlobeGlTest, FortyOfSixtyLifeShowsTheFullGlobeInTheLowerTwoThirdsAndTheEmptyGlobeAbove)
    {
        hero->mStats.mBaseStats.vitality = 20;
        hero->mStats.recalculateStats();
        ASSERT_EQ(hero->mStats.mHp.max, 60);
        hero->mStats.mHp.current = 40;
        drawPanel();

        const int32_t filledFrom = Synthetic::globeHeight / 3;
        RenderTesting::Picture globe = GlTesting::readWindow(96, 0, Synthetic::globeWidth, Synthetic::globeHeight);
        for (int32_t x : {0, Synthetic::globeWidth / 2, Synthetic::globeWidth - 1})
        {
            for (int32_t y : {0, filledFrom - 1})
                EXPECT_EQ(globe.at(x, y), paletteColour(Synthetic::emptyLifeGlobeColour)) << x << ", " << y;
            for (int32_t y : {filledFrom, Synthetic::globeHeight / 2, Synthetic::globeHeight - 1})
                EXPECT_EQ(globe.at(x, y), paletteColour(Synthetic::lifeGlobeColour)) << x << ", " << y;
        }
        // The panel around the globe is the panel's own colour.
        EXPECT_EQ(GlTesting::readWindow(95, 40, 1, 1).at(0, 0), paletteColour(Synthetic::controlPanelColour));
        // These are the pixels just left of the globe and just below its last row plus one. They
        // show that the globe is drawn nowhere outside its own rectangle.
        EXPECT_EQ(GlTesting::readWindow(96, Synthetic::globeHeight + 1, 1, 1).at(0, 0),
                  paletteColour(Synthetic::controlPanelColour));
    }
}
