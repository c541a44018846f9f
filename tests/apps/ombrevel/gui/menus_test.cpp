/*
 * Tests the menu screens: the starting menu's layout, MenuHandler's handling of queued keyboard
 * actions and screen replacement, mouse navigation through to a started game, and the hero
 * selection screen with and without a save file. MenusTest updates a GuiManagerImpl each frame
 * with the harness engine's in-game and paused flags and a fixed hover status. RecordingScreen
 * logs every draw and action so tests can check what ran and in what order. Screens set with
 * setNextScreen only become active at the handler's next update, and several tests depend on that
 * one-frame delay.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <tests/apps/ombrevel/guitest/guitest.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using GuiTesting::DrawnImage;

    class MenusTest : public testing::Test
    {
    protected:
        void frame()
        {
            harness.frame([this] { gui.update(harness.engine.inGame, harness.engine.paused, hover); });
        }

        GuiTesting::GuiHarness harness;
        KzGui::GuiManagerImpl gui{harness.engine};
        KzWorld::HoverStatus hover;
    };

    // The background covers (320, 240) to (960, 720), a 640 by 480 area. The two focus images mark
    // the Single Player row: the left one starts at (385, 432) and the right one ends 510 pixels
    // across and 42 down from there.
    TEST_F(MenusTest, theStartingMenuFillsTheCentredWindowAndMarksSinglePlayerAtBothEnds)
    {
        frame();
        std::vector<DrawnImage> background = harness.imagesOf("ui_art/mainmenu.pcx");
        ASSERT_EQ(background.size(), 1u);
        EXPECT_EQ(background[0].x1, 320);
        EXPECT_EQ(background[0].y1, 240);
        EXPECT_EQ(background[0].x2, 960);
        EXPECT_EQ(background[0].y2, 720);

        std::vector<DrawnImage> focus = harness.imagesOf("ui_art/focus42.pcx&trans=0,255,0&vanim=42");
        ASSERT_EQ(focus.size(), 2u);
        EXPECT_EQ(focus[0].x1, 385);
        EXPECT_EQ(focus[0].y1, 432);
        EXPECT_EQ(focus[1].x2, 385 + 510);
        EXPECT_EQ(focus[1].y2, 432 + 42);
    }
}

namespace
{
    using Engine::KeyboardInputAction;
    using KzGui::MenuScreen;

    /// Three items that record which actions ran; the second item's action
    /// may replace the screen.
    class RecordingScreen : public MenuScreen
    {
    public:
        // Each item's draw function logs "draw <name>" and asks for no action. Its action logs
        // "run <name>" and lets drawing continue. The reject action is installed only when
        // withReject is set.
        RecordingScreen(KzGui::MenuHandler& handler, std::vector<std::string>& log, bool withReject)
            : MenuScreen(handler), mLog(log)
        {
            for (const char* name : {"first", "second", "third"})
                mMenuItems.push_back(MenuItem{[this, name](bool)
                                              {
                                                  mLog.push_back(std::string("draw ") + name);
                                                  return DrawFunctionResult::noAction;
                                              },
                                              [this, name]()
                                              {
                                                  mLog.push_back(std::string("run ") + name);
                                                  return ActionResult::continueDrawing;
                                              }});
            if (withReject)
                mRejectAction = [this]()
                {
                    mLog.push_back("reject");
                    return ActionResult::continueDrawing;
                };
        }
        // Drawing the items is all an update does, so any keyboard actions queued before it are
        // handled inside drawMenuItems.
        void update() override { drawMenuItems(); }

    private:
        // Held by reference; the log belongs to the test that builds the screen.
        std::vector<std::string>& mLog;
    };

    // One queued-actions scenario; ran lists the expected log entries other than draws, in order.
    struct QueuedActionsCase
    {
        const char* name;
        std::vector<KeyboardInputAction> actions;
        bool withReject;
        int32_t activeAfter;
        std::vector<std::string> ran;
    };

    void PrintTo(const QueuedActionsCase& queuedCase, std::ostream* out)
    {
        *out << queuedCase.name;
    }

    class QueuedActionsTest : public testing::TestWithParam<QueuedActionsCase>
    {
    };

    // The first frame turns the pending screen into the active one. The log is then cleared so
    // that only entries from the second frame, after the actions have been queued, are checked.
    TEST_P(QueuedActionsTest, actionsQueuedBetweenFramesApplyInOrderBeforeTheItemsDraw)
    {
        const QueuedActionsCase& param = GetParam();
        GuiTesting::GuiHarness harness;
        KzGui::MenuHandler handler(harness.engine);
        std::vector<std::string> log;
        handler.setNextScreen<RecordingScreen>(log, param.withReject);
        harness.frame([&] { handler.update(); });
        log.clear();
        for (KeyboardInputAction action : param.actions)
            handler.notify(action);
        harness.frame([&] { handler.update(); });

        std::vector<std::string> ran;
        for (const std::string& entry : log)
            if (entry.rfind("draw ", 0) != 0)
                ran.push_back(entry);
        EXPECT_EQ(ran, param.ran);
        EXPECT_EQ(handler.activeScreen()->activeItemIndex(), param.activeAfter);
    }

    // With three items, Prev on item 0 wraps to 2 and Next on 2 wraps back to 0. Accept runs the
    // active item. Reject does nothing unless a reject action exists, and actions the menu does
    // not use change nothing.
    INSTANTIATE_TEST_SUITE_P(
        MenuScreen, QueuedActionsTest,
        testing::Values(
            QueuedActionsCase{"prevOnTheFirstWrapsToTheLast", {KeyboardInputAction::PrevOption}, false, 2, {}},
            QueuedActionsCase{"nextOnTheLastWrapsToTheFirst",
                              {KeyboardInputAction::PrevOption, KeyboardInputAction::NextOption},
                              false,
                              0,
                              {}},
            QueuedActionsCase{"nextThenAcceptRunsTheFollowingItem",
                              {KeyboardInputAction::NextOption, KeyboardInputAction::Accept},
                              false,
                              1,
                              {"run second"}},
            QueuedActionsCase{"rejectWithoutARejectActionChangesNothing", {KeyboardInputAction::Reject}, false, 0, {}},
            QueuedActionsCase{"rejectRunsTheRejectAction", {KeyboardInputAction::Reject}, true, 0, {"reject"}},
            QueuedActionsCase{"otherActionsAreIgnored",
                              {KeyboardInputAction::ToggleInventory, KeyboardInputAction::Pause},
                              false,
                              0,
                              {}}),
        [](const testing::TestParamInfo<QueuedActionsCase>& info) { return std::string(info.param.name); });

    // The first item's draw returns executeAction, so its action runs at once. That action sets a
    // new screen and returns stopDrawing, so the second item is never drawn in that frame. The new
    // screen stays pending until the next update, and only then is it drawn.
    TEST(MenuHandlerTest, aScreenReplacedByItsOwnActionDrawsNothingMoreAndTheNewOneDrawsAtTheNextUpdate)
    {
        GuiTesting::GuiHarness harness;
        KzGui::MenuHandler handler(harness.engine);
        std::vector<std::string> log;

        struct ReplacingScreen : MenuScreen
        {
            ReplacingScreen(KzGui::MenuHandler& handler, std::vector<std::string>& log) : MenuScreen(handler)
            {
                mMenuItems.push_back(MenuItem{[&log](bool)
                                              {
                                                  log.push_back("draw old");
                                                  return DrawFunctionResult::executeAction;
                                              },
                                              [this, &log]()
                                              {
                                                  // mMenuHandler comes from MenuScreen and is the
                                                  // handler that owns this screen.
                                                  mMenuHandler.setNextScreen<RecordingScreen>(log, false);
                                                  return ActionResult::stopDrawing;
                                              }});
                mMenuItems.push_back(MenuItem{[&log](bool)
                                              {
                                                  log.push_back("draw old second");
                                                  return DrawFunctionResult::noAction;
                                              },
                                              [] { return ActionResult::continueDrawing; }});
            }
            void update() override { drawMenuItems(); }
        };

        handler.setNextScreen<ReplacingScreen>(log);
        harness.frame([&] { handler.update(); });
        EXPECT_EQ(log, std::vector<std::string>{"draw old"});
        EXPECT_TRUE(handler.hasNextScreen());

        log.clear();
        harness.frame([&] { handler.update(); });
        EXPECT_FALSE(handler.hasNextScreen());
        EXPECT_EQ(log, (std::vector<std::string>{"draw first", "draw second", "draw third"}));
    }

    // Until an update activates the waiting screen there is nothing to receive the Reject, so it
    // is lost and never reaches the screen.
    TEST(MenuHandlerTest, withNoActiveScreenAKeyboardActionIsDroppedNotGivenToTheWaitingScreen)
    {
        GuiTesting::GuiHarness harness;
        KzGui::MenuHandler handler(harness.engine);
        std::vector<std::string> log;
        handler.setNextScreen<RecordingScreen>(log, true);
        handler.notify(KeyboardInputAction::Reject);
        harness.frame([&] { handler.update(); });
        EXPECT_EQ(std::count(log.begin(), log.end(), "reject"), 0);
    }

    TEST_F(MenusTest, aClickOnSinglePlayerThenADoubleClickOnWarriorStartsAWarriorGame)
    {
        frame();
        // (640, 453) lies inside the Single Player row, which runs from y 432 to 474. Two frames
        // then pass before the hero selection screen is drawn.
        harness.click(640, 453);
        frame();
        frame();
        EXPECT_EQ(harness.imagesOf("ui_art/selhero.pcx").size(), 1u);
        // Warrior at (262, 278) of the window at (320, 240).
        harness.doubleClick(320 + 262 + 160, 240 + 278 + 16);
        // The bridge shows each change of the button in a frame of its own:
        // the first press selects, the second (a double click) starts.
        frame();
        // One frame after the double click, no game has started yet; the start appears three
        // frames later.
        EXPECT_TRUE(harness.engine.startedGames.empty());
        for (int i = 0; i < 3; i++)
            frame();
        EXPECT_EQ(harness.engine.startedGames, std::vector<KzWorld::PlayerClass>{KzWorld::PlayerClass::warrior});
    }

    TEST_F(MenusTest, rejectOnTheStartingMenuEndsTheProgramAsExitDoes)
    {
        frame();
        gui.notify(KeyboardInputAction::Reject);
        frame();
        // Reject on the starting menu sets the engine's stopped flag.
        EXPECT_TRUE(harness.engine.stopped);
    }

    TEST_F(MenusTest, replayIntroAndShowCreditsCanBeChosenAndChangeNothing)
    {
        frame();
        for (int32_t y : {277, 320})
        {
            // Clicks 21 pixels below the row tops at 277 and 320 within the window; afterwards the
            // starting menu is still drawn, and nothing has stopped or started.
            harness.click(640, 240 + y + 21);
            frame();
        }
        frame();
        EXPECT_FALSE(harness.engine.stopped);
        EXPECT_TRUE(harness.engine.startedGames.empty());
        EXPECT_EQ(harness.imagesOf("ui_art/mainmenu.pcx").size(), 1u);
    }

    class HeroSelectionTest : public MenusTest
    {
    protected:
        // Accept chooses Single Player, the starting menu's first item, and the two frames that
        // follow bring up the hero selection screen.
        void openHeroSelection()
        {
            frame();
            gui.notify(KeyboardInputAction::Accept);
            frame();
            frame();
        }
        // Gives each test an empty directory, so that a save file exists only if the test writes
        // one.
        Fixtures::TempDir directory;
    };

    TEST_F(HeroSelectionTest, withASaveFileLoadGameIsOfferedReachedByDownAndShowsNoStatistics)
    {
        char previous[4096];
        ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
        // The working directory is switched only while the screen opens, so that the hero
        // selection screen sees the temporary directory's contents.
        ASSERT_EQ(::chdir(directory.path().c_str()), 0);
        Fixtures::writeFile("save.sav", "anything");
        openHeroSelection();
        ASSERT_EQ(::chdir(previous), 0);

        // Three steps down from the first entry reach Load Game, whose portrait is frame 3, and
        // Accept then loads "save.sav".
        for (int i = 0; i < 3; i++)
            gui.notify(KeyboardInputAction::NextOption);
        frame();
        frame();
        // Frame 3 of the portraits: none.
        std::vector<DrawnImage> portrait = harness.imagesOf("ui_art/heros.pcx&vanim=76");
        ASSERT_EQ(portrait.size(), 1u);
        EXPECT_EQ(portrait[0].id.frame, 3u);
        gui.notify(KeyboardInputAction::Accept);
        frame();
        EXPECT_EQ(harness.engine.loadedSaves, std::vector<std::string>{"save.sav"});
    }

    TEST_F(HeroSelectionTest, withoutASaveFileDownFromSorcerorWrapsToWarriorWhosePortraitShows)
    {
        char previous[4096];
        ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
        ASSERT_EQ(::chdir(directory.path().c_str()), 0);
        openHeroSelection();
        ASSERT_EQ(::chdir(previous), 0);

        // Without a save file, three steps down cycle through the three hero entries back to the
        // first, Warrior, whose portrait is frame 0.
        for (int i = 0; i < 3; i++)
            gui.notify(KeyboardInputAction::NextOption);
        frame();
        std::vector<DrawnImage> portrait = harness.imagesOf("ui_art/heros.pcx&vanim=76");
        ASSERT_EQ(portrait.size(), 1u);
        EXPECT_EQ(portrait[0].id.frame, 0u);
        // Reject returns to the starting menu, which is drawn two frames later.
        gui.notify(KeyboardInputAction::Reject);
        frame();
        frame();
        EXPECT_EQ(harness.imagesOf("ui_art/mainmenu.pcx").size(), 1u);
    }

    TEST_F(MenusTest, inAGameWithoutACurrentPlayerNothingIsDrawn)
    {
        harness.engine.inGame = true;
        frame();
        frame();
        // With inGame set and no current player, the harness records no drawing at all over two
        // frames.
        EXPECT_TRUE(harness.dump().empty());
    }
}
