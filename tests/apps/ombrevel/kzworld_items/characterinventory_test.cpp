/*
 * Exercises CharacterInventory through a fixture that records every equip-change callback as a
 * Change. The tests then drive the inventory with cursor holds, slot clicks, automatic, forced and
 * gold placement, and a save/load round trip. Items come from make() over the shared item tables,
 * and results are read back through getItemAt. Most tests clear the recorded changes after setup,
 * so only the action under test is compared. Each expected vector pins down both the places
 * reported and their order.
 */
#include <apps/ombrevel/kzworld/characterinventory.h>

#include <tests/apps/ombrevel/kzworld_items/itemtables.h>

namespace
{
    using namespace ItemTest;
    using KzWorld::CharacterInventory;
    using KzWorld::EquipTarget;
    using KzWorld::Item;
    using Place = KzWorld::EquipTargetType;

    // One equip-changed callback, reduced to comparable values so that whole sequences can be
    // checked with a single EXPECT_EQ on a vector.
    struct Change
    {
        Place place;
        ItemId removed; // gold also stands for an empty item here; see `empty`
        // Needed beside removed because an empty item and a gold item carry the same base id; only
        // this flag tells them apart.
        bool removedEmpty;
        ItemId added;
        bool addedEmpty;

        bool operator==(const Change&) const = default;
    };

    class Inventory : public ItemTablesTest
    {
    protected:
        Inventory()
        {
            // Registered in the constructor so that even the setup calls of a test are recorded;
            // tests that want only their own action call changes.clear() first.
            inventory.setEquipChangedCallback(
                [this](Place place, const Item& removed, const Item& added) {
                    changes.push_back({place, removed.mBaseId, removed.isEmpty(), added.mBaseId, added.isEmpty()});
                });
        }

        // Every place except the main inventory is a single cell, so x and y default to 0 for
        // them.
        const Item& at(Place place, int32_t x = 0, int32_t y = 0) const
        {
            return inventory.getItemAt(EquipTarget{place, x, y});
        }
        ItemId idAt(Place place, int32_t x = 0, int32_t y = 0) const
        {
            // An empty item's base id equals gold's, so -1 is returned for empty cells to keep an
            // empty slot from reading as gold.
            return at(place, x, y).isEmpty() ? ItemId(-1) : at(place, x, y).mBaseId;
        }
        void put(ItemId id, Place place, int32_t x = 0, int32_t y = 0)
        {
            // ASSERT_TRUE inside a helper ends only this helper on failure; the calling test keeps
            // running, so later expectations may also fail.
            ASSERT_TRUE(inventory.getInvMutable(place).placeItem(make(id), x, y).succeeded());
        }
        void click(Place place, int32_t x = 0, int32_t y = 0) { inventory.slotClicked(EquipTarget{place, x, y}); }
        // Builds a single gold item carrying any count, for stacks that placeGold would split
        // differently.
        Item goldOf(int32_t count) const
        {
            Item pile = make(gold);
            pile.mCount = count;
            return pile;
        }
        /// Fills every empty cell of the main inventory with rocks.
        void fillMainInventory()
        {
            // Walks the 10 by 4 grid; out-of-range targets such as x = 10 are refused elsewhere in
            // these tests. Occupied cells are skipped because put asserts that every placement
            // succeeds.
            for (int32_t y = 0; y < 4; y++)
            {
                for (int32_t x = 0; x < 10; x++)
                {
                    if (at(Place::inventory, x, y).isEmpty())
                        put(rock, Place::inventory, x, y);
                }
            }
        }

        // Same value that idAt returns for an empty cell.
        static constexpr ItemId none = ItemId(-1);

        CharacterInventory inventory;
        std::vector<Change> changes;
    };

    // Two-handed items.

    TEST_F(Inventory, aTwoHandedItemCannotReplaceAWeaponAndAShield)
    {
        put(sword, Place::leftHand);
        put(buckler, Place::rightHand);
        inventory.setCursorHeld(make(bow));
        // Cleared after setup so that the final check sees only the clicks.
        changes.clear();

        // Clicking either hand must be refused, and nothing may change or be reported.
        for (Place hand : {Place::leftHand, Place::rightHand})
        {
            click(hand);
            EXPECT_EQ(idAt(Place::leftHand), sword);
            EXPECT_EQ(idAt(Place::rightHand), buckler);
            EXPECT_EQ(idAt(Place::cursor), bow);
        }
        EXPECT_TRUE(changes.empty());
    }

    TEST_F(Inventory, aTwoHandedItemTakesBothHandsAndHandsBackTheShield)
    {
        put(buckler, Place::rightHand);
        inventory.setCursorHeld(make(bow));
        changes.clear();

        // With the shield on the right and the left hand free, the bow is taken. The recorded
        // order is: shield removed, bow added to each hand, bow taken off the cursor, then the
        // shield put on the cursor.
        click(Place::leftHand);
        EXPECT_EQ(idAt(Place::leftHand), bow);
        EXPECT_EQ(idAt(Place::rightHand), bow);
        EXPECT_EQ(idAt(Place::cursor), buckler);
        // Both hand cells hold the bow with mIsReal set, not just one of them.
        EXPECT_TRUE(at(Place::leftHand).mIsReal);
        EXPECT_TRUE(at(Place::rightHand).mIsReal);
        EXPECT_EQ(changes, (std::vector<Change>{{Place::rightHand, buckler, false, gold, true},
                                                {Place::leftHand, gold, true, bow, false},
                                                {Place::rightHand, gold, true, bow, false},
                                                {Place::cursor, bow, false, gold, true},
                                                {Place::cursor, gold, true, buckler, false}}));
    }

    TEST_F(Inventory, aWornTwoHandedItemComesOffBothHandsAsOne)
    {
        for (Place hand : {Place::leftHand, Place::rightHand})
        {
            // Automatic placement puts the great axe on the right hand; the assertion guards that
            // before each click.
            ASSERT_TRUE(inventory.autoPlaceItem(make(greatAxe)));
            ASSERT_EQ(idAt(Place::rightHand), greatAxe);
            click(hand);
            EXPECT_EQ(idAt(Place::leftHand), none);
            EXPECT_EQ(idAt(Place::rightHand), none);
            EXPECT_EQ(idAt(Place::cursor), greatAxe);
            // The cursor is emptied so that the next iteration's automatic placement starts from
            // the same state.
            inventory.setCursorHeld(Item());
        }
    }

    TEST_F(Inventory, aOneHandedWeaponReplacesAWornTwoHandedItem)
    {
        ASSERT_TRUE(inventory.autoPlaceItem(make(greatAxe)));
        inventory.setCursorHeld(make(sword));
        // The sword takes the left hand, the great axe leaves both hands and goes onto the cursor.
        click(Place::leftHand);
        EXPECT_EQ(idAt(Place::leftHand), sword);
        EXPECT_EQ(idAt(Place::rightHand), none);
        EXPECT_EQ(idAt(Place::cursor), greatAxe);
    }

    TEST_F(Inventory, aTwoHandedItemSwapsWithAWornTwoHandedItem)
    {
        ASSERT_TRUE(inventory.autoPlaceItem(make(greatAxe)));
        inventory.setCursorHeld(make(bow));
        // Clicking the right hand with a two-handed item on the cursor exchanges it for the worn
        // one, which fills both hands.
        click(Place::rightHand);
        EXPECT_EQ(idAt(Place::leftHand), bow);
        EXPECT_EQ(idAt(Place::rightHand), bow);
        EXPECT_EQ(idAt(Place::cursor), greatAxe);
    }

    // Which item goes where.

    TEST_F(Inventory, eachPlaceTakesOnlyItsKindOfItem)
    {
        struct Case
        {
            ItemId item;
            Place place;
            bool accepted;
        };
        // Each case gets a fresh inventory so that an earlier acceptance cannot occupy a slot.
        // Acceptance is judged by whether the cursor ends up empty.
        for (Case c :
             {Case{ring, Place::amulet, false}, Case{ring, Place::leftRing, true}, Case{ring, Place::rightRing, true},
              Case{amulet, Place::amulet, true}, Case{helm, Place::head, true}, Case{helm, Place::body, false},
              Case{plate, Place::body, true}, Case{sword, Place::leftHand, true}, Case{sword, Place::rightHand, false},
              Case{buckler, Place::rightHand, true}, Case{buckler, Place::leftHand, false},
              Case{potion, Place::belt, true}, Case{rock, Place::belt, false}, Case{gold, Place::belt, false},
              Case{plate, Place::inventory, true}, Case{ring, Place::cursor, false}})
        {
            CharacterInventory fresh;
            // A no-op callback is installed on the fresh inventory, just as the fixture installs
            // its recording one.
            fresh.setEquipChangedCallback([](Place, const Item&, const Item&) {});
            fresh.setCursorHeld(make(c.item));
            fresh.slotClicked(EquipTarget{c.place, 0, 0});
            bool moved = fresh.getCursorHeld().isEmpty();
            EXPECT_EQ(moved, c.accepted) << int(c.item) << " onto " << int(c.place);
            // For the cursor case the item stays on the cursor itself, so no target cell is
            // checked.
            if (c.place != Place::cursor)
            {
                EXPECT_EQ(fresh.getItemAt(EquipTarget{c.place, 0, 0}).isEmpty(), !c.accepted);
            }
        }
    }

    TEST_F(Inventory, puttingAnItemDownReportsThePlaceThenTheCursorTwice)
    {
        inventory.setCursorHeld(make(ring));
        changes.clear();
        click(Place::leftRing);
        // Three reports come from one placement. The ring arrives at leftRing, it leaves the
        // cursor, and then the cursor reports a change from empty to empty.
        EXPECT_EQ(changes, (std::vector<Change>{{Place::leftRing, gold, true, ring, false},
                                                {Place::cursor, ring, false, gold, true},
                                                {Place::cursor, gold, true, gold, true}}));
    }

    TEST_F(Inventory, pickingUpAndExchangingInTheMainInventory)
    {
        // The bow is 2 by 3, so with its corner at (2,0) it covers x 2 to 3 and y 0 to 2. Clicking
        // (3,2) therefore picks up the whole bow.
        put(bow, Place::inventory, 2, 0);
        click(Place::inventory, 3, 2);
        EXPECT_EQ(idAt(Place::cursor), bow);
        EXPECT_TRUE(at(Place::inventory, 2, 0).isEmpty());

        put(potion, Place::inventory, 5, 1);
        // With the bow on the cursor, the potion is exchanged. The bow is placed with its corner
        // at the clicked cell (5,1), so its footprint reaches (6,3).
        click(Place::inventory, 5, 1);
        EXPECT_EQ(idAt(Place::cursor), potion);
        EXPECT_TRUE(at(Place::inventory, 5, 1).mIsReal);
        EXPECT_EQ(idAt(Place::inventory, 6, 3), bow);
    }

    TEST_F(Inventory, targetsOutsideTheInventoryAreIgnored)
    {
        put(potion, Place::inventory, 0, 0);
        inventory.setCursorHeld(make(ring));
        changes.clear();
        // The targets are column 10 of a ten-column grid, a second belt row, x = 1 on a
        // single-cell place, a place value past the enum, and a negative column.
        for (EquipTarget target :
             {EquipTarget{Place::inventory, 10, 0}, EquipTarget{Place::belt, 0, 1}, EquipTarget{Place::head, 1, 0},
              EquipTarget{Place(10), 0, 0}, EquipTarget{Place::inventory, -1, 0}})
        {
            click(target.type, target.posX, target.posY);
            // Each kind of access must refuse the target: click, remove, lookup and forced
            // placement.
            EXPECT_TRUE(inventory.remove(target).isEmpty());
            EXPECT_TRUE(inventory.getItemAt(target).isEmpty());
            EXPECT_FALSE(inventory.forcePlaceItem(make(potion), target));
        }
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(idAt(Place::cursor), ring);
    }

    // Automatic and forced placement.

    TEST_F(Inventory, automaticPlacementEquipsWeaponsAndFillsTheBelt)
    {
        // Two potions fill belt cells 0 and 1, and the sword takes the left hand. The dagger, the
        // buckler and the ring then go to the main inventory, not to the free right hand or the
        // ring slots.
        ASSERT_TRUE(inventory.autoPlaceItem(make(potion)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(potion)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(sword)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(dagger)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(buckler)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(ring)));

        EXPECT_EQ(idAt(Place::belt, 0), potion);
        EXPECT_EQ(idAt(Place::belt, 1), potion);
        EXPECT_EQ(idAt(Place::leftHand), sword);
        EXPECT_EQ(idAt(Place::rightHand), none);
        EXPECT_EQ(idAt(Place::inventory, 9, 2), dagger);
        EXPECT_EQ(idAt(Place::inventory, 8, 0), buckler);
        EXPECT_EQ(idAt(Place::inventory, 0, 3), ring);
        EXPECT_EQ(idAt(Place::leftRing), none);
    }

    TEST_F(Inventory, aTwoHandedItemIsEquippedOnlyWhenBothHandsAreFree)
    {
        put(buckler, Place::rightHand);
        // The buckler holds the right hand, so the bow goes to inventory cell (0,0) rather than
        // being equipped.
        ASSERT_TRUE(inventory.autoPlaceItem(make(bow)));
        EXPECT_EQ(idAt(Place::leftHand), none);
        EXPECT_EQ(idAt(Place::inventory, 0, 0), bow);
    }

    TEST_F(Inventory, forcedPlacementDropsWhatIsInTheWay)
    {
        put(buckler, Place::rightHand);
        Item newShield = make(buckler);
        // The distinct unique id shows that the new buckler, not the old one, ends in the hand; by
        // base id alone the two look identical.
        newShield.mUniqueId = 3;
        changes.clear();
        EXPECT_TRUE(inventory.forcePlaceItem(newShield, EquipTarget{Place::rightHand, 0, 0}));
        EXPECT_EQ(at(Place::rightHand).mUniqueId, 3u);
        EXPECT_EQ(changes, (std::vector<Change>{{Place::rightHand, buckler, false, gold, true},
                                                {Place::rightHand, gold, true, buckler, false}}));

        put(potion, Place::inventory, 0, 0);
        put(potion, Place::inventory, 1, 2);
        // The 2 by 3 bow at (0,0) covers both potions at (0,0) and (1,2); they are removed without
        // landing on the cursor.
        EXPECT_TRUE(inventory.forcePlaceItem(make(bow), EquipTarget{Place::inventory, 0, 0}));
        EXPECT_EQ(idAt(Place::inventory, 1, 2), bow);
        EXPECT_EQ(idAt(Place::cursor), none);
    }

    // Gold.

    TEST_F(Inventory, goldGoesIntoStacksOf5000DownTheFirstColumn)
    {
        // 12000 is split as 5000 + 5000 + 2000 into (0,0), (0,1) and (0,2), leaving (0,3) free.
        // The return value is the amount that could not be placed.
        EXPECT_EQ(inventory.placeGold(12000, factory), 0);
        EXPECT_EQ(at(Place::inventory, 0, 0).mCount, 5000);
        EXPECT_EQ(at(Place::inventory, 0, 1).mCount, 5000);
        EXPECT_EQ(at(Place::inventory, 0, 2).mCount, 2000);
        EXPECT_TRUE(at(Place::inventory, 0, 3).isEmpty());
        EXPECT_EQ(inventory.getTotalGold(), 12000);
        // Placing zero gold returns zero leftover.
        EXPECT_EQ(inventory.placeGold(0, factory), 0);
    }

    TEST_F(Inventory, goldFillsAStackBeforeStartingAnother)
    {
        put(potion, Place::inventory, 0, 0);
        ASSERT_TRUE(inventory.getInvMutable(Place::inventory).placeItem(goldOf(4900), 4, 2).succeeded());
        // 100 of the 300 tops up the 4900 stack at (4,2) to 5000. The remaining 200 goes to (0,1),
        // because (0,0) holds the potion.
        EXPECT_EQ(inventory.placeGold(300, factory), 0);
        EXPECT_EQ(at(Place::inventory, 4, 2).mCount, 5000);
        EXPECT_EQ(at(Place::inventory, 0, 1).mCount, 200);
        EXPECT_EQ(inventory.getTotalGold(), 5200);
    }

    TEST_F(Inventory, goldThatDoesNotFitIsReturned)
    {
        fillMainInventory();
        // With every cell taken, the whole 100 comes back as leftover.
        EXPECT_EQ(inventory.placeGold(100, factory), 100);
    }

    TEST_F(Inventory, takingGoldOutEmptiesStacksInCellOrder)
    {
        auto& main = inventory.getInvMutable(Place::inventory);
        ASSERT_TRUE(main.placeItem(goldOf(5000), 0, 0).succeeded());
        ASSERT_TRUE(main.placeItem(goldOf(2000), 1, 0).succeeded());
        // 6000 is taken as 5000 from (0,0), which empties it, and 1000 from (1,0), which drops
        // from 2000 to 1000.
        inventory.takeOutGold(6000);
        EXPECT_TRUE(at(Place::inventory, 0, 0).isEmpty());
        EXPECT_EQ(at(Place::inventory, 1, 0).mCount, 1000);
        EXPECT_EQ(inventory.getTotalGold(), 1000);
    }

    TEST_F(Inventory, takingMoreGoldThanThereIsIsFatal)
    {
        ASSERT_EQ(inventory.placeGold(10, factory), 0);
        // Asking for 11 with only 10 held aborts with the message "Not enough gold".
        EXPECT_DEATH(inventory.takeOutGold(11), "Not enough gold");
    }

    TEST_F(Inventory, splittingGoldMovesAtMostTheStackOntoTheCursor)
    {
        auto& main = inventory.getInvMutable(Place::inventory);
        ASSERT_TRUE(main.placeItem(goldOf(500), 3, 1).succeeded());
        // Splitting 200 from a 500 stack leaves 300 in the cell. Gold on the cursor is not part of
        // getTotalGold.
        inventory.splitGoldIntoCursor(3, 1, 200, factory);
        EXPECT_EQ(at(Place::cursor).mCount, 200);
        EXPECT_EQ(at(Place::inventory, 3, 1).mCount, 300);
        EXPECT_EQ(inventory.getTotalGold(), 300) << "gold on the cursor does not count";

        inventory.setCursorHeld(Item());
        // Asking for 700 when only 300 remain moves all 300 and empties the cell.
        inventory.splitGoldIntoCursor(3, 1, 700, factory);
        EXPECT_EQ(at(Place::cursor).mCount, 300);
        EXPECT_TRUE(at(Place::inventory, 3, 1).isEmpty());
    }

    TEST_F(Inventory, splittingDoesNothingWhileTheCursorHoldsAnItem)
    {
        ASSERT_TRUE(inventory.getInvMutable(Place::inventory).placeItem(goldOf(500), 3, 1).succeeded());
        inventory.setCursorHeld(make(ring));
        changes.clear();
        inventory.splitGoldIntoCursor(3, 1, 100, factory);
        EXPECT_EQ(idAt(Place::cursor), ring);
        EXPECT_EQ(at(Place::inventory, 3, 1).mCount, 500);
        EXPECT_TRUE(changes.empty());
    }

    TEST_F(Inventory, splittingAnythingButAGoldStackDoesNothing)
    {
        put(potion, Place::inventory, 2, 2);
        ASSERT_TRUE(inventory.getInvMutable(Place::inventory).placeItem(goldOf(500), 3, 1).succeeded());
        changes.clear();
        // None of these splits may act: a potion cell, an empty cell, a zero quantity, a negative
        // quantity, and column 10, which is outside the grid.
        for (auto [x, y, quantity] : {std::tuple{2, 2, 10}, {0, 0, 10}, {3, 1, 0}, {3, 1, -5}, {10, 1, 10}})
            inventory.splitGoldIntoCursor(x, y, quantity, factory);
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(idAt(Place::cursor), none);
    }

    // Bonuses and queries.

    TEST_F(Inventory, weaponsInTheHandsAddTheirDamage)
    {
        put(sword, Place::leftHand);
        put(buckler, Place::rightHand);
        KzWorld::ItemStats stats;
        // Sword plus buckler gives a melee bonus of 2 to 6, which is the sword's own damage; the
        // buckler adds nothing to it.
        inventory.calculateItemBonuses(stats);
        EXPECT_EQ(stats.meleeDamageBonusRange, Vec2<int32_t>(2, 6));
        EXPECT_EQ(stats.rangedDamageBonusRange, Vec2<int32_t>(0, 0));
        EXPECT_TRUE(inventory.isShieldEquipped());
        EXPECT_FALSE(inventory.isRangedWeaponEquipped());

        KzWorld::ItemsInHands hands = inventory.getItemsInHands();
        ASSERT_TRUE(hands.meleeWeapon && hands.shield);
        EXPECT_EQ(hands.meleeWeapon->hand, Place::leftHand);
        EXPECT_EQ(hands.shield->hand, Place::rightHand);
        EXPECT_EQ(hands.shield->item, &at(Place::rightHand));
        EXPECT_FALSE(hands.rangedWeapon);
    }

    TEST_F(Inventory, aTwoHandedWeaponCountsTwice)
    {
        ASSERT_TRUE(inventory.autoPlaceItem(make(bow)));
        KzWorld::ItemStats stats;
        stats.rangedDamageBonusRange = Vec2<int32_t>(1, 1);
        inventory.calculateItemBonuses(stats);
        // The bow's damage is 1 to 6 and is added once per hand. Starting from (1,1), that gives
        // (1+1+1, 1+6+6) = (3,13).
        EXPECT_EQ(stats.rangedDamageBonusRange, Vec2<int32_t>(3, 13));
        EXPECT_TRUE(inventory.isRangedWeaponEquipped());
        EXPECT_EQ(inventory.getItemsInHands().rangedWeapon->hand, Place::rightHand);
    }

    // Saving.

    TEST_F(Inventory, savingAndLoadingKeepsAllTenPlaces)
    {
        ASSERT_EQ(inventory.placeGold(7000, factory), 0);
        ASSERT_TRUE(inventory.autoPlaceItem(make(potion)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(greatAxe)));
        ASSERT_TRUE(inventory.autoPlaceItem(make(plate)));
        put(helm, Place::head);
        put(plate, Place::body);
        put(ring, Place::leftRing);
        put(ring, Place::rightRing);
        put(amulet, Place::amulet);
        inventory.setCursorHeld(make(staff));
        // Gold, belt, hands, the main grid, every worn slot and the cursor are all filled before
        // saving.
        std::string saved = saveText([&](auto& saver) { inventory.save(saver); });

        CharacterInventory loaded;
        loadText(saved, [&](auto& loader) { loaded.load(loader); });
        // Saving the loaded copy must give exactly the same text, so any field that load drops
        // shows up here.
        EXPECT_EQ(saveText([&](auto& saver) { loaded.save(saver); }), saved);
        EXPECT_EQ(loaded.getCursorHeld().mBaseId, staff);
        EXPECT_EQ(loaded.getTotalGold(), 7000);
        EXPECT_EQ(loaded.getItemAt(EquipTarget{Place::rightHand, 0, 0}).mBaseId, greatAxe);
    }
}
