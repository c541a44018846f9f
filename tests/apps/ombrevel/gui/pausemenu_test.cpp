/*
 * Tests the pause menu that GuiManagerImpl draws during a game: the placement of the title and
 * five items relative to the window, keyboard navigation with wrapping, what a click on each item
 * does, and the drawing order and input blocking of panels while paused. It also checks that hover
 * is suppressed while paused and that world clicks are blocked while a dialog or the pause menu is
 * open and for two ticks after. PauseMenuTest runs on a GameHarness with a world and registers the
 * manager with the engine. pause() always lets one tick pass before setting the paused flag. Item
 * positions are checked through itemTop, which reproduces the menu's layout arithmetic.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/apps/ombrevel/guitest/guitest.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using Engine::KeyboardInputAction;
    using GuiTesting::DrawnImage;

    // Sprite paths used both to look up the loaded images and to find their draws among the
    // recorded images.
    constexpr const char* pentagramSprite = "data/pentspin.cel";
    constexpr const char* titleSprite = "data/diabsmal.cel";

    using TestDoubles::saveText;

    class PauseMenuTest : public testing::Test
    {
    protected:
        PauseMenuTest() { harness.engine.gui = &gui; }

        /// The game runs for a tick (which takes down the starting menu the
        /// interface opens with), then the player pauses it.
        void pause()
        {
            frame();
            harness.engine.paused = true;
            frame();
        }

        void frame()
        {
            harness.frame([this] { gui.update(harness.engine.inGame, harness.engine.paused, hover); });
        }

        // The first frame of the sprite, whose width and height the layout checks are based on.
        Render::GuiImage frameOf(const char* sprite) { return harness.services.loadImage(sprite)->getGuiImage(0); }

        /// The top of item `index` in a window of the given height.
        static float itemTop(int32_t windowHeight, int32_t index)
        {
            // Five 45-pixel items span 225 pixels, so the block starts 112.5 above the centre and
            // is truncated to whole pixels. For a height of 960, that gives int(367.5) = 367, and
            // item 1 starts at 412.
            return float(int32_t(windowHeight * 0.5 - 112.5) + 45 * index);
        }

        /// The pentagrams are drawn beside the item whose top they name.
        void expectPentagramsBesideItemAt(float top)
        {
            const Render::GuiImage pentagram = frameOf(pentagramSprite);
            const std::vector<DrawnImage> drawn = harness.imagesOf(pentagramSprite);
            ASSERT_EQ(drawn.size(), 2u);
            for (const DrawnImage& image : drawn)
            {
                // Each pentagram is centred vertically in its 45-pixel row.
                EXPECT_EQ(image.y1, top + (45 - float(pentagram.height)) / 2);
                EXPECT_EQ(image.x2 - image.x1, float(pentagram.width));
            }
            // Centred on the window: the text between them, 4 pixels off each.
            EXPECT_EQ(drawn[0].x1 + drawn[1].x2, float(harness.services.windowWidth));
            EXPECT_GT(drawn[1].x1 - drawn[0].x2, 8);
        }

        GuiTesting::GameHarness harness;
        KzGui::GuiManagerImpl gui{harness.engine};
        KzWorld::HoverStatus hover;
    };

    // The title is centred horizontally and ends 45 pixels above the first item. Prev on item 0
    // wraps to 4, Next then wraps back to 0 and moves on to 1, and Reject leaves item 1 active.
    TEST_F(PauseMenuTest, theTitleAndFiveItemsSitAboutTheCentreWithPentagramsBesideTheActiveOneWrappingBothWays)
    {
        pause();

        const Render::GuiImage title = frameOf(titleSprite);
        std::vector<DrawnImage> drawnTitle = harness.imagesOf(titleSprite);
        ASSERT_EQ(drawnTitle.size(), 1u);
        EXPECT_EQ(drawnTitle[0].x1, float(640 - title.width / 2));
        EXPECT_EQ(drawnTitle[0].y1, float(int32_t(480 - 112.5 - title.height - 45)));
        expectPentagramsBesideItemAt(itemTop(960, 0));

        struct Step
        {
            KeyboardInputAction action;
            int32_t activeAfter;
        };
        const std::vector<Step> steps = {
            {KeyboardInputAction::PrevOption, 4},
            {KeyboardInputAction::NextOption, 0},
            {KeyboardInputAction::NextOption, 1},
            {KeyboardInputAction::Reject, 1},
        };
        for (const Step& step : steps)
        {
            gui.notify(step.action);
            frame();
            // Records the step's action as a number so that a failure names the step it came from.
            SCOPED_TRACE(int32_t(step.action));
            expectPentagramsBesideItemAt(itemTop(960, step.activeAfter));
        }

        // A larger window moves the title, but the items keep the places they
        // had when the game was paused.
        harness.services.windowWidth = 1600;
        harness.services.windowHeight = 1200;
        frame();
        drawnTitle = harness.imagesOf(titleSprite);
        ASSERT_EQ(drawnTitle.size(), 1u);
        EXPECT_EQ(drawnTitle[0].x1, float(800 - title.width / 2));
        EXPECT_EQ(drawnTitle[0].y1, float(int32_t(600 - 112.5 - title.height - 45)));
        const std::vector<DrawnImage> pentagrams = harness.imagesOf(pentagramSprite);
        ASSERT_EQ(pentagrams.size(), 2u);
        EXPECT_EQ(pentagrams[0].x1 + pentagrams[1].x2, 1280);
        EXPECT_EQ(pentagrams[0].y1, itemTop(960, 1) + (45 - float(frameOf(pentagramSprite).height)) / 2);
    }

    // One clickable item: its index, and whether the click writes save.sav, leaves the game paused
    // and stops the program.
    struct ItemCase
    {
        const char* name;
        int32_t item;
        bool saves;
        bool pausedAfter;
        bool stops;
    };

    void PrintTo(const ItemCase& itemCase, std::ostream* out)
    {
        *out << itemCase.name;
    }

    class PauseMenuItemTest : public PauseMenuTest, public testing::WithParamInterface<ItemCase>
    {
    };

    TEST_P(PauseMenuItemTest, aSingleClickRunsTheItem)
    {
        const ItemCase& param = GetParam();
        // Moves the working directory to a scratch directory so that save.sav is written there and
        // its absence can be checked.
        GuiTesting::InScratchDirectory scratch;
        pause();

        // x 640 is the centre of the default window, and 22 pixels down from the item's top lands
        // inside its 45-pixel row.
        harness.click(640, int32_t(itemTop(960, param.item)) + 22);
        frame();
        EXPECT_EQ(std::filesystem::exists("save.sav"), param.saves);
        if (param.saves)
        {
            // The saved file must match the world's save text exactly, and no save failure may be
            // recorded.
            EXPECT_EQ(Fixtures::readFile("save.sav"), saveText(harness.town.world()));
            EXPECT_EQ(gui.saveFailure(), "");
        }
        EXPECT_EQ(harness.engine.paused, param.pausedAfter);
        EXPECT_EQ(harness.engine.stopped, param.stops);

        // Running on deletes the menu at the next update; while paused it stays.
        frame();
        // After the next frame, the menu screen and its two pentagrams remain only in the cases
        // that stayed paused.
        EXPECT_EQ(gui.menuHandler().hasActiveScreen(), param.pausedAfter);
        EXPECT_EQ(harness.imagesOf(pentagramSprite).size(), param.pausedAfter ? 2u : 0u);
    }

    INSTANTIATE_TEST_SUITE_P(PauseMenu, PauseMenuItemTest,
                             testing::Values(ItemCase{"saveGameWritesTheWorldAndRunsOn", 0, true, false, false},
                                             ItemCase{"optionsDoesNothing", 1, false, true, false},
                                             ItemCase{"newGameDoesNothing", 2, false, true, false},
                                             ItemCase{"loadGameDoesNothing", 3, false, true, false},
                                             ItemCase{"quitEndsTheProgram", 4, false, true, true}),
                             [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

    // The inventory is opened before the pause, with the mouse over it at (500, 200), and the
    // character panel is opened after it. Both kinds of panel must be drawn before the menu.
    TEST_F(PauseMenuTest, whilePausedTheMenuLiesAboveThePanelsWhichTakeNoInput)
    {
        // In a small window the side panels and the control panel cover the
        // items; panels opened after pausing come up beneath the menu too.
        harness.services.windowWidth = 640;
        harness.services.windowHeight = 480;
        gui.togglePanel(KzGui::PanelType::inventory);
        harness.moveMouse(500, 200);
        pause();
        gui.togglePanel(KzGui::PanelType::character);
        frame();

        const std::vector<DrawnImage> drawn = harness.images();
        const uint32_t title = harness.services.indexOf(titleSprite);
        const uint32_t pentagram = harness.services.indexOf(pentagramSprite);
        const std::vector<uint32_t> panels = {harness.services.indexOf("data/inv/inv.cel"),
                                              harness.services.indexOf("data/char.cel"),
                                              harness.services.indexOf("ctrlpan/panel8.cel")};
        // firstOfMenu starts past the end, so the following ASSERT catches a frame in which no
        // title or pentagram was drawn.
        size_t firstOfMenu = drawn.size();
        size_t lastOfPanels = 0;
        std::vector<uint32_t> panelsSeen;
        // Recorded images are in drawing order, so the lowest index of a menu sprite and the
        // highest index of a panel sprite give the layering.
        for (size_t i = 0; i < drawn.size(); i++)
        {
            const uint32_t index = drawn[i].id.spriteCacheIndex;
            if (index == title || index == pentagram)
                firstOfMenu = std::min(firstOfMenu, i);
            if (std::find(panels.begin(), panels.end(), index) != panels.end())
            {
                lastOfPanels = std::max(lastOfPanels, i);
                if (std::find(panelsSeen.begin(), panelsSeen.end(), index) == panelsSeen.end())
                    panelsSeen.push_back(index);
            }
        }
        // All three panel sprites must have been drawn, otherwise the order check would pass on
        // missing panels.
        ASSERT_EQ(panelsSeen.size(), panels.size());
        ASSERT_LT(firstOfMenu, drawn.size());
        EXPECT_GT(firstOfMenu, lastOfPanels);

        for (const char* name : {"inventory", "character"})
        {
            ImGuiWindow* window = ImGui::FindWindowByName(name);
            ASSERT_NE(window, nullptr) << name;
            // While paused, both panel windows carry ImGuiWindowFlags_NoInputs.
            EXPECT_NE(window->Flags & ImGuiWindowFlags_NoInputs, 0) << name;
        }

        // Unpausing removes the menu at the next update and gives the inventory its input back.
        harness.engine.paused = false;
        frame();
        EXPECT_FALSE(gui.menuHandler().hasActiveScreen());
        EXPECT_EQ(ImGui::FindWindowByName("inventory")->Flags & ImGuiWindowFlags_NoInputs, 0);
    }

    TEST_F(PauseMenuTest, aWidgetUnderTheMouseShowsHoveredOnlyWhileTheGameRuns)
    {
        for (bool paused : {false, true})
        {
            harness.engine.paused = paused;
            // (110, 110) lies inside both the probe window at (100, 100) and the 20 by 20 widget
            // at its top left corner.
            harness.moveMouse(110, 110);
            bool hovered = !paused;
            harness.frame(
                [&]
                {
                    gui.beginWindow(
                        "probe", KzGui::Rect{100, 100, 50, 50}, 0,
                        [&]
                        {
                            KzGui::SpaceLayout layout;
                            layout.push(KzGui::Rect{0, 0, 20, 20});
                            hovered = gui.isLastWidgetHovered();
                        },
                        false);
                });
            EXPECT_EQ(hovered, !paused) << "paused " << paused;
        }
    }

    /// A dialog that shows nothing and stays until popped.
    class SilentDialog final : public KzGui::CharacterDialoguePopup
    {
    public:
        // Neither update nor getDialogData produces anything, so the dialog only occupies the
        // stack until it is popped.
        explicit SilentDialog(KzGui::GuiManagerImpl& gui) : CharacterDialoguePopup(gui, false, "") {}
        UpdateResult update() override { return UpdateResult::DoNothing; }
        DialogData getDialogData() override { return {}; }
    };

    // How a blocking interface is opened and closed, for each kind that blocks world clicks.
    struct BlockCase
    {
        const char* name;
        std::function<void(GuiTesting::GameHarness&, KzGui::GuiManagerImpl&)> open;
        std::function<void(GuiTesting::GameHarness&, KzGui::GuiManagerImpl&)> close;
    };

    void PrintTo(const BlockCase& blockCase, std::ostream* out)
    {
        *out << blockCase.name;
    }

    class WorldClickBlockTest : public PauseMenuTest, public testing::WithParamInterface<BlockCase>
    {
    protected:
        /// One tick in the engine's order: the click reaches the local input
        /// handler, the handler counts down, the interface updates. True when
        /// the click made an input.
        bool tickWithClick()
        {
            // The click at (300, 300) is fed to the input handler directly, and whether it queued
            // an input is read before the handler's update counts down.
            harness.input.notify(Engine::MouseInputAction::LeftButtonPressed, {300, 300}, true, {});
            const bool counted = !harness.input.getAndClearInputs().empty();
            harness.input.update();
            frame();
            return counted;
        }
    };

    TEST_P(WorldClickBlockTest, worldClicksAddNothingWhileItIsOpenAndForTwoTicksAfter)
    {
        // With nothing open, the click is counted. The tick right after opening still counts,
        // three ticks while open do not, and after closing the closing tick and two more are
        // blocked before clicks count again.
        EXPECT_TRUE(tickWithClick());
        GetParam().open(harness, gui);
        // The block starts with the interface's update, after this click.
        EXPECT_TRUE(tickWithClick());
        for (int tick = 0; tick < 3; tick++)
            EXPECT_FALSE(tickWithClick()) << "open, tick " << tick;
        GetParam().close(harness, gui);
        EXPECT_FALSE(tickWithClick());
        EXPECT_FALSE(tickWithClick()) << "first tick after";
        EXPECT_FALSE(tickWithClick()) << "second tick after";
        EXPECT_TRUE(tickWithClick());
    }

    // A dialog is opened by pushing a SilentDialog and closed by popping it; the pause menu is
    // opened and closed through the engine's paused flag.
    INSTANTIATE_TEST_SUITE_P(
        GuiManager, WorldClickBlockTest,
        testing::Values(
            BlockCase{"aDialog",
                      [](GuiTesting::GameHarness&, KzGui::GuiManagerImpl& gui)
                      { gui.dialogs().pushDialog(std::make_unique<SilentDialog>(gui)); },
                      [](GuiTesting::GameHarness&, KzGui::GuiManagerImpl& gui) { gui.dialogs().popDialog(); }},
            BlockCase{"thePauseMenu",
                      [](GuiTesting::GameHarness& harness, KzGui::GuiManagerImpl&) { harness.engine.paused = true; },
                      [](GuiTesting::GameHarness& harness, KzGui::GuiManagerImpl&) { harness.engine.paused = false; }}),
        [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });
}
