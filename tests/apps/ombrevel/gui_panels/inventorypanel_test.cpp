/*
 * These tests drive the inventory panel through PanelTest's harness, in panel-relative
 * coordinates. The fixture opens the panel, draws one frame and drops any pending inputs. Each
 * test then clicks or hovers, draws a frame where needed, and checks the slot-click inputs that
 * were queued, the images drawn with their effects, or the hover text. The grid starts at (17,
 * 222) in cells of 29 pixels, and the belt at (205, 21) on the control panel.
 */
#include <tests/apps/ombrevel/gui_panels/panelworld.h>

#include <apps/ombrevel/gui/panelwidgets.h>
#include <apps/ombrevel/kzworld/item.h>
#include <tests/fixtures/syntheticitems.h>

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace
{
    using namespace PanelTesting;
    using KzWorld::EquipTargetType;
    using Render::ImageEffect;

    using Fixtures::SyntheticItems::helm;
    using Fixtures::SyntheticItems::shortBow;
    using Fixtures::SyntheticItems::shortSword;

    class InventoryPanelTest : public PanelTest
    {
    protected:
        // The frame lays the panel out so that later clicks land on it. takeInputs empties the
        // queue, so each test starts with no inputs.
        InventoryPanelTest()
        {
            gui.togglePanel(KzGui::PanelType::inventory);
            frame();
            takeInputs();
        }

        /// The item images of the last frame, by effect.
        std::vector<GuiTesting::DrawnImage> itemImages() { return harness.imagesOf(KzGui::cursorPath); }
    };

    // Each slot is clicked one pixel inside its top-left corner and one pixel inside its
    // bottom-right corner. A target even a pixel smaller than the table gives would fail one of
    // the two.
    TEST_F(InventoryPanelTest, EachEquipmentSlotAddsItsOwnTarget)
    {
        const struct
        {
            EquipTargetType type;
            float x, y, w, h;
        } slots[] = {
            {EquipTargetType::head, 133, 3, 56, 56},        {EquipTargetType::amulet, 205, 32, 28, 28},
            {EquipTargetType::body, 133, 75, 58, 87},       {EquipTargetType::leftHand, 18, 75, 56, 84},
            {EquipTargetType::rightHand, 249, 75, 56, 84},  {EquipTargetType::leftRing, 47, 178, 28, 28},
            {EquipTargetType::rightRing, 248, 178, 28, 28},
        };
        for (const auto& slot : slots)
        {
            for (auto [dx, dy] : {std::pair{1.0f, 1.0f}, {slot.w - 1, slot.h - 1}})
            {
                clickInventory(slot.x + dx, slot.y + dy);
                EXPECT_EQ(takeInputs(), std::vector{slotClick(slot.type, 0, 0)})
                    << "slot " << int32_t(slot.type) << " at +" << dx << ", +" << dy;
            }
        }
    }

    // With empty hands, the point (17 + 87 + 5, 222 + 29 + 2) falls in column 3, row 1.
    TEST_F(InventoryPanelTest, GridClicksNameTheCellUnderTheHeldItem)
    {
        emptyHandsAndGrid();
        clickInventory(17 + 29 * 3 + 5, 222 + 29 + 2);
        EXPECT_EQ(takeInputs(), std::vector{slotClick(EquipTargetType::inventory, 3, 1)});

        // A bow is 2 x 3 cells: the click is taken at its top-left cell.
        hero().mInventory.setCursorHeld(items.generateBaseItem(KzWorld::ItemId(shortBow)));
        ASSERT_EQ(hero().mInventory.getCursorHeld().getInvSize(), (std::pair<int32_t, int32_t>{2, 3}));
        // The point is 20 pixels into column 4 and 10 into row 2, yet the 2 x 3 bow is placed with
        // its top-left cell at (4, 1).
        clickInventory(17 + 29 * 4 + 20, 222 + 29 * 2 + 10);
        EXPECT_EQ(takeInputs(), std::vector{slotClick(EquipTargetType::inventory, 4, 1)});

        // Near the left or top edge that cell is off the grid: nothing is sent.
        clickInventory(17 + 3, 222 + 29 * 2 + 10);
        clickInventory(17 + 29 * 4 + 20, 222 + 3);
        // Both clicks above are checked together: neither sent anything.
        EXPECT_TRUE(takeInputs().empty());
    }

    // The eight belt columns lie 29 pixels apart from x 205, and each is clicked 14 pixels into
    // its cell.
    TEST_F(InventoryPanelTest, BeltClicksNameTheirColumn)
    {
        for (int32_t column = 0; column < 8; column++)
        {
            clickControlPanel(205 + 29.0f * float(column) + 14, 21 + 14);
            EXPECT_EQ(takeInputs(), std::vector{slotClick(EquipTargetType::belt, column, 0)}) << column;
        }
    }

    // Gold is given in grid cell (2, 1), and the split prompt is opened on that pile.
    TEST_F(InventoryPanelTest, TheGoldPromptStopsGridAndBeltClicksButNotSlotClicks)
    {
        emptyHandsAndGrid();
        give(0, {EquipTargetType::inventory, 2, 1}, 1);
        const KzWorld::Item& pile = hero().mInventory.getItemAt({EquipTargetType::inventory, 2, 1});
        // getItemAt returns a const reference, while openGoldSplit takes a non-const pointer.
        gui.openGoldSplit(const_cast<KzWorld::Item*>(&pile));
        frame();
        // The gold drop image drawn once shows that the prompt is open before the clicks.
        EXPECT_EQ(harness.imagesOf("ctrlpan/golddrop.cel").size(), 1u);

        // These clicks hit grid cell (5, 0) and belt column 0, and the prompt swallows both.
        clickInventory(17 + 29 * 5 + 5, 222 + 5);
        clickControlPanel(205 + 5, 21 + 5);
        EXPECT_TRUE(takeInputs().empty());
        clickInventory(133 + 5, 3 + 5);
        EXPECT_EQ(takeInputs(), std::vector{slotClick(EquipTargetType::head, 0, 0)});
    }

    // A count of 1 gives "piece" and 250 gives "pieces". The number itself appears only in the
    // first line.
    TEST(GoldSplitPromptTest, OnlyTheFirstLineNamesTheCountAndTheSecondAgreesWithIt)
    {
        using Lines = std::array<std::string, 3>;
        EXPECT_EQ(KzGui::PanelWidgets::goldSplitLines(1),
                  (Lines{"You have 1 gold", "piece.  How many do", "you want to remove?"}));
        EXPECT_EQ(KzGui::PanelWidgets::goldSplitLines(250),
                  (Lines{"You have 250 gold", "pieces.  How many do", "you want to remove?"}));
    }

    TEST_F(InventoryPanelTest, HoveringAnEquippedItemOutlinesAndDescribesItUnlessSomethingIsHeld)
    {
        give(helm, {EquipTargetType::head, 0, 0});
        // This is the centre of the 56 x 56 head slot.
        harness.moveMouse(int32_t(inventoryX + 133 + 28), int32_t(sidePanelY + 3 + 28));
        frame();
        const std::string description = hero().mInventory.getItemAt({EquipTargetType::head, 0, 0}).getFullDescription();
        EXPECT_EQ(gui.hoverText(), description);
        auto highlighted = [this]
        {
            int32_t count = 0;
            for (const auto& drawn : itemImages())
                count += drawn.id.effect == uint8_t(ImageEffect::Highlight);
            return count;
        };
        EXPECT_EQ(highlighted(), 1);

        // Once an item is held, hovering gives neither text nor outline.
        hero().mInventory.setCursorHeld(items.generateBaseItem(KzWorld::ItemId(shortSword)));
        frame();
        EXPECT_EQ(gui.hoverText(), "");
        EXPECT_EQ(highlighted(), 0);
    }

    TEST_F(InventoryPanelTest, ATwoHandedWeaponShowsCheckeredInTheRightHandWithoutADescription)
    {
        emptyHandsAndGrid();
        hero().mInventory.setCursorHeld(items.generateBaseItem(KzWorld::ItemId(shortBow)));
        // The bow is placed in the left hand. Because it is two-handed, the right hand shows as
        // occupied too, which is asserted.
        hero().mInventory.slotClicked({EquipTargetType::leftHand, 0, 0});
        ASSERT_FALSE(hero().mInventory.getItemAt({EquipTargetType::rightHand, 0, 0}).isEmpty());
        harness.moveMouse(int32_t(inventoryX + 249 + 28), int32_t(sidePanelY + 75 + 42));
        frame();
        EXPECT_EQ(gui.hoverText(), "");
        // Only the images above the grid's top edge (panel y 222) are kept, that is, the equipment
        // slots. They come in drawing order: the left hand plain, then the right hand checkered.
        std::vector<uint8_t> effects;
        for (const auto& drawn : itemImages())
            if (drawn.y1 < sidePanelY + 222)
                effects.push_back(drawn.id.effect);
        EXPECT_EQ(effects, (std::vector<uint8_t>{uint8_t(ImageEffect::None), uint8_t(ImageEffect::Checkerboard)}));
    }
}
