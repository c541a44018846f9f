/*
 * Tests BasicInventory, a grid of Item cells in which an item covering several cells is copied
 * into each of them with its corner coordinates, and only the copy at the corner is marked
 * mIsReal. Most tests use the fixture's 10 x 4 grid, whose change callback logs each change as a
 * pair of removed and added base ids. They cover the automatic placement order for each footprint,
 * placement at a given corner, removal through any covered cell, swapping with a held item, fit
 * checks including gold stacking, and loading that must reject any layout the grid could not have
 * made. The file ends with the ordering and saved form of EquipTarget.
 */
#include <apps/ombrevel/kzworld/basicinventory.h>

#include <apps/ombrevel/kzworld/equiptarget.h>
#include <tests/apps/ombrevel/kzworld_items/itemtables.h>

namespace
{
    using namespace ItemTest;
    using KzWorld::BasicInventory;
    using KzWorld::Item;
    using KzWorld::PlacementCheckOrder;

    using Cell = std::pair<int32_t, int32_t>;

    class Grid : public ItemTablesTest
    {
    protected:
        Grid()
        {
            // Empty cells report the same base id as gold, so placing into empty cells logs {gold,
            // item} and a removal logs {item, gold}.
            grid.setChangedCallback([this](const Item& removed, const Item& added)
                                    { changes.emplace_back(removed.mBaseId, added.mBaseId); });
        }

        /// The corner cell of every item in the grid, row-major.
        std::vector<std::pair<Cell, ItemId>> corners() const
        {
            // Reading only mIsReal cells lists each item once, however many cells it covers.
            std::vector<std::pair<Cell, ItemId>> result;
            for (int32_t y = 0; y < grid.height(); y++)
                for (int32_t x = 0; x < grid.width(); x++)
                    if (grid.getItem(x, y).mIsReal)
                        result.push_back({{x, y}, grid.getItem(x, y).mBaseId});
            return result;
        }

        /// Places `id` automatically and returns its corner.
        std::optional<Cell> autoPlace(ItemId id, PlacementCheckOrder order = PlacementCheckOrder::automatic)
        {
            // The new corner is found by comparing with this snapshot; a placement that adds no
            // new corner also returns nullopt.
            auto before = corners();
            if (!grid.autoPlaceItem(make(id), order))
                return std::nullopt;
            for (auto& corner : corners())
                if (std::find(before.begin(), before.end(), corner) == before.end())
                    return corner.first;
            return std::nullopt;
        }

        BasicInventory grid{10, 4, false};
        std::vector<std::pair<ItemId, ItemId>> changes;
    };

    TEST_F(Grid, aFreshGridKnowsEveryCellsPlace)
    {
        for (int32_t y = 0; y < 4; y++)
        {
            for (int32_t x = 0; x < 10; x++)
            {
                EXPECT_TRUE(grid.getItem(x, y).isEmpty());
                // Even empty cells carry their own coordinates from construction.
                EXPECT_EQ(grid.getItem(x, y).getInvCoords(), std::make_pair(uint8_t(x), uint8_t(y)));
            }
        }
    }

    TEST_F(Grid, automaticPlacementStartsWhereTheFootprintSays)
    {
        // Footprints, as these tests show: potion and rock fill one cell, buckler 2 x 2, dagger
        // one column by two rows, bow two columns by three rows. A single cell goes to the bottom
        // row, filling from the left.
        EXPECT_EQ(autoPlace(potion), Cell(0, 3));
        EXPECT_EQ(autoPlace(potion), Cell(1, 3));

        // Each footprint gets its own empty grid, with a no-op callback set before placing, as
        // every grid here that places items has, so the corner chosen depends on the footprint
        // alone.
        for (auto [id, corner] : {std::pair{buckler, Cell(8, 0)}, {bow, Cell(0, 0)}, {dagger, Cell(9, 2)}})
        {
            BasicInventory empty(10, 4, false);
            empty.setChangedCallback([](const Item&, const Item&) {});
            ASSERT_TRUE(empty.autoPlaceItem(make(id), PlacementCheckOrder::automatic));
            EXPECT_TRUE(empty.getItem(corner.first, corner.second).mIsReal) << int(id);
        }
    }

    TEST_F(Grid, twoByTwoFillsColumnPairsFromTheRight)
    {
        std::vector<Cell> placed;
        // Loops until automatic placement fails: the right-hand column pair top then bottom, then
        // the next pair to the left, ten blocks in all.
        while (auto corner = autoPlace(buckler))
            placed.push_back(*corner);
        EXPECT_EQ(placed,
                  (std::vector<Cell>{{8, 0}, {8, 2}, {6, 0}, {6, 2}, {4, 0}, {4, 2}, {2, 0}, {2, 2}, {0, 0}, {0, 2}}));
    }

    TEST_F(Grid, twoByTwoTriesTheOddColumnsOnceTheBlocksAreTaken)
    {
        // One stone in each of the ten 2 x 2 blocks, away from columns 1 and 2 of the lower rows.
        for (Cell stone : {Cell(0, 0), Cell(2, 0), Cell(4, 0), Cell(6, 0), Cell(8, 0), Cell(0, 3), Cell(3, 3),
                           Cell(4, 2), Cell(6, 2), Cell(8, 2)})
            ASSERT_TRUE(grid.placeItem(make(rock), stone.first, stone.second).succeeded());
        // Every block at an even column in rows 0 and 2 holds a stone, and the expected fallback
        // is (1, 2), whose cells (1..2, 2..3) are free.
        EXPECT_EQ(autoPlace(buckler), Cell(1, 2));
    }

    TEST_F(Grid, oneByTwoFillsRowTwoThenRowZeroFromTheRight)
    {
        std::vector<Cell> placed;
        // A 1 x 2 item takes rows 2-3 in columns 9 down to 0 first, then rows 0-1 in the same
        // order, giving 2 x 10 = 20 corners.
        while (auto corner = autoPlace(dagger))
            placed.push_back(*corner);
        ASSERT_EQ(placed.size(), 20u);
        EXPECT_EQ(placed[0], Cell(9, 2));
        EXPECT_EQ(placed[9], Cell(0, 2));
        EXPECT_EQ(placed[10], Cell(9, 0));
        EXPECT_EQ(placed[19], Cell(0, 0));
    }

    TEST_F(Grid, theOtherScanOrders)
    {
        // Each order starts from its own corner of the grid; the second bottom-right scan gets (8,
        // 3) because (9, 3) is now taken.
        EXPECT_EQ(autoPlace(potion, PlacementCheckOrder::fromTopLeft), Cell(0, 0));
        EXPECT_EQ(autoPlace(potion, PlacementCheckOrder::fromBottomRight), Cell(9, 3));
        EXPECT_EQ(autoPlace(potion, PlacementCheckOrder::fromBottomLeft), Cell(0, 3));
        EXPECT_EQ(autoPlace(potion, PlacementCheckOrder::fromBottomRight), Cell(8, 3));
    }

    TEST_F(Grid, aCornerOutsideTheGridMovesToTheNearestPlace)
    {
        // Corners outside the grid are clamped so that the item fits: a 1 x 1 at (12, 7) lands at
        // (9, 3), and the 2 x 3 bow at (-5, 9) lands at (0, 4 - 3) = (0, 1).
        ASSERT_TRUE(grid.placeItem(make(potion), 12, 7).succeeded());
        EXPECT_TRUE(grid.getItem(9, 3).mIsReal);
        ASSERT_TRUE(grid.placeItem(make(bow), -5, 9).succeeded());
        EXPECT_TRUE(grid.getItem(0, 1).mIsReal);
    }

    TEST_F(Grid, placingCopiesTheItemIntoEveryCellItCovers)
    {
        Item item = make(bow);
        item.mUniqueId = 9;
        // The bow at (4, 1) covers columns 4-5 and rows 1-3, six cells in all.
        ASSERT_TRUE(grid.placeItem(item, 4, 1).succeeded());
        for (int32_t y = 1; y < 4; y++)
        {
            for (int32_t x = 4; x < 6; x++)
            {
                const Item& cell = grid.getItem(x, y);
                EXPECT_EQ(cell.mBaseId, bow);
                EXPECT_EQ(cell.mUniqueId, 9u);
                EXPECT_EQ(cell.getCornerCoords(), std::make_pair(uint8_t(4), uint8_t(1)));
                EXPECT_EQ(cell.getInvCoords(), std::make_pair(uint8_t(x), uint8_t(y)));
                // Every covered cell shares the id, unique id and corner but keeps its own
                // position; only the corner is real.
                EXPECT_EQ(cell.mIsReal, x == 4 && y == 1);
            }
        }
        // One placement logs one change, not one per covered cell.
        EXPECT_EQ(changes, (std::vector<std::pair<ItemId, ItemId>>{{gold, bow}}));
    }

    TEST_F(Grid, aBlockedPlacementNamesTheCornersInTheWayAndChangesNothing)
    {
        // The buckler covers (2..3, 2..3); the bow tried at (1, 0) would need (1..2, 0..2), which
        // meets the potion at (1, 0) and the buckler at (2, 2).
        ASSERT_TRUE(grid.placeItem(make(buckler), 2, 2).succeeded());
        ASSERT_TRUE(grid.placeItem(make(potion), 1, 0).succeeded());
        changes.clear();

        KzWorld::PlaceItemResult result = grid.placeItem(make(bow), 1, 0);
        EXPECT_FALSE(result.succeeded());
        ASSERT_EQ(result.blockedBy.size(), 2u);
        // blockedBy points at the grid's own corner cells, potion first and buckler second.
        EXPECT_EQ(result.blockedBy[0], &grid.getItem(1, 0));
        EXPECT_EQ(result.blockedBy[1], &grid.getItem(2, 2));
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(grid.getItem(1, 1).isEmpty());
    }

    TEST_F(Grid, anItemLargerThanTheGridIsNeverPlaced)
    {
        BasicInventory belt(8, 1, false);
        belt.setChangedCallback([](const Item&, const Item&) {});
        // The 1 x 2 dagger fits nowhere in a grid one row high, and an empty blockedBy tells this
        // case apart from being blocked by items.
        EXPECT_FALSE(belt.placeItem(make(dagger), 3, 0).succeeded());
        EXPECT_TRUE(belt.placeItem(make(dagger), 3, 0).blockedBy.empty());
        EXPECT_FALSE(belt.autoPlaceItem(make(bow), PlacementCheckOrder::automatic));
        EXPECT_FALSE(belt.canFitItem(make(bow)));
    }

    TEST_F(Grid, removingThroughAnyCoveredCellEmptiesTheWholeItem)
    {
        for (int32_t y = 1; y < 4; y++)
        {
            for (int32_t x = 4; x < 6; x++)
            {
                ASSERT_TRUE(grid.placeItem(make(bow), 4, 1).succeeded());
                changes.clear();
                // Each pass places the bow again and removes it through a different covered cell;
                // the returned copy keeps that cell's mIsReal, which is true only at the corner.
                Item removed = grid.remove(x, y);
                EXPECT_EQ(removed.mBaseId, bow);
                EXPECT_EQ(removed.mIsReal, x == 4 && y == 1);
                EXPECT_TRUE(corners().empty());
                for (int32_t row = 0; row < 4; row++)
                    for (int32_t column = 0; column < 10; column++)
                        EXPECT_TRUE(grid.getItem(column, row).isEmpty());
                EXPECT_EQ(changes, (std::vector<std::pair<ItemId, ItemId>>{{bow, gold}}));
            }
        }
    }

    TEST_F(Grid, removingNothingOrOutsideTheGridChangesNothing)
    {
        // An empty cell and indexes just past either edge return an empty Item and log nothing.
        EXPECT_TRUE(grid.remove(3, 3).isEmpty());
        EXPECT_TRUE(grid.remove(10, 0).isEmpty());
        EXPECT_TRUE(grid.remove(-1, 2).isEmpty());
        EXPECT_TRUE(changes.empty());
    }

    TEST_F(Grid, swappingPicksUpPutsDownOrExchangesWithOneItem)
    {
        ASSERT_TRUE(grid.placeItem(make(buckler), 4, 1).succeeded());

        // One item in the way: exchanged.
        Item held = make(potion);
        // (5, 2) lies inside the buckler only, so the potion is put down with its corner there and
        // the buckler comes back into the hand.
        grid.swapItem(held, 5, 2);
        EXPECT_EQ(held.mBaseId, buckler);
        EXPECT_EQ(corners(), (std::vector<std::pair<Cell, ItemId>>{{{5, 2}, potion}}));

        // Nothing in the way: put down.
        grid.swapItem(held, 0, 0);
        EXPECT_TRUE(held.isEmpty());

        // Empty hand: picked up.
        grid.swapItem(held, 1, 1);
        EXPECT_EQ(held.mBaseId, buckler);
        grid.swapItem(held, 9, 3);
        EXPECT_TRUE(held.isEmpty());
    }

    TEST_F(Grid, swappingOverTwoItemsChangesNothing)
    {
        ASSERT_TRUE(grid.placeItem(make(potion), 0, 0).succeeded());
        ASSERT_TRUE(grid.placeItem(make(potion), 1, 1).succeeded());
        changes.clear();
        Item held = make(buckler);
        // The buckler at (0, 0) would cover both potions; with two items in the way nothing moves
        // and nothing is logged.
        grid.swapItem(held, 0, 0);
        EXPECT_EQ(held.mBaseId, buckler);
        EXPECT_TRUE(changes.empty());
        // A column far outside the grid also leaves the buckler in hand, though the clamped corner
        // (8, 0) is free and placeItem would have moved it there.
        grid.swapItem(held, 40, 0);
        EXPECT_EQ(held.mBaseId, buckler);
    }

    TEST_F(Grid, canFitItemLooksForAFreePlace)
    {
        // Fills all 40 cells except (9, 3) with one-cell rocks.
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 10; x++)
            {
                if (x != 9 || y != 3)
                {
                    ASSERT_TRUE(grid.placeItem(make(rock), x, y).succeeded());
                }
            }
        EXPECT_TRUE(grid.canFitItem(make(potion)));
        // One free cell takes a 1 x 1 item but not a 1 x 2.
        EXPECT_FALSE(grid.canFitItem(make(dagger)));

        // With the one-cell flag set, a 1 x 1 slot takes even the 2 x 3 bow.
        BasicInventory slot(1, 1, true);
        EXPECT_TRUE(slot.canFitItem(make(potion)));
        EXPECT_TRUE(slot.canFitItem(make(bow)));
    }

    TEST_F(Grid, goldFitsIntoStacksAndEmptyCells)
    {
        Item stack = make(gold);
        stack.mCount = 4500;
        // The grid ends up full: the 4500 gold stack at (0, 0) and rocks everywhere else.
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 10; x++)
                ASSERT_TRUE(grid.placeItem(x == 0 && y == 0 ? stack : make(rock), x, y).succeeded());

        Item pile = make(gold);
        pile.mCount = 3000;
        // With no free cell, gold fits only onto the stack: 500 more makes 5000 and is accepted,
        // while 3000 would make 7500 and is not.
        EXPECT_FALSE(grid.canFitItem(pile));
        pile.mCount = 500;
        EXPECT_TRUE(grid.canFitItem(pile));

        grid.remove(5, 2);
        pile.mCount = 3000;
        // Freeing (5, 2) gives a whole cell, so 3000 now fits; 5501 is refused, which matches a
        // limit of 5000 per cell: 500 more on the stack plus 5000 in the free cell makes 5500.
        EXPECT_TRUE(grid.canFitItem(pile));
        pile.mCount = 5501;
        EXPECT_FALSE(grid.canFitItem(pile));
    }

    TEST_F(Grid, aSlotThatTreatsEveryItemAsOneCell)
    {
        BasicInventory slot(1, 1, true);
        slot.setChangedCallback([](const Item&, const Item&) {});
        ASSERT_TRUE(slot.autoPlaceItem(make(plate), PlacementCheckOrder::automatic));
        EXPECT_TRUE(slot.getItem(0, 0).mIsReal);
        EXPECT_EQ(slot.remove(0, 0).mBaseId, plate);
    }

    // Saving.

    TEST_F(Grid, savingAndLoadingGivesTheSameCells)
    {
        // The potion is placed and then removed, so the saved cells include one emptied after use.
        ASSERT_TRUE(grid.placeItem(make(bow), 4, 1).succeeded());
        ASSERT_TRUE(grid.placeItem(make(potion), 0, 3).succeeded());
        Item pile = make(gold);
        pile.mCount = 777;
        ASSERT_TRUE(grid.placeItem(pile, 9, 0).succeeded());
        grid.remove(0, 3);
        std::string saved = saveText([&](auto& saver) { grid.save(saver); });

        BasicInventory loaded(10, 4, false);
        loadText(saved, [&](auto& loader) { loaded.load(loader); });
        // Saving the loaded grid must give exactly the same text, and the corner flag, a covered
        // cell's corner coordinates and the gold count must come back.
        EXPECT_EQ(saveText([&](auto& saver) { loaded.save(saver); }), saved);
        EXPECT_TRUE(loaded.getItem(4, 1).mIsReal);
        EXPECT_EQ(loaded.getItem(5, 3).getCornerCoords(), std::make_pair(uint8_t(4), uint8_t(1)));
        EXPECT_EQ(loaded.getItem(9, 0).mCount, 777);
    }

    /// The saved text of a 2 x 2 grid holding `cells` (row-major), each written
    /// as the item does, with the given size and flag.
    std::string gridText(int32_t width, int32_t height, const std::vector<Item>& cells, bool oneCell = false)
    {
        // Writes the width, the height, each cell in order and the one-cell flag, so a case can
        // change any one of them while the rest stays valid.
        return saveText(
            [&](auto& saver)
            {
                saver.save(width);
                saver.save(height);
                for (const Item& cell : cells)
                    cell.save(saver);
                saver.save(oneCell);
            });
    }

    TEST_F(Grid, loadingRefusesGridsThatCouldNotBeUsedSafely)
    {
        BasicInventory small(2, 2, false);
        small.setChangedCallback([](const Item&, const Item&) {});
        ASSERT_TRUE(small.placeItem(make(buckler), 0, 0).succeeded());
        // A 2 x 2 grid filled by one buckler gives four cells in row-major order, with the corner
        // first; each bad case starts from these.
        std::vector<Item> whole = {small.getItem(0, 0), small.getItem(1, 0), small.getItem(0, 1), small.getItem(1, 1)};

        // Copies the four cells and changes one of them, so each case breaks exactly one rule.
        auto with = [&](size_t index, auto change)
        {
            std::vector<Item> cells = whole;
            change(cells[index]);
            return cells;
        };

        // The two size cases have consistent cells but a size other than the target's 2 x 2; the
        // one-cell case differs only in the flag.
        const std::vector<std::pair<const char*, std::string>> bad = {
            {"larger size", gridText(3, 2, {whole[0], whole[1], Item(), whole[2], whole[3], Item()})},
            {"smaller size", gridText(2, 1, {whole[0], whole[1]})},
            {"other cell rule", gridText(2, 2, whole, true)},
            {"corner outside", gridText(2, 2, with(3, [](Item& i) { i.mCornerX = 7; }))},
            {"negative corner", gridText(2, 2, with(0, [](Item& i) { i.mCornerY = -1; }))},
            {"cell outside its item", gridText(2, 2, with(3, [](Item& i) { i.mCornerX = 1; }))},
            {"wrong cell place", gridText(2, 2, with(2, [](Item& i) { i.mInvX = 1; }))},
            {"two corners", gridText(2, 2, with(1, [](Item& i) { i.mIsReal = true; }))},
            {"missing corner", gridText(2, 2, with(0, [](Item& i) { i.mIsReal = false; }))},
            {"covered cell empty", gridText(2, 2, with(3, [](Item& i) { i = Item(); }))},
            {"overlapping item", gridText(2, 2, with(3, [&](Item& i) { i.mBaseId = potion; }))},
        };
        // The target is fresh each time and its (0, 0) must stay empty, so a refused load leaves
        // no partial cells behind.
        for (const auto& [name, text] : bad)
        {
            BasicInventory target(2, 2, false);
            EXPECT_THROW(loadText(text, [&](auto& loader) { target.load(loader); }), Serial::LoadError) << name;
            EXPECT_TRUE(target.getItem(0, 0).isEmpty()) << name << ": a failed load leaves the grid as it was";
        }

        BasicInventory target(2, 2, false);
        // The same cells, unchanged, load without error, so each failure above comes from its one
        // edit.
        EXPECT_NO_THROW(loadText(gridText(2, 2, whole), [&](auto& loader) { target.load(loader); }));
    }

    // Targets.

    TEST(EquipTarget, ordersByPlaceThenColumnThenRow)
    {
        using KzWorld::EquipTarget;
        using Type = KzWorld::EquipTargetType;
        // Targets compare by type first, then column, then row: (inventory, 1, 3) comes before
        // (inventory, 2, 0) although its row is larger.
        EXPECT_LT((EquipTarget{Type::leftRing, 0, 0}), (EquipTarget{Type::leftRing, 0, 1}));
        EXPECT_LT((EquipTarget{Type::leftRing, 0, 1}), (EquipTarget{Type::rightRing, 0, 0}));
        EXPECT_LT((EquipTarget{Type::inventory, 1, 0}), (EquipTarget{Type::inventory, 2, 0}));
        EXPECT_LT((EquipTarget{Type::inventory, 1, 3}), (EquipTarget{Type::inventory, 2, 0}));
    }

    TEST(EquipTarget, savesItsThreeValuesAndRefusesTargetsOutsideTheInventory)
    {
        using KzWorld::EquipTarget;
        EquipTarget target{KzWorld::EquipTargetType::belt, 7, 0};
        std::string saved = saveText([&](auto& saver) { target.save(saver); });
        // The saved text is a U32 3 line, then the type as U8 (belt is 1), then the column and the
        // row as I32.
        EXPECT_EQ(saved, "U32 3\nU8 1\nI32 7\nI32 0\n");
        EquipTarget loaded;
        loadText(saved, [&](auto& loader) { loaded.load(loader); });
        EXPECT_EQ(loaded, target);

        // Each refused text changes one value of the accepted form: type 10, belt column 8, row 4
        // under type 0, and row -1 under type 9.
        for (const char* bad : {"U32 3\nU8 10\nI32 0\nI32 0\n", "U32 3\nU8 1\nI32 8\nI32 0\n",
                                "U32 3\nU8 0\nI32 0\nI32 4\n", "U32 3\nU8 9\nI32 0\nI32 -1\n"})
        {
            EquipTarget refused;
            EXPECT_THROW(loadText(bad, [&](auto& loader) { refused.load(loader); }), Serial::LoadError) << bad;
        }
    }
}
