/*
 * Tests the in-game interface: the panel tables, the panel toggle keys, the gold split prompt,
 * spell hotkey binding and the keyboard-driven option list. Each test builds a harness whose
 * engine the GuiManagerImpl is constructed on, then drives it with keyboard actions through
 * notify, raw keys through keyPress, or whole frames through the harness. Results are read back
 * from the panel slots, the prompt state and the inputs queued on the harness's input handler.
 * GameGuiTest adds a world with a hero, so queued inputs carry the hero's id. OptionListTest draws
 * a MouseAndClickMenu in a fixed four-line window so that scroll offsets can be checked in exact
 * pixels.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/mouseandclickmenu.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <tests/apps/ombrevel/guitest/guitest.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using Engine::KeyboardInputAction;
    using KzGui::PanelType;

    // Values outside the listed panels, such as PanelType(7) and PanelType(-1), get no placement,
    // a null background path and an empty name rather than a failure.
    TEST(PanelTablesTest, eachPanelHasItsSideBackgroundAndNameAndValuesOutsideHaveNone)
    {
        EXPECT_EQ(KzGui::panelPlacementByType(PanelType::inventory), KzGui::PanelPlacement::right);
        EXPECT_EQ(KzGui::panelPlacementByType(PanelType::spells), KzGui::PanelPlacement::right);
        EXPECT_EQ(KzGui::panelPlacementByType(PanelType::character), KzGui::PanelPlacement::left);
        EXPECT_EQ(KzGui::panelPlacementByType(PanelType::quests), KzGui::PanelPlacement::left);
        EXPECT_STREQ(KzGui::bgImgPath(PanelType::spells), "data/spellbk.cel");
        EXPECT_STREQ(KzGui::panelName(PanelType::none), "none");
        EXPECT_EQ(KzGui::panelPlacementByType(PanelType(7)), KzGui::PanelPlacement::none);
        EXPECT_EQ(KzGui::bgImgPath(PanelType(7)), nullptr);
        EXPECT_STREQ(KzGui::panelName(PanelType(-1)), "");
    }

    // One toggle scenario: the actions are sent in order, then each side's slot must hold the
    // given panel.
    struct ToggleCase
    {
        const char* name;
        std::vector<KeyboardInputAction> actions;
        PanelType left;
        PanelType right;
    };
    // Lets gtest print a failing case by its name instead of its bytes.
    void PrintTo(const ToggleCase& toggleCase, std::ostream* out)
    {
        *out << toggleCase.name;
    }

    class PanelToggleTest : public testing::TestWithParam<ToggleCase>
    {
    };

    TEST_P(PanelToggleTest, toggleKeysFillAndEmptyTheSlotOfTheirSide)
    {
        // The toggles are exercised with the engine marked as in a game.
        GuiTesting::GuiHarness harness;
        harness.engine.inGame = true;
        KzGui::GuiManagerImpl gui(harness.engine);
        for (KeyboardInputAction action : GetParam().actions)
            gui.notify(action);
        EXPECT_EQ(gui.getPanelAtLocation(KzGui::PanelPlacement::left), GetParam().left);
        EXPECT_EQ(gui.getPanelAtLocation(KzGui::PanelPlacement::right), GetParam().right);
    }

    // The name generator uses each case's name, so names must stay unique and made only of
    // letters, digits and underscores. The cases show that the same key twice empties its slot, a
    // second panel of the same side replaces the first, and panels of different sides stay open
    // together.
    INSTANTIATE_TEST_SUITE_P(
        GuiManager, PanelToggleTest,
        testing::Values(
            ToggleCase{"inventoryOnce", {KeyboardInputAction::ToggleInventory}, PanelType::none, PanelType::inventory},
            ToggleCase{"inventoryTwice",
                       {KeyboardInputAction::ToggleInventory, KeyboardInputAction::ToggleInventory},
                       PanelType::none,
                       PanelType::none},
            ToggleCase{"spellbookReplacesInventory",
                       {KeyboardInputAction::ToggleInventory, KeyboardInputAction::ToggleSpellbook},
                       PanelType::none,
                       PanelType::spells},
            ToggleCase{"questsReplaceCharacter",
                       {KeyboardInputAction::ToggleCharacterInfo, KeyboardInputAction::ToggleQuests},
                       PanelType::quests,
                       PanelType::none},
            ToggleCase{"bothSides",
                       {KeyboardInputAction::ToggleCharacterInfo, KeyboardInputAction::ToggleInventory},
                       PanelType::character,
                       PanelType::inventory}),
        [](const testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

    // The typed amount can never exceed the pile's count of 250: '2' gives 2, '5' gives 25, '0'
    // gives 250, and a further '0' would give 2500, so it is refused and 250 stays. Key code 8
    // drops the last digit, giving 25; a digit with the first modifier flag set and a code past
    // 255 change nothing.
    TEST(GoldSplitTest, digitsBuildTheAmountUpToThePileAndTheSpellbookButtonClosesThePromptWhileItsKeyIsDropped)
    {
        GuiTesting::GuiHarness harness;
        harness.engine.inGame = true;
        KzGui::GuiManagerImpl gui(harness.engine);
        // The inventory is opened first so that the right slot holds a panel for the spellbook
        // toggles later to replace.
        gui.notify(KeyboardInputAction::ToggleInventory);
        KzWorld::Item pile;
        pile.mEmpty = false;
        pile.mCount = 250;
        gui.openGoldSplit(&pile);
        // While the prompt is open, pausing is blocked and hotkeys are disabled.
        EXPECT_TRUE(gui.isPauseBlocked());
        EXPECT_FALSE(gui.hotkeysEnabled());

        struct Step
        {
            Input::Hotkey key;
            int32_t countAfter;
        };
        const std::vector<Step> steps = {
            {Input::Hotkey('2', false, false, false), 2},   {Input::Hotkey('5', false, false, false), 25},
            {Input::Hotkey('0', false, false, false), 250}, {Input::Hotkey('0', false, false, false), 250},
            {Input::Hotkey(8, false, false, false), 25},    {Input::Hotkey('3', true, false, false), 25},
            {Input::Hotkey(256, false, false, false), 25},
        };
        for (const Step& step : steps)
        {
            gui.keyPress(step.key);
            EXPECT_EQ(gui.goldSplitCount(), step.countAfter) << step.key.name();
        }

        // The key is dropped while the prompt is open...
        gui.notify(KeyboardInputAction::ToggleSpellbook);
        // The dropped ToggleSpellbook left the right slot as it was, and the prompt stays open.
        EXPECT_EQ(gui.getPanelAtLocation(KzGui::PanelPlacement::right), PanelType::inventory);
        EXPECT_TRUE(gui.isPauseBlocked());
        // ...but the control panel's button goes straight to the toggle.
        gui.togglePanel(PanelType::spells);
        EXPECT_EQ(gui.getPanelAtLocation(KzGui::PanelPlacement::right), PanelType::spells);
        EXPECT_FALSE(gui.isPauseBlocked());
    }

    TEST(GoldSplitTest, acceptWithNothingTypedSendsNothingAndCloses)
    {
        GuiTesting::GuiHarness harness;
        harness.engine.inGame = true;
        KzGui::GuiManagerImpl gui(harness.engine);
        KzWorld::Item pile;
        pile.mEmpty = false;
        pile.mCount = 250;
        gui.openGoldSplit(&pile);
        gui.notify(KeyboardInputAction::Accept);
        EXPECT_FALSE(gui.isPauseBlocked());
        // An empty amount closes the prompt without queuing any input, so no split of zero is
        // sent.
        EXPECT_TRUE(harness.input.getAndClearInputs().empty());
    }

    // With no options, update returns 1 and the active option stays 0, unlike the following test,
    // where choosing the first option returns 0.
    TEST(MouseAndClickMenuTest, enterOnAnEmptyOptionListChoosesNothing)
    {
        GuiTesting::GuiHarness harness;
        KzGui::MouseAndClickMenu menu;
        ImVec2 scroll{0, 0};
        // The tap is queued before the frame so that this frame's update sees the key.
        harness.tapKey(Input::Key::returnKey);
        int result = -1;
        harness.frame(
            [&]
            {
                // The menu's widgets need a current window, so update runs between Begin and End.
                ImGui::Begin("list");
                result = menu.update({}, scroll);
                ImGui::End();
            });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(menu.activeOption(), 0);
    }

    TEST(MouseAndClickMenuTest, enterChoosesTheActiveOption)
    {
        GuiTesting::GuiHarness harness;
        KzGui::MouseAndClickMenu menu;
        ImVec2 scroll{0, 0};
        const std::vector<std::vector<KzGui::MenuEntry>> options = {{{"one", KzGui::TextColor::white, true}},
                                                                    {{"two", KzGui::TextColor::blue, true}}};
        harness.tapKey(Input::Key::returnKey);
        int result = -1;
        harness.frame(
            [&]
            {
                ImGui::Begin("list");
                result = menu.update(options, scroll);
                ImGui::End();
            });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(menu.activeOption(), 0);
    }
}

namespace
{
    using Engine::KeyboardInputAction;
    using KzWorld::PlayerInput;

    // Registers the manager with the engine and runs one update so that the interface has a
    // current player before each test starts.
    class GameGuiTest : public testing::Test
    {
    protected:
        GameGuiTest()
        {
            harness.engine.gui = &gui;
            // The interface takes the current player from the world each update.
            harness.frame([this] { gui.update(true, false, KzWorld::HoverStatus{}); });
        }

        GuiTesting::GameHarness harness;
        // Members are built in declaration order, so harness must stay above gui, which takes
        // harness.engine in its constructor.
        KzGui::GuiManagerImpl gui{harness.engine};
    };

    // One binding scenario; an empty sent means no input may be queued at all.
    struct HotkeyCase
    {
        const char* name;
        bool menuShown;
        int32_t hoveredSpell;
        KeyboardInputAction key;
        std::optional<PlayerInput::ConfigureSpellHotkeyData> sent;
    };

    void PrintTo(const HotkeyCase& hotkeyCase, std::ostream* out)
    {
        *out << hotkeyCase.name;
    }

    class SpellHotkeyBindingTest : public GameGuiTest, public testing::WithParamInterface<HotkeyCase>
    {
    };

    TEST_P(SpellHotkeyBindingTest, aFunctionKeyOverAHoveredSpellInTheSelectionMenuBindsIt)
    {
        const HotkeyCase& param = GetParam();
        if (param.menuShown)
            gui.notify(KeyboardInputAction::ToggleSpellSelection);
        // The hovered spell is set after the menu is opened and before the function key is sent.
        gui.setHoveredSpell(param.hoveredSpell);
        gui.notify(param.key);

        std::vector<PlayerInput> expected;
        if (param.sent)
            expected.push_back(PlayerInput(*param.sent, harness.hero().getId()));
        EXPECT_EQ(harness.input.getAndClearInputs(), expected);
    }

    // F5 to F8 bind slots 0 to 3 with the hovered spell: F5 over spell 6 gives {0, 6}, F6 gives
    // {1, 6}, F8 over spell 3 gives {3, 3}. A hovered value of 0 and a hidden selection menu both
    // queue nothing.
    INSTANTIATE_TEST_SUITE_P(
        GuiManager, SpellHotkeyBindingTest,
        testing::Values(HotkeyCase{"f5BindsTheFirst", true, 6, KeyboardInputAction::SpellHotkeyF5, {{0, 6}}},
                        HotkeyCase{"f6BindsTheSecond", true, 6, KeyboardInputAction::SpellHotkeyF6, {{1, 6}}},
                        HotkeyCase{"f8BindsTheLast", true, 3, KeyboardInputAction::SpellHotkeyF8, {{3, 3}}},
                        HotkeyCase{"noSpellEverHoveredSendsNothing", true, 0, KeyboardInputAction::SpellHotkeyF6, {}},
                        HotkeyCase{"aHiddenMenuSendsNothing", false, 6, KeyboardInputAction::SpellHotkeyF6, {}}),
        [](const testing::TestParamInfo<HotkeyCase>& info) { return std::string(info.param.name); });

    // The pile's inventory cell (7, 2) and the typed digits '1' then '2' become one split input of
    // 12 from that cell. Accepting closes the prompt but leaves the inventory shown.
    TEST_F(GameGuiTest, acceptWithAnAmountTypedSplitsThatMuchOffThePileForTheHero)
    {
        gui.notify(KeyboardInputAction::ToggleInventory);
        KzWorld::Item pile;
        pile.mEmpty = false;
        pile.mCount = 250;
        pile.mInvX = 7;
        pile.mInvY = 2;
        gui.openGoldSplit(&pile);
        for (char digit : {'1', '2'})
            gui.keyPress(Input::Hotkey(digit, false, false, false));
        gui.notify(KeyboardInputAction::Accept);

        EXPECT_EQ(harness.input.getAndClearInputs(),
                  std::vector<PlayerInput>{
                      PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{7, 2, 12}, harness.hero().getId())});
        EXPECT_FALSE(gui.isPauseBlocked());
        EXPECT_TRUE(gui.isInventoryShown());
    }
}

namespace
{
    using Options = std::vector<std::vector<KzGui::MenuEntry>>;

    // Builds one option per count, each made of that many white "line" entries; for example {1, 2}
    // gives two options of one and two lines.
    Options optionList(const std::vector<int32_t>& linesPerOption)
    {
        Options options;
        for (int32_t lines : linesPerOption)
            options.push_back(std::vector<KzGui::MenuEntry>(size_t(lines), {"line", KzGui::TextColor::white, true}));
        return options;
    }

    /// An option list in a window whose inside is four lines high (15 pixels
    /// each with 4 of spacing), as a dialog box holds it.
    class OptionListTest : public testing::Test
    {
    protected:
        // Zero padding and a fixed window at (100, 100) make each line exactly 19 pixels from the
        // window top, so scroll offsets are whole multiples of 19. The style push and pop stay
        // paired within the one frame.
        void frame(const Options& options)
        {
            harness.frame(
                [&]
                {
                    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
                    ImGui::SetNextWindowPos(ImVec2(100, 100));
                    ImGui::SetNextWindowSize(ImVec2(300, 4 * 19));
                    ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
                    menu.update(options, scroll);
                    ImGui::End();
                    ImGui::PopStyleVar();
                });
        }

        GuiTesting::GuiHarness harness;
        KzGui::MouseAndClickMenu menu;
        ImVec2 scroll{0, 0};
    };

    // Held down from option 0, the active option steps at update 1, then at 32, then every fourth
    // update at 36 and 40, so four steps end on option 4.
    TEST_F(OptionListTest, holdingDownStepsAtOnceThenAfterHalfASecondThenEveryFourthUpdate)
    {
        const Options options = optionList(std::vector<int32_t>(12, 1));
        frame(options);
        harness.keyDown(Input::Key::down);
        std::vector<int32_t> stepsAt;
        int32_t active = menu.activeOption();
        for (int32_t update = 1; update <= 40; update++)
        {
            // Each update counts as a step only when the active option differs from the one
            // recorded after the previous update.
            frame(options);
            if (menu.activeOption() != active)
                stepsAt.push_back(update);
            active = menu.activeOption();
        }
        EXPECT_EQ(stepsAt, (std::vector<int32_t>{1, 32, 36, 40}));

        // Released and pressed again: a step at once.
        harness.keyUp(Input::Key::down);
        // A frame with the key up is needed so the next press counts as new and steps at once,
        // from 4 to 5.
        frame(options);
        EXPECT_EQ(menu.activeOption(), 4);
        harness.keyDown(Input::Key::down);
        frame(options);
        EXPECT_EQ(menu.activeOption(), 5);

        // Both arrows together cancel.
        harness.keyUp(Input::Key::down);
        frame(options);
        harness.keyDown(Input::Key::down);
        harness.keyDown(Input::Key::up);
        frame(options);
        // Down and up held in the same frame cancel, so option 5 stays active.
        EXPECT_EQ(menu.activeOption(), 5);
    }

    TEST_F(OptionListTest, steppingScrollsJustEnoughToShowEveryLineOfTheActiveOption)
    {
        // The third option has two lines; eleven lines in all.
        const Options options = optionList({1, 1, 2, 1, 1, 1, 1, 1, 1, 1});
        struct Step
        {
            Input::Key key;
            int32_t active;
            float scrollY;
        };
        const std::vector<Step> steps = {
            {Input::Key::down, 1, 0}, {Input::Key::down, 2, 0}, {Input::Key::down, 3, 19}, {Input::Key::down, 4, 38},
            {Input::Key::up, 3, 38},  {Input::Key::up, 2, 38},  {Input::Key::up, 1, 19},   {Input::Key::up, 0, 0},
            {Input::Key::up, 9, 133}, {Input::Key::down, 0, 0},
        };
        frame(options);
        for (const Step& step : steps)
        {
            // A key-down frame followed by a key-up frame makes each entry a single step, without
            // any repeat.
            harness.keyDown(step.key);
            frame(options);
            harness.keyUp(step.key);
            frame(options);
            EXPECT_EQ(menu.activeOption(), step.active);
            EXPECT_EQ(scroll.y, step.scrollY) << "at option " << step.active;
        }
    }

    TEST_F(OptionListTest, aListThatShrinksUnderTheActiveOptionMakesItsLastOptionActive)
    {
        frame(optionList(std::vector<int32_t>(8, 1)));
        for (int i = 0; i < 5; i++)
        {
            harness.keyDown(Input::Key::down);
            frame(optionList(std::vector<int32_t>(8, 1)));
            harness.keyUp(Input::Key::down);
            frame(optionList(std::vector<int32_t>(8, 1)));
        }
        ASSERT_EQ(menu.activeOption(), 5);
        // Shrinking from eight options to three while option 5 is active moves the active option
        // to the last one, index 2.
        frame(optionList({1, 1, 1}));
        EXPECT_EQ(menu.activeOption(), 2);
    }
}
