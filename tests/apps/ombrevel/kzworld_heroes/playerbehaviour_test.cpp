/*
 * Tests how a hero's behaviour turns player commands into actions. The commands cover walking and
 * targeting tiles, actors and floor items, forced attacks, spell choice and hotkeys, level
 * changes, buying and selling, inventory clicks and gold splitting, plus the rejection of
 * malformed commands. The fixture builds a world with the town and a level 1 dungeon containing a
 * door, and puts a kitted sorceror in the dungeon. send() wraps data in a PlayerInput for that
 * hero and hands it to the behaviour, and tests read the effect right after, so each command is
 * applied as it is added. Where a command must change nothing, the saved text of both levels and
 * the store stock is compared before and after.
 */
#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <tests/fixtures/syntheticitems.h>

#include <limits>

namespace
{
    using namespace HeroTest;
    using KzWorld::EquipTarget;
    using KzWorld::Item;
    using KzWorld::ItemId;
    using KzWorld::Player;
    using KzWorld::PlayerBehaviour;
    using KzWorld::PlayerClass;
    using KzWorld::PlayerInput;
    using KzWorld::SpellId;
    using KzWorld::Target;
    using Place = KzWorld::EquipTargetType;

    using Fixtures::SyntheticItems::club;
    using Fixtures::SyntheticItems::healingPotion;
    using Fixtures::SyntheticItems::shortSword;

    // Level 1 between the town (0) and level 2. Its door tile is DUN tile
    // (4, 1): pillars (8, 2) to (9, 3).
    LevelPlan dungeonPlan()
    {
        // A 'D' in the plan at row 1, column 4 makes the door. previous and next are the level
        // numbers reached from here, and the level-change test uses them through ChangeLevelData 0
        // and 1.
        LevelPlan plan = openPlan(12, 12);
        plan.rows[1][4] = 'D';
        plan.previous = 0;
        plan.next = 2;
        return plan;
    }

    class PlayerBehaviourTest : public HeroWorld
    {
    protected:
        PlayerBehaviourTest()
        {
            // The town is added alongside the dungeon so tests can teleport the hero into it.
            // Later tests depend on addPlayer's kit: 100 gold at bag cell (0,0), a staff in the
            // left hand, and an item in belt slot 0.
            newWorld(5);
            town = &addLevel(0);
            dungeon = &addLevel(1, dungeonPlan());
            player = &addPlayer(PlayerClass::sorceror, *dungeon, {5, 5});
        }

        // The cast assumes the hero's behaviour is a PlayerBehaviour, and getBehaviour() is not
        // checked for null.
        PlayerBehaviour& behaviour() { return static_cast<PlayerBehaviour&>(*player->getBehaviour()); }

        // Queues the command under this hero's id. Every test inspects the result straight after
        // this returns.
        template <typename Data> void send(const Data& data)
        {
            behaviour().addInput(PlayerInput(data, player->getId()));
        }

        std::string levelText(const KzWorld::GameLevel& level)
        {
            return saveText([&](auto& saver) { level.save(saver); });
        }
        std::string stateText()
        {
            // Saves both levels and the store data together, so a changed item, gold amount or
            // stock entry makes the text differ; the sale tests rely on that.
            return saveText(
                [&](auto& saver)
                {
                    dungeon->save(saver);
                    town->save(saver);
                    world->getStoreData().save(saver);
                });
        }

        const Item& at(Place place, int32_t x = 0, int32_t y = 0) const
        {
            return player->mInventory.getItemAt(EquipTarget{place, x, y});
        }

        /// Fills the empty cells of the main inventory with potions.
        void fillMainInventory()
        {
            // Walks the 10 by 4 bag grid and tries a potion only in cells that at() reports empty,
            // leaving the kit's items and placed items where they are.
            for (int32_t y = 0; y < 4; y++)
                for (int32_t x = 0; x < 10; x++)
                    if (at(Place::inventory, x, y).isEmpty())
                        player->mInventory.getInvMutable(Place::inventory).placeItem(make(healingPotion), x, y);
        }

        KzWorld::GameLevel* town = nullptr;
        KzWorld::GameLevel* dungeon = nullptr;
        // The sale-rule test reassigns this, after which send() and behaviour() act on the newest
        // hero.
        Player* player = nullptr;
    };

    TEST_F(PlayerBehaviourTest, aClickOnAFloorTileWalksThereAndOnADoorTargetsTheDoor)
    {
        // A stale tile target is set first, so the test can see the walk command clear it.
        player->mTarget = Target(Vec2<int32_t>(1, 1));
        send(PlayerInput::TargetTileData{9, 7});
        EXPECT_FALSE(player->hasTarget());
        EXPECT_EQ(player->mMoveHandler.getDestination(), Vec2<int32_t>(9, 7));

        // Even with an item on the cursor.
        player->mInventory.setCursorHeld(make(club));
        // (8,3) lies on the door's pillars, so the click targets the door tile instead of dropping
        // the held club.
        send(PlayerInput::TargetTileData{8, 3});
        ASSERT_EQ(player->mTarget.getType(), Target::Type::Tile);
        EXPECT_EQ(player->mTarget.get<Vec2<int32_t>>(), Vec2<int32_t>(8, 3));
        EXPECT_FALSE(player->mInventory.getCursorHeld().isEmpty());

        // A drag walks like a click and clears the door target.
        send(PlayerInput::DragOverTileData{2, 2});
        EXPECT_FALSE(player->hasTarget());
        EXPECT_EQ(player->mMoveHandler.getDestination(), Vec2<int32_t>(2, 2));
    }

    TEST_F(PlayerBehaviourTest, aClickOnAFloorTileWithAnItemOnTheCursorDropsIt)
    {
        player->mInventory.setCursorHeld(make(club));
        // From (5,5) the club lands on (5,6), the neighbour toward the clicked (5,9). The hero
        // stays at destination (5,5) instead of walking to the click.
        send(PlayerInput::TargetTileData{5, 9});
        EXPECT_TRUE(player->mInventory.getCursorHeld().isEmpty());
        EXPECT_EQ(dungeon->getItemMap().getItems().count(KzWorld::Tile({5, 6})), 1u);
        EXPECT_EQ(player->mMoveHandler.getDestination(), Vec2<int32_t>(5, 5));
    }

    TEST_F(PlayerBehaviourTest, actorsAreTargetedOnlyOnThePlayersOwnLevel)
    {
        KzWorld::Monster& near = addMonster("Gloom Wisp", *dungeon, {7, 7});
        // A monster of the same kind at the same coordinates, differing only in its level.
        KzWorld::Monster& elsewhere = addMonster("Gloom Wisp", *town, {7, 7});

        send(PlayerInput::TargetActorData{near.getId()});
        ASSERT_EQ(player->mTarget.getType(), Target::Type::Actor);
        EXPECT_EQ(player->mTarget.get<KzWorld::Actor*>(), &near);

        // A command naming the actor on the other level also clears the target that was already
        // set.
        send(PlayerInput::TargetActorData{elsewhere.getId()});
        EXPECT_FALSE(player->hasTarget()) << "an actor elsewhere is no one to chase";
    }

    TEST_F(PlayerBehaviourTest, aClickOnNothingBeyondTheMapEdgeEndsTheChaseWithoutAPath)
    {
        KzWorld::Monster& monster = addMonster("Gloom Wisp", *dungeon, {9, 9});
        KzWorld::Monster& elsewhere = addMonster("Gloom Wisp", *town, {7, 7});
        const int32_t huge = std::numeric_limits<int32_t>::max();
        const int32_t id = player->getId();
        // Each command is off the map, names a missing actor, or names an actor elsewhere. It must
        // end the chase without setting a new path.
        const std::vector<std::pair<const char*, PlayerInput>> commands = {
            {"a tile left of the map", PlayerInput(PlayerInput::TargetTileData{-5, 10}, id)},
            {"a tile far beyond its corner", PlayerInput(PlayerInput::TargetTileData{huge, huge}, id)},
            {"a drag beyond its bottom", PlayerInput(PlayerInput::DragOverTileData{10, 90}, id)},
            {"an actor that does not exist", PlayerInput(PlayerInput::TargetActorData{9999}, id)},
            {"an actor on another level", PlayerInput(PlayerInput::TargetActorData{elsewhere.getId()}, id)},
        };
        for (const auto& [what, input] : commands)
        {
            // The destination is reset to (5,5) before each chase, so any path the command set
            // would show as a different destination.
            player->mMoveHandler.setDestination({5, 5}, false);
            send(PlayerInput::TargetActorData{monster.getId()});
            ASSERT_EQ(player->mTarget.getType(), Target::Type::Actor);
            behaviour().addInput(input);
            EXPECT_FALSE(player->hasTarget()) << what;
            EXPECT_EQ(player->mMoveHandler.getDestination(), Vec2<int32_t>(5, 5)) << what;
        }
    }

    TEST_F(PlayerBehaviourTest, floorItemsAreTargetedOnlyWhereOneLiesWithAKnownAction)
    {
        ASSERT_TRUE(dungeon->dropItem(make(shortSword), *player, KzWorld::Tile({6, 6})));
        // The item map is updated 60 times before the lookup, and the assertion then confirms the
        // sword is found at (6,6).
        for (int32_t tick = 0; tick < 60; tick++)
            dungeon->getItemMap().update();
        ASSERT_TRUE(dungeon->getItemMap().getItemAt(Vec2<int32_t>(6, 6)));

        // Action 2 on the sword's tile and action 0 on the empty (6,7) both leave the hero with no
        // target. Only action 1 on (6,6) gives the cursor action below.
        send(PlayerInput::TargetItemOnFloorData{{6, 6}, 2});
        send(PlayerInput::TargetItemOnFloorData{{6, 7}, 0});
        EXPECT_FALSE(player->hasTarget());

        send(PlayerInput::TargetItemOnFloorData{{6, 6}, 1});
        ASSERT_EQ(player->mTarget.getType(), Target::Type::Item);
        EXPECT_EQ(player->mTarget.get<Target::ItemTarget>().action, Target::ItemAction::cursor);
        EXPECT_EQ(player->mTarget.get<Target::ItemTarget>().tile.pos, Vec2<int32_t>(6, 6));
    }

    TEST_F(PlayerBehaviourTest, forcedAttacksHappenOnlyOutsideTheTown)
    {
        send(PlayerInput::ForceAttackData{{6, 5}});
        ASSERT_TRUE(player->mForceAttack);
        EXPECT_EQ(*player->mForceAttack, Vec2<int32_t>(6, 5));

        // The earlier forced attack is cleared, so only the town command's result is read.
        player->mForceAttack.reset();
        player->teleport(town, KzWorld::Position({5, 5}, Misc::Direction(Misc::Direction8::south)));
        send(PlayerInput::ForceAttackData{{6, 5}});
        EXPECT_FALSE(player->mForceAttack);
    }

    TEST_F(PlayerBehaviourTest, spellsAreChosenBoundToHotkeysAndCast)
    {
        // With no active spell chosen yet, a cast command leaves nothing pending.
        send(PlayerInput::CastSpellData{8, 8});
        EXPECT_FALSE(player->mPendingSpell);

        send(PlayerInput::SetActiveSpellData{1});
        EXPECT_EQ(behaviour().mActiveSpell, SpellId(1));
        send(PlayerInput::CastSpellData{8, 8});
        ASSERT_TRUE(player->mPendingSpell);
        EXPECT_EQ(player->mPendingSpell->second, Vec2<int32_t>(8, 8));

        // Binding a spell to another hotkey frees the one it had.
        send(PlayerInput::ConfigureSpellHotkeyData{2, 6});
        // Spell 6 is first bound to hotkey 2. Binding it to hotkey 0 moves it there and leaves
        // hotkey 2 with none.
        send(PlayerInput::ConfigureSpellHotkeyData{0, 6});
        EXPECT_EQ(behaviour().mSpellHotkey[0], SpellId(6));
        EXPECT_EQ(behaviour().mSpellHotkey[2], SpellId::none);

        send(PlayerInput::SpellHotkeyData{0});
        EXPECT_EQ(behaviour().mActiveSpell, SpellId(6));
        // Hotkey 3 was never bound, so selecting it clears the active spell.
        send(PlayerInput::SpellHotkeyData{3});
        EXPECT_EQ(behaviour().mActiveSpell, SpellId::none);
    }

    TEST_F(PlayerBehaviourTest, changingLevelLeadsToTheStairsOfTheNextOrPreviousLevel)
    {
        // Level 2 has its up stairs at (6,6) and down stairs at (14,14). A monster is placed on
        // the up stairs to block them.
        LevelPlan second = openPlan(12, 12);
        second.previous = 1;
        second.next = 3;
        second.upStairs = {6, 6};
        second.downStairs = {14, 14};
        KzWorld::GameLevel& level2 = addLevel(2, second);
        KzWorld::Monster& blocker = addMonster("Gloom Wisp", level2, {6, 6});
        static_cast<void>(blocker);

        // ChangeLevelData 1 leads to the next level, arriving beside its up stairs. Because the
        // stairs tile is occupied, the hero lands on (7,6) facing south.
        send(PlayerInput::ChangeLevelData{1});
        ASSERT_EQ(player->getLevel(), &level2);
        // The next free tile of the spiral around the up stairs.
        EXPECT_EQ(player->mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(7, 6));
        EXPECT_EQ(player->mMoveHandler.getCurrentPosition().getDirection().getDirection8(), Misc::Direction8::south);

        // ChangeLevelData 0 leads back to the previous level, where the hero arrives at (1,1) of
        // the dungeon.
        send(PlayerInput::ChangeLevelData{0});
        ASSERT_EQ(player->getLevel(), dungeon);
        EXPECT_EQ(player->mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(1, 1));
    }

    TEST_F(PlayerBehaviourTest, aLevelWithNoFreeTilePutsTheHeroOnTheStairsThemselves)
    {
        LevelPlan walls = openPlan(3, 3);
        for (std::string& row : walls.rows)
            row = "###";
        walls.previous = 1;
        // Every tile is wall, so no free tile is found and the hero is placed on the up stairs at
        // (2,3).
        walls.upStairs = {2, 3};
        KzWorld::GameLevel& walled = addLevel(2, walls);

        send(PlayerInput::ChangeLevelData{1});
        ASSERT_EQ(player->getLevel(), &walled);
        EXPECT_EQ(player->mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(2, 3));
    }

    TEST_F(PlayerBehaviourTest, theDeadDoNotChangeLevel)
    {
        // Level 2 exists, so only the hero's death keeps it in the dungeon.
        addLevel(2);
        player->die();
        send(PlayerInput::ChangeLevelData{1});
        EXPECT_EQ(player->getLevel(), dungeon);
    }

    TEST_F(PlayerBehaviourTest, buyingTakesThePriceAndTheOfferedItem)
    {
        std::vector<KzWorld::StoreItem>& stock = world->getStoreData().griswoldBasicItems;
        ASSERT_FALSE(stock.empty());
        KzWorld::StoreItem offered = stock.front();
        int32_t price = offered.item.getPrice();
        size_t stockSize = stock.size();

        // The kit's 100 gold is removed first, so the gold total is exactly what the test places
        // afterwards.
        player->mInventory.takeOutGold(100);
        player->mInventory.placeGold(price - 1, world->getItemFactory());
        // One gold short of the price: neither the stock nor the gold changes.
        send(PlayerInput::BuyItemData{offered.storeId, 0});
        EXPECT_EQ(stock.size(), stockSize);
        EXPECT_EQ(player->mInventory.getTotalGold(), price - 1);

        player->mInventory.placeGold(1, world->getItemFactory());
        // With exactly the price, the stock loses the entry and gold drops to 0. The bag is then
        // scanned for an item with the offered base id.
        send(PlayerInput::BuyItemData{offered.storeId, 0});
        EXPECT_EQ(stock.size(), stockSize - 1);
        EXPECT_EQ(player->mInventory.getTotalGold(), 0);
        bool found = false;
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 10; x++)
                found |= at(Place::inventory, x, y).mBaseId == offered.item.mBaseId;
        EXPECT_TRUE(found);

        // The entry is gone.
        player->mInventory.placeGold(price, world->getItemFactory());
        // The same store id no longer names any entry, so the purchase fails even with enough
        // gold.
        send(PlayerInput::BuyItemData{offered.storeId, 0});
        EXPECT_EQ(stock.size(), stockSize - 1);
    }

    TEST_F(PlayerBehaviourTest, sellingTurnsARealItemIntoGold)
    {
        ASSERT_TRUE(player->mInventory.getInvMutable(Place::inventory).placeItem(make(club), 9, 0).succeeded());
        int32_t price = make(club).getPrice();

        // Gold and empty cells are not for sale.
        std::string before = stateText();
        // (0,0) holds the kit's gold and (5,3) is empty. Neither sale may change the saved state.
        send(PlayerInput::SellItemData{EquipTarget{Place::inventory, 0, 0}, 0});
        send(PlayerInput::SellItemData{EquipTarget{Place::inventory, 5, 3}, 0});
        EXPECT_EQ(stateText(), before);

        send(PlayerInput::SellItemData{EquipTarget{Place::inventory, 9, 0}, 0});
        EXPECT_TRUE(at(Place::inventory, 9, 0).isEmpty());
        // 100 kit gold plus the club's price.
        EXPECT_EQ(player->mInventory.getTotalGold(), 100 + price);
    }

    TEST_F(PlayerBehaviourTest, aSaleWhoseGoldWouldNotFitIsRefusedAndNothingIsLost)
    {
        fillMainInventory();
        // Full stacks leave no room for more gold anywhere.
        player->mInventory.placeGold(4900, world->getItemFactory());
        // The 100 kit gold plus 4900 makes 5000, with every bag cell already taken.
        ASSERT_EQ(player->mInventory.getTotalGold(), 5000);
        std::string before = stateText();
        // Selling the staff in hand would need a bag cell for the gold and none is free, so the
        // saved state stays as it was.
        send(PlayerInput::SellItemData{EquipTarget{Place::leftHand, 0, 0}, 0});
        EXPECT_EQ(stateText(), before);

        // Selling from the main inventory frees the cell that takes the gold.
        send(PlayerInput::SellItemData{EquipTarget{Place::inventory, 9, 3}, 0});
        // Cell (9,3) now holds gold, and the total is 5000 plus the potion's price.
        EXPECT_TRUE(at(Place::inventory, 9, 3).mBaseId == ItemId::gold);
        EXPECT_EQ(player->mInventory.getTotalGold(), 5000 + make(healingPotion).getPrice());
    }

    TEST_F(PlayerBehaviourTest, theSaleRuleTellsExactlyWhichSalesTheWorldMakes)
    {
        // What the shop screen will ask before it offers a sale: the world makes
        // the sale exactly when the rule allows it, and no gold is ever lost.
        struct Case
        {
            const char* what;
            bool fullBag;
            EquipTarget location;
            bool sold;
        };
        // Each row gives a description, whether the bag is filled first, the location sold, and
        // whether the sale should happen.
        const Case cases[] = {
            {"a belt potion with a full bag", true, EquipTarget{Place::belt, 0, 0}, false},
            {"a belt potion with room in the bag", false, EquipTarget{Place::belt, 0, 0}, true},
            {"a bag potion with a full bag", true, EquipTarget{Place::inventory, 9, 3}, true},
            {"the staff in hand with a full bag", true, EquipTarget{Place::leftHand, 0, 0}, false},
            {"the staff in hand with room in the bag", false, EquipTarget{Place::leftHand, 0, 0}, true},
            {"the gold", false, EquipTarget{Place::inventory, 0, 0}, false},
            {"an empty cell", false, EquipTarget{Place::inventory, 5, 3}, false},
            {"a club's lower cell", false, EquipTarget{Place::inventory, 9, 1}, false},
            {"a club's corner", false, EquipTarget{Place::inventory, 9, 0}, true},
            {"a cell outside the bag", false, EquipTarget{Place::inventory, 10, 0}, false},
        };
        int32_t column = 1;
        for (const Case& c : cases)
        {
            // Each row gets a new hero one column further along row 10, starting from the kit plus
            // a club cornered at bag cell (9,0).
            player = &addPlayer(PlayerClass::sorceror, *dungeon, {column++, 10});
            ASSERT_TRUE(player->mInventory.getInvMutable(Place::inventory).placeItem(make(club), 9, 0).succeeded());
            if (c.fullBag)
            {
                fillMainInventory();
                player->mInventory.placeGold(4900, world->getItemFactory());
            }
            const int32_t goldBefore = player->mInventory.getTotalGold();
            // The price is read before the sale and is 0 for an empty location, so the gold check
            // below also holds for refused rows.
            const int32_t price = player->mInventory.getItemAt(c.location).isEmpty()
                                      ? 0
                                      : player->mInventory.getItemAt(c.location).getPrice();
            // canSellItem is asked first. The real sale must then agree with it: the saved state
            // changes only for sold rows, and gold rises by exactly the price.
            EXPECT_EQ(player->mInventory.canSellItem(c.location), c.sold) << c.what;

            const std::string before = stateText();
            send(PlayerInput::SellItemData{c.location, 0});
            EXPECT_EQ(stateText() != before, c.sold) << c.what;
            EXPECT_EQ(player->mInventory.getTotalGold(), goldBefore + (c.sold ? price : 0)) << c.what;
        }
    }

    TEST_F(PlayerBehaviourTest, badCommandsAreDroppedWithoutATrace)
    {
        player->mInventory.setCursorHeld(make(club));
        const int32_t huge = std::numeric_limits<int32_t>::max();
        const int32_t tiny = std::numeric_limits<int32_t>::min();
        // Each command carries a value outside what the behaviour accepts, such as a tile or cell
        // off its grid, an unknown actor, item action, spell, store id or equip place, or a hotkey
        // outside 0 to 3. None of them may leave a trace in the saved state.
        const std::vector<PlayerInput> commands = {
            PlayerInput(PlayerInput::TargetTileData{huge, huge}, 0),
            PlayerInput(PlayerInput::TargetTileData{-2, 5}, 0),
            PlayerInput(PlayerInput::DragOverTileData{tiny, 3}, 0),
            PlayerInput(PlayerInput::DragOverTileData{3, 25}, 0),
            PlayerInput(PlayerInput::TargetActorData{-1}, 0),
            PlayerInput(PlayerInput::TargetItemOnFloorData{{huge, 0}, 0}, 0),
            PlayerInput(PlayerInput::TargetItemOnFloorData{{5, 5}, 7}, 0),
            PlayerInput(PlayerInput::ForceAttackData{{tiny, tiny}}, 0),
            PlayerInput(PlayerInput::CastSpellData{huge, 0}, 0),
            PlayerInput(PlayerInput::ChangeLevelData{2}, 0),
            PlayerInput(PlayerInput::InventorySlotClickedData{EquipTarget{Place(10), 0, 0}}, 0),
            PlayerInput(PlayerInput::InventorySlotClickedData{EquipTarget{Place::inventory, 10, 0}}, 0),
            PlayerInput(PlayerInput::InventorySlotClickedData{EquipTarget{Place::belt, 0, 1}}, 0),
            PlayerInput(PlayerInput::InventorySlotClickedData{EquipTarget{Place::cursor, 0, 0}}, 0),
            PlayerInput(PlayerInput::SetActiveSpellData{99}, 0),
            PlayerInput(PlayerInput::SetActiveSpellData{-1}, 0),
            PlayerInput(PlayerInput::SetActiveSpellData{256 + 99}, 0),
            PlayerInput(PlayerInput::ConfigureSpellHotkeyData{4, 1}, 0),
            PlayerInput(PlayerInput::ConfigureSpellHotkeyData{-1, 1}, 0),
            PlayerInput(PlayerInput::ConfigureSpellHotkeyData{0, 99}, 0),
            PlayerInput(PlayerInput::SpellHotkeyData{4}, 0),
            PlayerInput(PlayerInput::SpellHotkeyData{tiny}, 0),
            PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{1, 0, 5}, 0),
            PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{huge, huge, 5}, 0),
            PlayerInput(PlayerInput::BuyItemData{999999, 0}, 0),
            PlayerInput(PlayerInput::SellItemData{EquipTarget{Place(200), 5, 5}, 0}, 0),
            PlayerInput(PlayerInput::SellItemData{EquipTarget{Place::head, huge, 0}, 0}, 0),
            PlayerInput(PlayerInput::PlayerJoinedData{3}, 0),
            PlayerInput(PlayerInput::PlayerLeftData{}, 0),
        };
        for (size_t i = 0; i < commands.size(); i++)
        {
            // The state is saved around every single command, and a failure names the command's
            // index and type.
            std::string before = stateText();
            behaviour().addInput(commands[i]);
            EXPECT_EQ(stateText(), before) << "command " << i << " of type " << int(commands[i].mType);
        }

        // A default PlayerInput, and one whose type is forced to 17, must both be ignored as well.
        PlayerInput none;
        none.mActorId = player->getId();
        std::string before = stateText();
        behaviour().addInput(none);
        PlayerInput unknown(PlayerInput::TargetTileData{1, 1}, player->getId());
        unknown.mType = PlayerInput::Type(17);
        behaviour().addInput(unknown);
        EXPECT_EQ(stateText(), before);
    }

    TEST_F(PlayerBehaviourTest, aGoalJustOutsideTheLevelIsStillAccepted)
    {
        // −1 and 24 are accepted as goals here, while −2 and 25 among the bad commands were
        // dropped.
        send(PlayerInput::TargetTileData{-1, 24});
        EXPECT_EQ(player->mMoveHandler.getDestination(), Vec2<int32_t>(-1, 24));
        send(PlayerInput::DragOverTileData{24, -1});
        EXPECT_EQ(player->mMoveHandler.getDestination(), Vec2<int32_t>(24, -1));
    }

    TEST_F(PlayerBehaviourTest, inventoryClicksMoveItemsThroughTheCursor)
    {
        // Belt slot 0 holds a kit item with base id 24. Clicking it lifts the item onto the
        // cursor, and clicking slot 5 puts it back down.
        send(PlayerInput::InventorySlotClickedData{EquipTarget{Place::belt, 0, 0}});
        EXPECT_EQ(player->mInventory.getCursorHeld().mBaseId, ItemId(24));
        EXPECT_TRUE(at(Place::belt, 0).isEmpty());
        send(PlayerInput::InventorySlotClickedData{EquipTarget{Place::belt, 5, 0}});
        EXPECT_TRUE(player->mInventory.getCursorHeld().isEmpty());
        EXPECT_EQ(at(Place::belt, 5).mBaseId, ItemId(24));
    }

    TEST_F(PlayerBehaviourTest, goldIsSplitOntoTheCursorFromAGoldStack)
    {
        // Takes 30 from the kit's 100-gold stack at bag cell (0,0). getTotalGold then reports 70,
        // so gold on the cursor is not counted.
        send(PlayerInput::SplitGoldStackIntoCursorData{0, 0, 30});
        EXPECT_EQ(player->mInventory.getCursorHeld().mCount, 30);
        EXPECT_EQ(player->mInventory.getTotalGold(), 70);
    }
}
