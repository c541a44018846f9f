/*
 * Checks the in-game panels (inventory, belt, spell book, spell-selection menu, character sheet,
 * control-panel buttons and life globe) by driving clicks and mouse moves through the PanelTest
 * harness. Each test then inspects three things: the inputs the GUI queued, the images the frame
 * drew, or the fields and text it produced. PanelsTest draws one frame and drains the input queue
 * on construction, so every test starts from a drawn frame with nothing pending. ThreeStatesTest
 * replays one table of hit targets under a running game, a paused game and an open dialog. It
 * shows which clicks take effect in every state and which only while the game runs.
 */
#include <tests/apps/ombrevel/gui_panels/panelworld.h>

#include <apps/ombrevel/gui/panelcharacter.h>
#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/playerclass.h>
#include <tests/fixtures/syntheticitems.h>
#include <tests/fixtures/syntheticpanels.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using namespace PanelTesting;
    using KzGui::PanelType;
    using KzWorld::EquipTargetType;
    using KzWorld::SpellId;
    namespace Synthetic = Fixtures::SyntheticPanels;

    // Tints the book gives its icons, in the header's RGBA order with alpha in the high byte: full
    // white for a spell that can be chosen, dark grey for one that cannot.
    constexpr uint32_t opaqueWhite = 0xFFFFFFFF;
    constexpr uint32_t dimmedGrey = 0xFF404040;
    using Fixtures::SyntheticItems::healingPotion;
    using Fixtures::SyntheticItems::shortBow;
    using Fixtures::SyntheticItems::shortSword;

    // Window positions in the harness's 1280 x 960 window with the synthetic sprites.
    constexpr float spellBookX = inventoryX;
    // The menu's three 40-pixel rows sit directly above the 144-pixel control panel, so menuY is
    // the top of the upper row: 960 - 120 - 144 = 696.
    constexpr float menuX = 320;
    constexpr float menuY = 960 - 3 * 40 - 144;

    /// The centre of spell-selection entry i (icons of 40 x 40, columns from x = 100).
    std::pair<float, float> menuEntry(int32_t i)
    {
        // Entries run right to left, 11 to a row, starting from the bottom row. Entry 1 gives x =
        // 320 + 100 + 40 * 9 + 20 = 800 and y = 696 + 80 + 20 = 796. Entry 27 lands in the top
        // row, fifth column from the right.
        return {menuX + 100 + 40.0f * float(10 - i % 11) + 20, menuY + 40.0f * float(2 - i / 11) + 20};
    }

    // Only the constructor adds state here. The frame lets the GUI lay out its windows before any
    // click, and draining the inputs keeps the frame's own output out of the test's comparisons.
    class PanelsTest : public PanelTest
    {
    protected:
        PanelsTest()
        {
            frame();
            takeInputs();
        }

        bool menuShown() const { return gui.isSpellSelectionMenuShown(); }
        // The keyboard action toggles the menu, so it is sent only when the menu is hidden.
        // Sending it again would close the menu.
        void showMenu()
        {
            if (!menuShown())
                gui.notify(Engine::KeyboardInputAction::ToggleSpellSelection);
            ASSERT_TRUE(menuShown());
        }
        // Clicks 18 pixels into the row's icon, whose corner is at (spellBookX + 10, sidePanelY +
        // 19 + 43 * row). Row 1 gives (988, 321).
        void clickBookRow(int32_t row) { click(spellBookX + 10 + 18, sidePanelY + 22 + 43.0f * float(row) - 3 + 18); }
        // Tabs are 76 pixels wide from x = 8. Tab 2 gives x = 960 + 8 + 152 + 38 = 1158, the same
        // point the tab test clicks by hand.
        void clickBookTab(int32_t tab) { click(spellBookX + 8 + 76.0f * float(tab) + 38, sidePanelY + 320 + 14); }
        // The centre of the 40 x 40 current-spell icon, which the menu test later finds drawn at
        // controlPanelX + 565.
        void clickCurrentSpell() { clickControlPanel(565 + 20, 80 + 20); }
    };

    // The hit-target lambdas and the member pointer passed to sends reach these members through a
    // ThreeStatesTest reference. Protected access does not allow that from the generated test
    // class, so the using-declarations make them public.
    class ThreeStatesTest : public PanelsTest
    {
    public:
        using PanelsTest::behaviour;
        using PanelsTest::click;
        using PanelsTest::clickBookRow;
        using PanelsTest::clickBookTab;
        using PanelsTest::clickControlPanel;
        using PanelsTest::clickCurrentSpell;
        using PanelsTest::clickInventory;
        using PanelsTest::gui;
        using PanelsTest::menuShown;
        using PanelsTest::showMenu;
        using PanelsTest::slotClick;
        using PanelsTest::spellChoice;
        using PanelsTest::takeInputs;
    };

    /// One kind of hit target: what makes it ready, the click, and whether the click acted.
    struct HitTarget
    {
        // Printed with the state on a failed expectation to tell the targets apart.
        const char* name;
        /// Clicks the world validates are seen under a pause or a dialog too.
        bool seenWhenInactive;
        // Runs while the game is still running, so panels and the menu can be opened even for
        // states that would refuse to open them.
        std::function<void(ThreeStatesTest&)> prepare;
        std::function<void(ThreeStatesTest&)> act;
        // Reports whether the click took effect. Input-sending targets match the drained queue
        // against exactly one expected input, so extra or missing inputs also fail.
        std::function<bool(ThreeStatesTest&)> acted;
    };

    // The loop runs every target under each of the three states, reset to the same GUI each time.
    // The expected outcome is true for targets marked seenWhenInactive and otherwise only in a
    // running game.
    TEST_F(ThreeStatesTest, SlotGridBeltAndMenuClicksCountAlwaysWhileButtonsActOnlyInARunningGame)
    {
        // Turns a PanelsTest input builder and its arguments into an acted check that drains the
        // queue and compares it with that single input.
        auto sends = [](KzWorld::PlayerInput (ThreeStatesTest::*make)(EquipTargetType, int32_t, int32_t) const,
                        EquipTargetType type, int32_t x, int32_t y)
        { return [=](ThreeStatesTest& t) { return t.takeInputs() == std::vector{(t.*make)(type, x, y)}; }; };
        auto openInventory = [](ThreeStatesTest& t) { t.gui.togglePanel(PanelType::inventory); };
        auto openBook = [](ThreeStatesTest& t) { t.gui.togglePanel(PanelType::spells); };
        // Offsets are window-local to the inventory or control panel. The belt target clicks cell
        // 2 at 205 + 29 * 2, and a 29-pixel cell pitch matches the expected slot position 2.
        const HitTarget targets[] = {
            {"an equipment slot", true, openInventory, [](ThreeStatesTest& t) { t.clickInventory(133 + 5, 3 + 5); },
             sends(&ThreeStatesTest::slotClick, EquipTargetType::head, 0, 0)},
            {"the grid", true, openInventory, [](ThreeStatesTest& t) { t.clickInventory(17 + 5, 222 + 5); },
             sends(&ThreeStatesTest::slotClick, EquipTargetType::inventory, 0, 0)},
            {"the belt", true, [](ThreeStatesTest&) {},
             [](ThreeStatesTest& t) { t.clickControlPanel(205 + 29 * 2 + 5, 21 + 5); },
             sends(&ThreeStatesTest::slotClick, EquipTargetType::belt, 2, 0)},
            {"a spell-selection entry", true, [](ThreeStatesTest& t) { t.showMenu(); },
             [](ThreeStatesTest& t)
             {
                 // Entry 1 is the point (800, 796). Choosing it must both send spell 1 and close
                 // the menu.
                 auto [x, y] = menuEntry(1);
                 t.click(x, y);
             },
             [](ThreeStatesTest& t) { return t.takeInputs() == std::vector{t.spellChoice(1)} && !t.menuShown(); }},
            {"the inventory button", false, [](ThreeStatesTest&) {},
             [](ThreeStatesTest& t) { t.clickControlPanel(560 + 30, 25 + 9); },
             [](ThreeStatesTest& t) { return t.gui.isInventoryShown(); }},
            {"an enabled spell of the book", false, openBook, [](ThreeStatesTest& t) { t.clickBookRow(1); },
             [](ThreeStatesTest& t) { return t.takeInputs() == std::vector{t.spellChoice(1)}; }},
            {"a tab of the book", false, openBook, [](ThreeStatesTest& t) { t.clickBookTab(2); },
             [](ThreeStatesTest& t) { return t.gui.spellbookPage() == 2; }},
            {"the current-spell icon", false, [](ThreeStatesTest&) {},
             [](ThreeStatesTest& t) { t.clickCurrentSpell(); }, [](ThreeStatesTest& t) { return t.menuShown(); }},
        };

        // The outer loop over states lets a failure in one state still report all targets of the
        // others.
        for (GameState state : {GameState::running, GameState::paused, GameState::dialogOpen})
        {
            for (const HitTarget& target : targets)
            {
                // A previous iteration may have left a pause or a dialog. prepare must run in a
                // running game, so the state is reset before the panels are closed.
                setState(GameState::running);
                gui.closeAllPanels();
                // The tab target expects page 2 afterwards, so every iteration starts from page 0
                // to make that result come from this click.
                gui.spellbookPage() = 0;
                target.prepare(*this);
                setState(state);
                // Draws the new state before the click, and the drain discards anything prepare
                // queued, such as nothing for the menu toggle.
                frame();
                takeInputs();
                target.act(*this);
                // Targets marked seenWhenInactive must act in all three states. The others must
                // act only when state is running.
                const bool expected = target.seenWhenInactive || state == GameState::running;
                EXPECT_EQ(target.acted(*this), expected) << target.name << " in state " << int32_t(state);
                // Leftover inputs from a click that acted without being checked would otherwise
                // reach the next target's comparison.
                takeInputs();
            }
        }
        // Leaves the fixture in a running game without the idle dialog for its teardown.
        setState(GameState::running);
    }

    // The potion's description must appear as hover text and a highlighted cursor image must be
    // drawn while running or under a dialog. Neither may appear while paused.
    TEST_F(PanelsTest, HoveringABeltItemHighlightsAndDescribesItExceptWhilePaused)
    {
        give(healingPotion, {EquipTargetType::belt, 0, 0});
        // Taken from the placed item itself, so the expected text follows whatever the item
        // factory generated.
        const std::string description = hero().mInventory.getItemAt({EquipTargetType::belt, 0, 0}).getFullDescription();
        for (GameState state : {GameState::running, GameState::paused, GameState::dialogOpen})
        {
            setState(state);
            // Points 10 pixels into belt cell 0, which starts 205 pixels into the control panel.
            harness.moveMouse(int32_t(controlPanelX + 205 + 10), int32_t(controlPanelY + 21 + 10));
            frame();
            const bool expected = state != GameState::paused;
            EXPECT_EQ(gui.hoverText(), expected ? description : "") << int32_t(state);
            bool outlined = false;
            // Any one highlighted cursor image is enough, so extra plain cursor images do not
            // affect the result.
            for (const auto& drawn : harness.imagesOf(KzGui::cursorPath))
                outlined |= drawn.id.effect == uint8_t(Render::ImageEffect::Highlight);
            EXPECT_EQ(outlined, expected) << int32_t(state);
        }
        setState(GameState::running);
    }

    struct ExpectedField
    {
        float x, y, width;
        KzGui::TextColor color;
    };

    // For a rogue with a bow and a warrior with a sword, checks the full ordered list of fields
    // the open character panel draws. The damage field uses ranged figures only when a ranged
    // weapon is equipped.
    TEST_F(PanelsTest, TheCharacterPanelShowsEveryFieldWithRangedDamageForABowAndMeleeDamageForASword)
    {
        std::vector<KzGui::CharacterField> recorded;
        // The recorder collects every field the panel draws during a frame. It is reset to an
        // empty function once both heroes are done.
        KzGui::setCharacterFieldRecorder([&](const KzGui::CharacterField& field) { recorded.push_back(field); });
        gui.togglePanel(PanelType::character);

        const struct
        {
            KzWorld::PlayerClass playerClass;
            int32_t weapon;
            bool ranged;
        } heroes[] = {{KzWorld::PlayerClass::rogue, shortBow, true},
                      {KzWorld::PlayerClass::warrior, shortSword, false}};
        for (const auto& h : heroes)
        {
            // newHero places each hero on the next tile, and the recorder only sees the hero the
            // panel shows, which is checked through the expected class name.
            KzWorld::Player& player = newHero(h.playerClass);
            emptyHandsAndGrid();
            // Equips through the cursor and a left-hand slot click, so the weapon goes in by the
            // inventory's normal path rather than a forced placement.
            player.mInventory.setCursorHeld(items.generateBaseItem(KzWorld::ItemId(h.weapon)));
            player.mInventory.slotClicked({EquipTargetType::leftHand, 0, 0});
            // A failed check here would make the damage expectation below test the wrong formula,
            // so the test stops instead.
            ASSERT_EQ(player.mInventory.isRangedWeaponEquipped(), h.ranged);
            // Item 0 with a count of 321 goes into the grid. The field at (216, 135) must show
            // that count.
            give(0, {EquipTargetType::inventory, 3, 2}, 321);
            player.mStats.mExperience = 1234;
            // Recalculation after setting experience makes the derived stats below match what the
            // frame reads.
            player.mStats.recalculateStats();
            // One below the maximum so the current-life field must switch to red while the maximum
            // stays white.
            player.mStats.mHp.current = player.mStats.mHp.max - 1;

            // Clearing before the frame keeps only this hero's fields for the comparison.
            recorded.clear();
            frame();
            const KzWorld::LiveActorStats& now = player.mStats.getCalculatedStats();
            const KzWorld::BaseStats& base = player.mStats.mBaseStats;
            // The shown range is minimum plus bonus to maximum plus bonus of whichever kind the
            // hero wields. For example, 2 to 5 with a bonus of 1 must read "3-6".
            const int32_t low =
                h.ranged ? now.rangedDamageMin + now.rangedDamageBonus : now.meleeDamageMin + now.meleeDamageBonus;
            const int32_t high =
                h.ranged ? now.rangedDamageMax + now.rangedDamageBonus : now.meleeDamageMax + now.meleeDamageBonus;
            auto text = [](int64_t value) { return std::to_string(value); };
            using KzGui::TextColor;
            // The vectors are compared in order, so the panel must draw the fields in exactly this
            // sequence. Index 11 is the next-level field at y = 87.
            const std::vector<KzGui::CharacterField> expected = {
                {168, 21, 131, KzWorld::playerClassToString(h.playerClass), TextColor::white},
                {95, 144, 31, text(base.strength), TextColor::white},
                {142, 144, 31, text(now.strength), TextColor::white},
                {95, 172, 31, text(base.magic), TextColor::white},
                {142, 172, 31, text(now.magic), TextColor::white},
                {95, 200, 31, text(base.dexterity), TextColor::white},
                {142, 200, 31, text(now.dexterity), TextColor::white},
                {95, 228, 31, text(base.vitality), TextColor::white},
                {142, 228, 31, text(now.vitality), TextColor::white},
                {73, 59, 31, "1", TextColor::white},
                {216, 59, 84, "1234", TextColor::white},
                {216, 87, 84, text(player.mStats.mExperienceTable.at(0)), TextColor::white},
                {216, 135, 84, "321", TextColor::white},
                {95, 293, 31, text(player.mStats.mHp.max), TextColor::white},
                {143, 293, 31, text(player.mStats.mHp.max - 1), TextColor::red},
                {95, 321, 31, text(player.mStats.mMana.max), TextColor::white},
                {143, 321, 31, text(player.mStats.mMana.current), TextColor::white},
                {257, 172, 43, text(now.armorClass), TextColor::white},
                {257, 200, 43, text(now.meleeToHit) + "%", TextColor::white},
                {257, 228, 43, text(low) + "-" + text(high), TextColor::white},
            };
            EXPECT_EQ(recorded, expected) << KzWorld::playerClassToString(h.playerClass);
        }
        // The bow's range shows, not the sword's reach: the two differ here.
        KzGui::setCharacterFieldRecorder({});
    }

    // A level one past the table's length leaves no next-level entry to show, so field 11 must
    // read "--" in its usual place.
    TEST_F(PanelsTest, TheNextLevelFieldShowsDashesPastTheExperienceTable)
    {
        hero().mStats.mLevel = int32_t(hero().mStats.mExperienceTable.size()) + 1;
        const std::vector<KzGui::CharacterField> fields = KzGui::characterFields(hero());
        // Guards the index used below, so a short list fails cleanly instead of reading out of
        // range.
        ASSERT_GT(fields.size(), 11u);
        EXPECT_EQ(fields[11].text, "--");
        EXPECT_EQ(fields[11].y, 87);
    }

    // The warrior's book must draw seven icon rows with the class skill first and dimmed. Across
    // all four pages, only the rows holding spells 1, 6 and 11 may send a spell choice.
    TEST_F(PanelsTest, TheSpellBookListsTheClassSkillFirstAndOnlyEnabledSpellsReact)
    {
        gui.togglePanel(PanelType::spells);
        frame();
        // Reads each icon together with its tint, which the plain image list does not carry.
        std::vector<TintedImage> icons = tintedImagesOf(harness, "data/spelli2.cel");
        ASSERT_EQ(icons.size(), 7u);
        // Row 0: the warrior's skill (26, frame 25), dimmed; row 1: spell 1 (frame 0), enabled.
        EXPECT_EQ(icons[0].image.id.frame, 25u);
        EXPECT_EQ(icons[0].colour, dimmedGrey);
        EXPECT_EQ(icons[0].image.x1, spellBookX + 10);
        EXPECT_EQ(icons[0].image.y1, sidePanelY + 19);
        EXPECT_EQ(icons[1].image.id.frame, 0u);
        EXPECT_EQ(icons[1].colour, opaqueWhite);

        // Only rows holding spells 1, 6 and 11 send anything: page 0 row 1,
        // page 1 row 1, page 2 row 1.
        const std::vector<std::pair<int32_t, int32_t>> enabled = {{0, 1}, {1, 1}, {2, 1}};
        const int32_t spells[] = {1, 6, 11};
        // Sets the page directly and clicks all 28 rows. Every row not listed must send nothing at
        // all.
        for (int32_t page = 0; page < 4; page++)
        {
            gui.spellbookPage() = page;
            for (int32_t row = 0; row < 7; row++)
            {
                clickBookRow(row);
                const auto at = std::find(enabled.begin(), enabled.end(), std::pair{page, row});
                std::vector<KzWorld::PlayerInput> expected;
                if (at != enabled.end())
                    expected.push_back(spellChoice(spells[at - enabled.begin()]));
                EXPECT_EQ(takeInputs(), expected) << "page " << page << " row " << row;
            }
        }
    }

    // A tab click must change the page within the same frame and draw that tab's frame. Closing
    // and reopening the book must keep the page.
    TEST_F(PanelsTest, ATabSwitchesThePageAtOnceAndTheBookReopensOnIt)
    {
        gui.togglePanel(PanelType::spells);
        frame();
        // The same point clickBookTab(2) computes, followed by a single frame so the drawn tab
        // comes from the click's own frame.
        harness.click(int32_t(spellBookX + 8 + 152 + 38), int32_t(sidePanelY + 320 + 14));
        frame();
        EXPECT_EQ(gui.spellbookPage(), 2);
        std::vector<GuiTesting::DrawnImage> tabs = harness.imagesOf("data/spellbkb.cel");
        ASSERT_FALSE(tabs.empty());
        EXPECT_EQ(tabs.back().id.frame, 2u);
        // Tab 2 starts 8 + 76 * 2 = 160 pixels into the book.
        EXPECT_EQ(tabs.back().x1, spellBookX + 160);
        frame();

        // Two toggles close and reopen the book. The page must survive because nothing resets it
        // on closing.
        gui.togglePanel(PanelType::spells);
        frame();
        gui.togglePanel(PanelType::spells);
        frame();
        EXPECT_EQ(gui.spellbookPage(), 2);
        // Page 2's second row holds spell 11, whose icon is frame 12.
        EXPECT_EQ(harness.imagesOf("data/spelli2.cel").at(1).id.frame, 12u);
    }

    // Clicking the current-spell icon opens a 28-entry menu laid out right to left and bottom up.
    // Choosing an entry sends that spell, closes the menu, and the applied input changes the
    // panel's icon.
    TEST_F(PanelsTest, TheSpellMenuOpensFromTheIconAndAChosenSpellClosesItAndShowsInThePanel)
    {
        clickCurrentSpell();
        ASSERT_TRUE(menuShown());
        std::vector<GuiTesting::DrawnImage> entries = harness.imagesOf("ctrlpan/spelicon.cel");
        // The 28 entries without the markers over them, then the panel's own icon.
        std::erase_if(entries, [](const GuiTesting::DrawnImage& drawn) { return drawn.y1 >= controlPanelY; });
        ASSERT_EQ(entries.size(), 28u);
        // The corners pin the layout: entries 0, 11 and 22 are the rightmost of the bottom, middle
        // and top rows, and entry 27 is five columns further left.
        const std::pair<int32_t, std::pair<float, float>> corners[] = {
            {0, {menuX + 500, menuY + 80}},
            {11, {menuX + 500, menuY + 40}},
            {22, {menuX + 500, menuY}},
            {27, {menuX + 300, menuY}},
        };
        for (auto [i, corner] : corners)
        {
            EXPECT_EQ(entries[size_t(i)].x1, corner.first) << i;
            EXPECT_EQ(entries[size_t(i)].y1, corner.second) << i;
        }

        // Spell 6 is entry 8.
        auto [x, y] = menuEntry(8);
        // Entry 8 is the point (520, 796).
        click(x, y);
        EXPECT_FALSE(menuShown());
        std::vector<KzWorld::PlayerInput> sent = takeInputs();
        EXPECT_EQ(sent, std::vector{spellChoice(6)});
        // The GUI only queues the choice. Updating the world with it changes the active spell the
        // next frame draws.
        world->update(false, sent);
        frame();
        std::vector<GuiTesting::DrawnImage> icon = harness.imagesOf("ctrlpan/spelicon.cel");
        ASSERT_EQ(icon.size(), 1u);
        EXPECT_EQ(icon[0].id.frame, 5u);
        EXPECT_EQ(icon[0].x1, controlPanelX + 565);
    }

    // An active spell and a hotkey that the spell table lacks must draw the unknown icon and the
    // hotkey marker. Only one message may be written over two frames, and clicking still opens the
    // menu.
    TEST_F(PanelsTest, AnUnknownActiveSpellIsDrawnAsNoSpellNamedOnceAndCanStillBeReplaced)
    {
        behaviour().mActiveSpell = SpellId(99);
        behaviour().mSpellHotkey[2] = SpellId(99);
        testing::internal::CaptureStderr();
        // Two frames draw the spell twice, so the single expected line shows the name is reported
        // once, not once per draw.
        frame();
        frame();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "Spell 99 is not in the spell table; drawn as unknown\n");
        std::vector<GuiTesting::DrawnImage> icon = harness.imagesOf("ctrlpan/spelicon.cel");
        ASSERT_EQ(icon.size(), 2u);
        EXPECT_EQ(icon[0].id.frame, 26u);
        EXPECT_EQ(icon[1].id.frame, 49u); // hotkey 2's marker

        clickCurrentSpell();
        EXPECT_TRUE(menuShown());
    }

    // Each button, at y = 92 and y = 118, must print its own line on standard output while opening
    // no panel and sending no input.
    TEST_F(PanelsTest, TheMapAndMenuButtonsOnlyWriteTheirLine)
    {
        const std::pair<float, const char*> buttons[] = {{92, "pressed MAP\n"}, {118, "pressed MENU\n"}};
        for (auto [y, line] : buttons)
        {
            testing::internal::CaptureStdout();
            clickControlPanel(10 + 30, y + 5);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
            EXPECT_FALSE(gui.anyPanelIsOpen());
            EXPECT_TRUE(takeInputs().empty());
        }
    }

    // Pressing without releasing must draw the button's pressed frame at its corner. The press
    // already opens its panel, and after the release the pressed image is gone.
    TEST_F(PanelsTest, APanelButtonShowsItsPressedFrameOnlyWhileHeld)
    {
        harness.moveMouse(int32_t(controlPanelX + 10 + 30), int32_t(controlPanelY + 25 + 9));
        // The raw mouse event holds the button down across the frame, which click cannot do
        // because it releases within the same call.
        harness.bridge->handleGuiMouseEvent(int32_t(controlPanelX + 40), int32_t(controlPanelY + 34),
                                            Input::Key::mouseLeft, true, false);
        frame();
        std::vector<GuiTesting::DrawnImage> pressed = harness.imagesOf("ctrlpan/panel8bu.cel");
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_EQ(pressed[0].id.frame, 0u);
        EXPECT_EQ(pressed[0].x1, controlPanelX + 10);
        EXPECT_TRUE(gui.anyPanelIsOpen());
        harness.bridge->handleGuiMouseEvent(int32_t(controlPanelX + 40), int32_t(controlPanelY + 34),
                                            Input::Key::mouseLeft, false, false);
        frame();
        EXPECT_TRUE(harness.imagesOf("ctrlpan/panel8bu.cel").empty());
    }

    // With vitality 20 the maximum life is 60. At 40 the globe is two thirds full, so the life
    // square's top must sit a third of the globe's height below the panel top, with its bottom at
    // the full height.
    TEST_F(PanelsTest, TheLifeGlobeFillsFromTheBottomToTheLifeLevel)
    {
        hero().mStats.mBaseStats.vitality = 20;
        hero().mStats.recalculateStats();
        ASSERT_EQ(hero().mStats.mHp.max, 60);
        hero().mStats.mHp.current = 40;
        frame();
        // The panel's five parts, then its life and mana squares.
        std::vector<GuiTesting::DrawnImage> panel = harness.imagesOf("ctrlpan/panel8.cel");
        // The five panel parts come first, so index 5 is the life square and index 6 the mana
        // square.
        ASSERT_EQ(panel.size(), 7u);
        const GuiTesting::DrawnImage& life = panel[5];
        EXPECT_EQ(life.x1, controlPanelX + 96);
        EXPECT_EQ(life.x2, controlPanelX + 96 + Synthetic::globeWidth);
        EXPECT_EQ(life.y1, controlPanelY + Synthetic::globeHeight / 3);
        EXPECT_EQ(life.y2, controlPanelY + Synthetic::globeHeight);
    }
}
