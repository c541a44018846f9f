/*
 * Tests the smith's and witch's buy and sell dialogs, driving the whole game headless through
 * DialogFixture. Each test sets the smith's stock, the hero's gold and bags, opens a shop by its
 * option number in the NPC's dialog, and then reads what the top dialog offers or which message
 * popup it raises. Buying and selling change nothing in the world here: a confirmed transaction
 * only records a PlayerInput in the harness, and sentInputs() drains that record. A parameterized
 * table checks whether a sale is allowed when the main inventory is full, depending on where the
 * sold item lies.
 */
#include <tests/apps/ombrevel/gui_dialogs/dialogtest.h>

#include <apps/ombrevel/gui/shopdialogs.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/storedata.h>

namespace DialogTest
{
    namespace
    {
        using KzGui::MenuEntry;
        using KzGui::TextColor;
        using KzWorld::EquipTarget;
        using KzWorld::EquipTargetType;
        using KzWorld::Item;
        using KzWorld::ItemType;

        // Indexes in the smith's dialog, where the options run introduction, talk, buy basic, buy
        // premium, sell, repair, quit.
        constexpr int32_t buyOption = 2;
        constexpr int32_t sellOption = 4;

        class ShopDialogsTest : public DialogFixture
        {
        protected:
            /// The smith's stock becomes exactly these items, with store ids from 50.
            void stock(const std::vector<Item>& offered)
            {
                // Replaces the world's basic stock in place; with ids from 50, the second offered
                // item has store id 51, which the buy test expects in BuyItemData.
                std::vector<KzWorld::StoreItem>& list = world->getStoreData().griswoldBasicItems;
                list.clear();
                for (size_t i = 0; i < offered.size(); i++)
                    list.push_back({offered[i], uint32_t(50 + i)});
            }

            void openShop(int32_t option)
            {
                talkTo("NPCsmith");
                choose(option);
            }

            /// The message of the message popup on top; "" when something else is.
            std::string message()
            {
                // The cast fails for every other dialog type, so a dialog that is not a message
                // gives "".
                if (!dynamic_cast<KzGui::MessagePopup*>(&top()))
                    return "";
                return topData().header.at(0).text;
            }

            // The inputs are cleared as they are read, so each call returns only what was sent
            // since the previous call.
            std::vector<KzWorld::PlayerInput> sentInputs() { return harness.input.getAndClearInputs(); }

            Item smallItem() const
            {
                // A one-cell misc item, small enough to fit any free cell and cheap enough for the
                // sale table.
                return findItem([](const Item& item)
                                { return item.getInvSize() == std::pair(1, 1) && item.getType() == ItemType::misc; });
            }
        };

        TEST_F(ShopDialogsTest, theBuyListShowsTheGoldOfTheMainInventoryAndEndsWithQuit)
        {
            stock({smallItem()});
            setGold(300);
            openShop(buyOption);
            ASSERT_NE(dynamic_cast<KzGui::ShopBuyDialog*>(&top()), nullptr);
            CharacterDialoguePopup::DialogData data = topData();
            // The header shows the gold counted in the main inventory after a fixed run of spaces:
            // setGold(300) yields "Your gold : 300".
            EXPECT_EQ(data.header, (std::vector<MenuEntry>{{"I have these items for sale :           Your gold : 300",
                                                            TextColor::golden, false}}));
            ASSERT_EQ(data.options.size(), 2u);
            EXPECT_EQ(data.options[0], smallItem().descriptionForMerchants());
            EXPECT_EQ(data.options[1], (std::vector<MenuEntry>{{"Quit", TextColor::white, true}}));

            // Option 1 is Quit; it closes the buy list and leaves the smith's own dialog below it,
            // hence one dialog.
            choose(1);
            EXPECT_EQ(dialogs().size(), 1u);
        }

        TEST_F(ShopDialogsTest, anItemTooStrongForTheHeroIsRedAndCanStillBeBought)
        {
            const int32_t strength = hero().mStats.getCalculatedStats().strength;
            const Item heavy = findItem([&](const Item& item) { return item.getRequiredStrength() > strength; });
            stock({heavy});
            emptyBags();
            // Exactly the price in gold, so only the strength requirement could stand in the way
            // of the purchase.
            setGold(heavy.getPrice());
            openShop(buyOption);
            const CharacterDialoguePopup::DialogData data = topData();
            for (const MenuEntry& line : data.options[0])
                EXPECT_EQ(line.color, TextColor::red) << line.text;

            choose(0);
            ASSERT_NE(dynamic_cast<KzGui::ConfirmTransactionPopup*>(&top()), nullptr);
            // The confirmation shows the item as the merchant describes it, uncoloured.
            EXPECT_EQ(topData().options[0][0].color, heavy.descriptionForMerchants()[0].color);
        }

        TEST_F(ShopDialogsTest, buyingIsRefusedForLackOfMainInventoryGoldOrRoom)
        {
            const Item potion = smallItem();
            stock({potion});
            const int32_t price = potion.getPrice();

            // Gold on the cursor does not pay.
            emptyBags();
            // One gold short in the main inventory, with 1000 more on the cursor, must still be
            // refused.
            setGold(price - 1);
            Item pile = world->getItemFactory().generateBaseItem(KzWorld::ItemId::gold);
            pile.mCount = 1000;
            hero().mInventory.setCursorHeld(pile);
            openShop(buyOption);
            choose(0);
            EXPECT_EQ(message(), "You do not have enough gold");
            // Enter on the message popup closes it and the buy list is on top again.
            choose(0);
            EXPECT_NE(dynamic_cast<KzGui::ShopBuyDialog*>(&top()), nullptr);

            // Now the gold is exactly enough, but every free cell is taken, so the refusal is for
            // room; neither refusal sends any input.
            setGold(price);
            fillMainInventory();
            choose(0);
            EXPECT_EQ(message(), "You do not have enough room in inventory");
            EXPECT_TRUE(sentInputs().empty());
        }

        TEST_F(ShopDialogsTest, yesOrdersTheChosenItemAndNoOrdersNothing)
        {
            // Two identical items, so only the store id in the order shows that option 1, the
            // second item with id 51, was chosen.
            stock({smallItem(), smallItem()});
            emptyBags();
            setGold(5000);
            const int32_t smith = npc("NPCsmith").getId();
            openShop(buyOption);
            choose(1);
            ASSERT_NE(dynamic_cast<KzGui::ConfirmTransactionPopup*>(&top()), nullptr);

            CharacterDialoguePopup::DialogData data = topData();
            // The confirmation keeps the shop's header and offers four options: the item's
            // unselectable lines, the question, Yes and No.
            EXPECT_EQ(data.header.at(0).text.rfind("I have these items for sale :", 0), 0u);
            ASSERT_EQ(data.options.size(), 4u);
            for (const MenuEntry& line : data.options[0])
                EXPECT_FALSE(line.selectable);
            EXPECT_EQ(data.options[1],
                      (std::vector<MenuEntry>{{"", TextColor::white, false},
                                              {"Are you sure you want to buy this item?", TextColor::white, false},
                                              {"", TextColor::white, false}}));
            EXPECT_EQ(data.options[2], (std::vector<MenuEntry>{{"Yes", TextColor::white, true}}));
            EXPECT_EQ(data.options[3], (std::vector<MenuEntry>{{"No", TextColor::white, true}}));

            // Enter on the item's own lines chooses them, and nothing happens.
            press(Input::Key::returnKey);
            EXPECT_NE(dynamic_cast<KzGui::ConfirmTransactionPopup*>(&top()), nullptr);

            // No returns to the buy list and orders nothing.
            choose(3);
            EXPECT_NE(dynamic_cast<KzGui::ShopBuyDialog*>(&top()), nullptr);
            EXPECT_TRUE(sentInputs().empty());

            // Back on the second item, Yes sends exactly one BuyItem for the hero with store id 51
            // and the smith's actor id, and the buy list stays on top.
            choose(1);
            choose(2);
            EXPECT_NE(dynamic_cast<KzGui::ShopBuyDialog*>(&top()), nullptr);
            std::vector<KzWorld::PlayerInput> sent = sentInputs();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].mActorId, hero().getId());
            ASSERT_EQ(sent[0].mType, KzWorld::PlayerInput::Type::BuyItem);
            EXPECT_EQ(sent[0].mData.dataBuyItem, (KzWorld::PlayerInput::BuyItemData{51, smith}));
        }

        TEST_F(ShopDialogsTest, theSellListOffersEachTakenItemOnceAndNeverGold)
        {
            emptyBags();
            setGold(100);
            const Item armour =
                findItem([](const Item& item) { return item.getInvSize() == std::pair(2, 3) && item.getClass() == 2; });
            KzWorld::CharacterInventory& bags = hero().mInventory;
            ASSERT_TRUE(bags.forcePlaceItem(armour, {EquipTargetType::inventory, 4, 1}));
            openShop(sellOption);
            ASSERT_NE(dynamic_cast<KzGui::ShopSellDialog*>(&top()), nullptr);
            CharacterDialoguePopup::DialogData data = topData();
            EXPECT_EQ(data.header.at(0).text, "Which item is for sale?            Your gold : 100");
            ASSERT_EQ(data.options.size(), 2u);
            EXPECT_EQ(data.options[0], armour.descriptionForMerchants());

            bags.remove({EquipTargetType::inventory, 4, 1});
            // Data is read anew after the item is removed with the dialog still open, so the list
            // follows the bags: only Quit remains and the header changes.
            data = topData();
            EXPECT_EQ(data.header.at(0).text, "You have nothing I want.            Your gold : 100");
            EXPECT_EQ(texts(data), (std::vector<std::vector<std::string>>{{"Quit"}}));
        }

        // name becomes the test's suffix, place is where the potion lies, and sold says whether
        // the sale may go ahead.
        struct SaleCase
        {
            const char* name;
            EquipTargetType place;
            bool sold;
        };

        class SaleRoomTable : public ShopDialogsTest, public testing::WithParamInterface<SaleCase>
        {
        };

        // A full main inventory: the sold item's own cell makes room for its
        // price, but a belt item frees nothing there.
        TEST_P(SaleRoomTable, aSaleWithAFullMainInventoryNeedsTheRoomTheItemLeaves)
        {
            emptyBags();
            setGold(0);
            const Item potion = smallItem();
            ASSERT_LT(potion.getPrice(), 5000);
            // The potion goes into the first cell of the chosen place before the rest of the main
            // inventory is filled.
            const EquipTarget target{GetParam().place, 0, 0};
            ASSERT_TRUE(hero().mInventory.forcePlaceItem(potion, target));
            fillMainInventory();

            talkTo("NPCwitch");
            // The witch's sell option, after introduction, talk and buy.
            choose(3);
            // The belt comes last in the list, before "Quit".
            const auto offered = int32_t(topData().options.size());
            // A belt item comes second to last, just before Quit; the main-inventory potion comes
            // first.
            choose(GetParam().place == EquipTargetType::belt ? offered - 2 : 0);
            if (!GetParam().sold)
            {
                EXPECT_EQ(message(), "You do not have enough room in inventory");
                return;
            }
            ASSERT_NE(dynamic_cast<KzGui::ConfirmTransactionPopup*>(&top()), nullptr);
            EXPECT_EQ(topData().options[1][1].text, "Are you sure you want to sell this item?");
            choose(2);
            std::vector<KzWorld::PlayerInput> sent = sentInputs();
            ASSERT_EQ(sent.size(), 1u);
            ASSERT_EQ(sent[0].mType, KzWorld::PlayerInput::Type::SellItem);
            // The sale names the cell the item lay in and the witch's actor id.
            EXPECT_EQ(sent[0].mData.dataSellItem,
                      (KzWorld::PlayerInput::SellItemData{target, npc("NPCwitch").getId()}));
        }

        INSTANTIATE_TEST_SUITE_P(Places, SaleRoomTable,
                                 testing::Values(SaleCase{"mainInventory", EquipTargetType::inventory, true},
                                                 SaleCase{"belt", EquipTargetType::belt, false}),
                                 [](const testing::TestParamInfo<SaleCase>& info) { return info.param.name; });
    }
}
