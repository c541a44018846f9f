#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/mouseandclickmenu.h>
#include <apps/ombrevel/kzworld/item.h>
#include <tests/apps/ombrevel/guitest/guitest.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{
    using Engine::KeyboardInputAction;
    using KzGui::PanelType;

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

    struct ToggleCase
    {
        const char* name;
        std::vector<KeyboardInputAction> actions;
        PanelType left;
        PanelType right;
    };
    void PrintTo(const ToggleCase& toggleCase, std::ostream* out)
    {
        *out << toggleCase.name;
    }

    class PanelToggleTest : public testing::TestWithParam<ToggleCase>
    {
    };

    TEST_P(PanelToggleTest, toggleKeysFillAndEmptyTheSlotOfTheirSide)
    {
        GuiTesting::GuiHarness harness;
        harness.engine.inGame = true;
        KzGui::GuiManagerImpl gui(harness.engine);
        for (KeyboardInputAction action : GetParam().actions)
            gui.notify(action);
        EXPECT_EQ(gui.getPanelAtLocation(KzGui::PanelPlacement::left), GetParam().left);
        EXPECT_EQ(gui.getPanelAtLocation(KzGui::PanelPlacement::right), GetParam().right);
    }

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

    TEST(GoldSplitTest, digitsBuildTheAmountUpToThePileAndTheSpellbookButtonClosesThePromptWhileItsKeyIsDropped)
    {
        GuiTesting::GuiHarness harness;
        harness.engine.inGame = true;
        KzGui::GuiManagerImpl gui(harness.engine);
        gui.notify(KeyboardInputAction::ToggleInventory);
        KzWorld::Item pile;
        pile.mEmpty = false;
        pile.mCount = 250;
        gui.openGoldSplit(&pile);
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
        EXPECT_TRUE(harness.input.getAndClearInputs().empty());
    }

    TEST(MouseAndClickMenuTest, enterOnAnEmptyOptionListChoosesNothing)
    {
        GuiTesting::GuiHarness harness;
        KzGui::MouseAndClickMenu menu;
        ImVec2 scroll{0, 0};
        harness.tapKey(Input::Key::returnKey);
        int result = -1;
        harness.frame(
            [&]
            {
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
