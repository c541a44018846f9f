/*
 * Checks the starting kit, starting statistics and world registration of players made by the
 * player factory over the shared hero test world. The fixture makes a fresh world before each
 * test. Its helpers read items from the player's inventory by place and cell. Each class test
 * creates one player, checks what each hand holds, then runs the shared gold and belt checks. The
 * last test builds its own world from altered tables to show that the warrior's right-hand item
 * does not depend on what kind of item 1 is.
 */
#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <tests/fixtures/itemtables.h>

namespace
{
    using namespace HeroTest;
    using KzWorld::EquipTarget;
    using KzWorld::Item;
    using KzWorld::ItemId;
    using KzWorld::Player;
    using KzWorld::PlayerClass;
    using Place = KzWorld::EquipTargetType;

    class PlayerFactoryTest : public HeroWorld
    {
    protected:
        PlayerFactoryTest() { newWorld(); }

        // Reads one cell of the given place; hand slots pass no coordinates and so read cell (0,
        // 0).
        static const Item& at(const Player& player, Place place, int32_t x = 0, int32_t y = 0)
        {
            return player.mInventory.getItemAt(EquipTarget{place, x, y});
        }

        // Counts only corner cells (mIsReal) of the 10 x 4 grid, so an item covering several cells
        // is counted once; the isEmpty test keeps an empty cell out of the count whatever base id
        // it reports.
        static int32_t countInMainInventory(const Player& player, ItemId id)
        {
            int32_t count = 0;
            for (int32_t y = 0; y < 4; y++)
                for (int32_t x = 0; x < 10; x++)
                    count += at(player, Place::inventory, x, y).mIsReal &&
                             !at(player, Place::inventory, x, y).isEmpty() &&
                             at(player, Place::inventory, x, y).mBaseId == id;
            return count;
        }

        // Checks shared by every class: 100 gold in total held as a single pile in the grid, item
        // 24 in belt slots 0 and 1, and nothing in slot 2.
        static void expectGoldAndPotions(const Player& player)
        {
            EXPECT_EQ(player.mInventory.getTotalGold(), 100);
            EXPECT_EQ(countInMainInventory(player, ItemId::gold), 1);
            EXPECT_EQ(at(player, Place::belt, 0).mBaseId, ItemId(24));
            EXPECT_EQ(at(player, Place::belt, 1).mBaseId, ItemId(24));
            EXPECT_TRUE(at(player, Place::belt, 2).isEmpty());
        }
    };

    TEST_F(PlayerFactoryTest, aWarriorGetsASwordABucklerAClubGoldAndTwoPotions)
    {
        std::unique_ptr<Player> warrior = playerFactory.create(*world, PlayerClass::warrior);
        EXPECT_TRUE(warrior->mPlayerInitialised);
        EXPECT_EQ(warrior->getClass(), PlayerClass::warrior);
        EXPECT_EQ(at(*warrior, Place::leftHand).mBaseId, ItemId(1));
        EXPECT_EQ(at(*warrior, Place::rightHand).mBaseId, ItemId(2));
        EXPECT_EQ(countInMainInventory(*warrior, ItemId(3)), 1);
        expectGoldAndPotions(*warrior);

        // Level 1 statistics with the kit in hand.
        const KzWorld::LiveActorStats& stats = warrior->mStats.getCalculatedStats();
        EXPECT_EQ(stats.maxLife, 70);
        EXPECT_EQ(stats.meleeDamageMin, 1);
        EXPECT_EQ(stats.meleeDamageMax, 5);
        EXPECT_EQ(stats.blockChance, 50);
        EXPECT_EQ(warrior->mStats.mHp.current, 70);
    }

    TEST_F(PlayerFactoryTest, aRogueGetsABowAndHerGoldInTheFirstCell)
    {
        std::unique_ptr<Player> rogue = playerFactory.create(*world, PlayerClass::rogue);
        EXPECT_EQ(at(*rogue, Place::leftHand).mBaseId, ItemId(4));
        // The same item 4 in both hands matches the rule in the sprite tests that a two-handed
        // item lies in both hands; the sorceror's item 5 is checked the same way.
        EXPECT_EQ(at(*rogue, Place::rightHand).mBaseId, ItemId(4));
        // The gold must be the pile at cell (0, 0) with the full count of 100, not merely
        // somewhere in the grid.
        const Item& gold = at(*rogue, Place::inventory, 0, 0);
        EXPECT_EQ(gold.mBaseId, ItemId::gold);
        EXPECT_EQ(gold.mCount, 100);
        expectGoldAndPotions(*rogue);
        EXPECT_EQ(rogue->mStats.getCalculatedStats().rangedAttackTime, 33);
    }

    TEST_F(PlayerFactoryTest, aSorcerorGetsAStaffWithFortyOfFortyCharges)
    {
        std::unique_ptr<Player> sorceror = playerFactory.create(*world, PlayerClass::sorceror);
        const Item& staff = at(*sorceror, Place::leftHand);
        EXPECT_EQ(staff.mBaseId, ItemId(5));
        EXPECT_EQ(staff.mCharges, 40);
        EXPECT_EQ(staff.mMaxCharges, 40);
        EXPECT_EQ(at(*sorceror, Place::rightHand).mBaseId, ItemId(5));
        expectGoldAndPotions(*sorceror);
    }

    TEST_F(PlayerFactoryTest, playersOfOneClassGetTheSameKitItemForItem)
    {
        for (PlayerClass playerClass : {PlayerClass::warrior, PlayerClass::rogue, PlayerClass::sorceror})
        {
            std::unique_ptr<Player> first = playerFactory.create(*world, playerClass);
            std::unique_ptr<Player> second = playerFactory.create(*world, playerClass);
            // Comparing the saved text of both inventories catches a difference in any saved field
            // of any item, not only the ids the other tests check.
            EXPECT_EQ(saveText([&](auto& saver) { first->mInventory.save(saver); }),
                      saveText([&](auto& saver) { second->mInventory.save(saver); }));
        }
    }

    TEST_F(PlayerFactoryTest, aNewPlayerIsRegisteredUntilItGoes)
    {
        std::unique_ptr<Player> player = playerFactory.create(*world, PlayerClass::rogue);
        ASSERT_EQ(world->getPlayers().size(), 1u);
        EXPECT_EQ(world->getPlayers()[0], player.get());
        // Making it the current player as well shows that destroying the player clears both the
        // player list and the current-player pointer, with no explicit removal call.
        world->addCurrentPlayer(player.get());
        player.reset();
        EXPECT_TRUE(world->getPlayers().empty());
        EXPECT_EQ(world->getCurrentPlayer(), nullptr);
    }

    TEST(PlayerFactoryKits, aWarriorsRightHandHoldsItemTwoWhateverItemOneIs)
    {
        // The fake engine is pointed at the altered tables below so that it reads the same rows as
        // the world and factories built here.
        TestDoubles::FakeEngine engine;
        Fixtures::FakeExe exe = Fixtures::syntheticExe();
        // Item 1 becomes a two-handed weapon that would fill both hands.
        exe.baseItems[1].equipType = 2;
        exe.baseItems[1].type = 2;
        // The tables are loaded only after both fields of item 1 are changed, so the world, the
        // item factory and the player factory all see the two-handed version.
        std::unique_ptr<DiabloExe::DiabloExe> altered = Fixtures::loadTables(exe);
        engine.tables = altered.get();
        KzWorld::World world(*altered, 3);
        KzWorld::ItemFactory items(*altered, Random::DummyRng::instance);
        KzWorld::PlayerFactory factory(*altered, items);

        std::unique_ptr<Player> warrior = factory.create(world, PlayerClass::warrior);
        // Item 2 must still be in the right hand, so item 1's two-handed kind does not take over
        // that hand.
        EXPECT_EQ(warrior->mInventory.getItemAt(EquipTarget{Place::rightHand, 0, 0}).mBaseId, ItemId(2));
    }
}
