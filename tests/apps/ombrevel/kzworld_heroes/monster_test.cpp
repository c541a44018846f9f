/*
 * Drives Monster and BasicMonsterBehaviour in a world whose main generator is scripted. Each test
 * fixes the values a monster will draw and then checks the ranges it asked for, which rng->draws
 * records. The fixture builds the scripted world and an open level in slot 1. script() replaces
 * the queued values and clears the log just before the step under test, so each check sees only
 * the draws that step made. The tests cover building from the record, path templates, combat
 * values and the hit-chance floor by level, targeting and wandering across ticks, the drop roll,
 * and the drop on death.
 */
#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <components/diabloexe/monsterattacktype.h>

#include <deque>
#include <utility>
#include <vector>

namespace
{
    using namespace HeroTest;
    using KzWorld::BasicMonsterBehaviour;
    using KzWorld::ItemId;
    using KzWorld::Monster;
    using KzWorld::Player;
    using KzWorld::PlayerClass;
    using Draws = std::vector<std::pair<int32_t, int32_t>>;

    // Before each test, this fixture provides a world with a scripted main generator and a 12 by
    // 12 open level in slot 1 as `dungeon`.
    class MonsterTest : public HeroWorld
    {
    protected:
        MonsterTest()
        {
            // The world must exist before addLevel, because the level is built against it.
            newScriptedWorld(rng);
            dungeon = &addLevel(1);
        }

        /// Scripts the next draws of the world's main generator and forgets the
        /// ones made so far.
        void script(std::deque<int32_t> values)
        {
            // Values are handed out from the front of the deque. `draws` keeps the (low, high)
            // pair of each request, and clearing it limits the checks to draws made after this
            // call.
            rng->values = std::move(values);
            rng->draws.clear();
        }

        /// A monster whose life needs no draw.
        Monster& wisp(Vec2<int32_t> tile = {5, 5}) { return addMonster("Gloom Wisp", *dungeon, tile); }

        static BasicMonsterBehaviour& behaviourOf(Monster& monster)
        {
            // The cast assumes a BasicMonsterBehaviour, which the construction test confirms
            // through the behaviour's type id.
            return static_cast<BasicMonsterBehaviour&>(*monster.getBehaviour());
        }

        TestDoubles::ScriptedRng* rng = nullptr;
        KzWorld::GameLevel* dungeon = nullptr;
    };

    TEST_F(MonsterTest, isBuiltFromItsRecordWithItsLifeDrawnOnce)
    {
        // Grave Walker: level 2, life 4 to 8, hit frame 8, experience 100.
        script({6});
        // Life 4 to 8 makes one draw over {4, 8}, and the scripted 6 becomes both the maximum and
        // the current hit points.
        Monster& walker = addMonster("Grave Walker", *dungeon, {5, 5});
        EXPECT_EQ(rng->draws, (Draws{{4, 8}}));
        EXPECT_EQ(walker.mStats.mHp.max, 6);
        EXPECT_EQ(walker.mStats.mHp.current, 6);
        EXPECT_EQ(walker.mStats.mMana.max, 0);
        EXPECT_EQ(walker.mStats.mLevel, 2);
        EXPECT_EQ(walker.mName, "Grave Walker");
        EXPECT_EQ(walker.mFaction, KzWorld::Faction::monsters());
        EXPECT_EQ(walker.mMonsterType, 1);
        EXPECT_EQ(walker.mMeleeAttackFrame, 8);
        EXPECT_EQ(walker.mSoundPath, "monsters/walker/walker{}{}.wav");
        EXPECT_EQ(walker.mMoveHandler.getSpeed(),
                  DiabloExe::getSpeedByMonsterAttackType(tables().getMonster("Grave Walker").attackType));
        EXPECT_EQ(walker.getOnKilledExperience(), 100);
        EXPECT_EQ(walker.getBehaviour()->getTypeId(), BasicMonsterBehaviour::typeId);

        // There is one sprite request per letter, in the order w, n, d, a, h, all under the
        // record's folder.
        const std::vector<std::string> sprites = {"monsters/walker/walkerw.cl2", "monsters/walker/walkern.cl2",
                                                  "monsters/walker/walkerd.cl2", "monsters/walker/walkera.cl2",
                                                  "monsters/walker/walkerh.cl2"};
        EXPECT_EQ(renderer.services.requests, sprites);

        // The statistics keep the drawn life.
        walker.mStats.recalculateStats();
        // Recalculating the stats neither rerolls nor resets the life drawn at creation.
        EXPECT_EQ(walker.mStats.mHp.max, 6);
    }

    TEST_F(MonsterTest, aRecordWithEqualLifeBoundsDrawsNothing)
    {
        script({});
        Monster& monster = wisp();
        // Nothing was scripted, and the draws log is still empty, so the wisp's life of 6 took no
        // draw.
        EXPECT_TRUE(rng->draws.empty());
        EXPECT_EQ(monster.mStats.mHp.current, 6);
    }

    TEST_F(MonsterTest, templatesAreFilledByPlainSubstitution)
    {
        // Every %c is replaced by the letter, and the {} already in the template is left as it is.
        EXPECT_EQ(Monster::spritePath("m/{}%c/%c%c.cl2", 'a'), "m/{}a/aa.cl2");
        // Specifiers other than %c are not touched.
        EXPECT_EQ(Monster::spritePath("m/%d%s.cl2", 'a'), "m/%d%s.cl2");
        // %c and %i each become {}, giving the two placeholders of the sound path.
        EXPECT_EQ(Monster::soundTemplate("s/%c%i{.wav"), "s/{}{}{.wav");
        // "%%c" becomes "%{}" because the scan replaces %c wherever it starts and does not treat
        // %% as one unit; the final %i becomes {}.
        EXPECT_EQ(Monster::soundTemplate("s/%%cc%i"), "s/%{}c{}");
    }

    TEST_F(MonsterTest, combatValuesComeFromTheRecordAndTheHitChanceFloorFromTheLevel)
    {
        // Ashen Hound: level 4, to-hit 29, armour 11, damage 2 to 7.
        script({12});
        Monster& hound = addMonster("Ashen Hound", *dungeon, {5, 5});
        const KzWorld::LiveActorStats& stats = hound.mStats.getCalculatedStats();
        EXPECT_EQ(stats.maxMana, 0);
        EXPECT_EQ(stats.armorClass, 11);
        // To-hit is the record's 29 plus twice the level of 4, which is 37.
        EXPECT_EQ(stats.meleeToHit, 29 + 2 * 4);
        EXPECT_EQ(stats.meleeToHitBonus, 30);
        EXPECT_EQ(stats.maxHitChance, 100);
        EXPECT_EQ(stats.meleeDamageMin, 2);
        EXPECT_EQ(stats.meleeDamageMax, 7);
        EXPECT_EQ(stats.hitRecoveryDamage, 7);
        EXPECT_EQ(stats.blockChance, 0);
        EXPECT_EQ(stats.meleeDamageBonus, 0);
        EXPECT_EQ(hound.mStats.mHp.max, 12);

        // Each pair is a level slot and the floor expected there: 15 up to slot 13, then 5 more
        // per slot, so 20 at slot 14 up to 30 at slot 16.
        const std::pair<size_t, int32_t> floors[] = {{1, 15}, {13, 15}, {14, 20}, {15, 25}, {16, 30}};
        for (const auto& [index, minHitChance] : floors)
        {
            // Slot 1 already holds `dungeon`; every other slot gets a new level for its check.
            KzWorld::GameLevel& level = index == 1 ? *dungeon : addLevel(index);
            hound.teleport(&level, KzWorld::Position({4, 4}, Misc::Direction(Misc::Direction8::south)));
            EXPECT_EQ(hound.mStats.getCalculatedStats().minHitChance, minHitChance) << "level " << index;
        }
        // Moving between levels changes the hit-chance floor but leaves the drawn life as it was.
        EXPECT_EQ(hound.mStats.mHp.max, 12);
    }

    TEST_F(MonsterTest, aHeroWithinFiveTilesIsTargetedOnceASecondHasPassed)
    {
        // From (5, 5) to (8, 9) is 3² + 4² = 25, exactly five tiles squared, and that still counts
        // as in range.
        Player& player = addBarePlayer(PlayerClass::warrior, *dungeon, {8, 9}); // squared distance 25
        Monster& monster = wisp({5, 5});
        BasicMonsterBehaviour& behaviour = behaviourOf(monster);
        script({});
        // For ticks 1 to 59, before a full second has passed, the behaviour only targets its own
        // tile.
        for (int32_t tick = 1; tick < 60; tick++)
        {
            behaviour.update();
            ASSERT_EQ(monster.mTarget.getType(), KzWorld::Target::Type::Tile) << tick;
            EXPECT_EQ(monster.mTarget.get<Vec2<int32_t>>(), Vec2<int32_t>(5, 5));
            // Its base state clears a target on its own tile; while it has a
            // target the counter stands still.
            behaviour.update();
            monster.mTarget.clear();
        }
        // The 60th counted update targets the hero, resets the counter to 0 and draws nothing.
        behaviour.update();
        ASSERT_EQ(monster.mTarget.getType(), KzWorld::Target::Type::Actor);
        EXPECT_EQ(monster.mTarget.get<KzWorld::Actor*>(), &player);
        EXPECT_EQ(behaviour.mTicksSinceLastAction, 0);
        EXPECT_TRUE(rng->draws.empty());
    }

    TEST_F(MonsterTest, aHeroJustBeyondFiveTilesLeavesTheMonsterToWander)
    {
        // From (5, 5) to (6, 10) is 1 + 25 = 26, one past 25.
        addBarePlayer(PlayerClass::warrior, *dungeon, {6, 10}); // squared distance 26
        Monster& monster = wisp({5, 5});
        BasicMonsterBehaviour& behaviour = behaviourOf(monster);

        // No roll until more than 30 ticks have passed.
        script({});
        for (int32_t tick = 1; tick <= 30; tick++)
            behaviour.update();
        EXPECT_TRUE(rng->draws.empty());
        EXPECT_FALSE(monster.hasTarget());

        // A roll of 80 stays and keeps counting.
        script({80});
        // At 31 ticks the behaviour draws once over 0 to 100.
        behaviour.update();
        EXPECT_EQ(rng->draws, (Draws{{0, 100}}));
        EXPECT_EQ(behaviour.mTicksSinceLastAction, 31);

        // 81 wanders to the first usable tile.
        script({81, 2, 3});
        behaviour.update();
        // The two offsets, each drawn from -5 to 5, give (5 + 2, 5 + 3) = (7, 8), an open floor
        // tile.
        EXPECT_EQ(rng->draws, (Draws{{0, 100}, {-5, 5}, {-5, 5}}));
        EXPECT_EQ(monster.mMoveHandler.getDestination(), Vec2<int32_t>(7, 8));
        EXPECT_EQ(behaviour.mTicksSinceLastAction, 0);
    }

    TEST_F(MonsterTest, aMonsterThatFindsNoTileMakesTwentyDrawsAndWaitsAgain)
    {
        Monster& monster = wisp({2, 2});
        BasicMonsterBehaviour& behaviour = behaviourOf(monster);
        // From 30, the next update counts 31, which is past the 30-tick wait, so it rolls.
        behaviour.mTicksSinceLastAction = 30;

        // Its own tile, then a wall (outside the level), then its own tile...
        std::deque<int32_t> values = {81};
        // The pairs alternate between (0, 0), the monster's own tile, and (-5, -5), which from (2,
        // 2) lands on (-3, -3), off the level.
        for (int32_t i = 0; i < 10; i++)
        {
            values.push_back(i % 2 ? -5 : 0);
            values.push_back(i % 2 ? -5 : 0);
        }
        script(values);
        behaviour.update();
        // One roll plus ten pairs of offsets makes 21 draws and uses up the whole script. The
        // destination stays on the monster's own tile, and the counter still resets.
        EXPECT_EQ(rng->draws.size(), 21u);
        EXPECT_TRUE(rng->values.empty());
        EXPECT_EQ(monster.mMoveHandler.getDestination(), Vec2<int32_t>(2, 2));
        EXPECT_EQ(behaviour.mTicksSinceLastAction, 0);

        // After a failed search it waits the full 30 ticks again before it rolls.
        script({});
        for (int32_t tick = 1; tick <= 30; tick++)
            behaviour.update();
        EXPECT_TRUE(rng->draws.empty());
    }

    TEST_F(MonsterTest, theTenthPairIsDrawnButNeverTried)
    {
        Monster& monster = wisp({5, 5});
        BasicMonsterBehaviour& behaviour = behaviourOf(monster);
        // The next update counts past 30 and rolls, and the scripted 100 makes it wander.
        behaviour.mTicksSinceLastAction = 31;
        std::deque<int32_t> values = {100};
        for (int32_t i = 0; i < 9; i++)
        {
            values.push_back(0);
            values.push_back(0);
        }
        // The tenth pair (1, 1) would give (6, 6), yet the destination stays (5, 5), so this pair
        // is drawn without being tried.
        values.push_back(1);
        values.push_back(1);
        script(values);
        behaviour.update();
        EXPECT_EQ(monster.mMoveHandler.getDestination(), Vec2<int32_t>(5, 5));
    }

    TEST_F(MonsterTest, farAwayHeroesLeaveTheMonsterStillAndDeadOnesAreIgnored)
    {
        // The plan is 60 by 60 DUN tiles at two tiles each, so (105, 5) lies on the level.
        KzWorld::GameLevel& big = addLevel(2, openPlan(60, 60));
        Player& dead = addBarePlayer(PlayerClass::rogue, big, {6, 5});
        dead.die();
        // The hero is 100 tiles away along x, a squared distance of 10000.
        addBarePlayer(PlayerClass::warrior, big, {105, 5}); // squared distance 10000
        Monster& monster = addMonster("Gloom Wisp", big, {5, 5});
        BasicMonsterBehaviour& behaviour = behaviourOf(monster);
        behaviour.mTicksSinceLastAction = 100;
        script({});
        behaviour.update();
        EXPECT_TRUE(rng->draws.empty());
        EXPECT_FALSE(monster.hasTarget());
        // The dead rogue is nearer, but findNearestPlayer returns the living warrior, who was the
        // last player added.
        EXPECT_EQ(KzWorld::findNearestPlayer(&monster), world->getPlayers().back());
    }

    TEST_F(MonsterTest, aDeadMonsterCountsButDoesNothing)
    {
        addBarePlayer(PlayerClass::warrior, *dungeon, {6, 5});
        Monster& monster = wisp({5, 5});
        BasicMonsterBehaviour& behaviour = behaviourOf(monster);
        // This gives die() a sound variant of 1 and a drop roll of 41.
        script({1, 41});
        monster.die();
        behaviour.update();
        EXPECT_FALSE(monster.hasTarget());
        // The dead monster's update still moves the counter to 1 but sets no target.
        EXPECT_EQ(behaviour.mTicksSinceLastAction, 1);
    }

    TEST_F(MonsterTest, theDropRollGivesNothingGoldOrABaseItemByWeight)
    {
        // Gloom Wisp: level 2. Base items of quality up to 2 with a drop rate:
        // the kit items 1 to 5 (rate 2 each), and the rest of the table.
        Monster& monster = wisp();
        // Sums the drop rates of base items 0 to 156 whose quality is at most the wisp's level of
        // 2; the weighted pick below draws over 0 to total - 1.
        int32_t total = 0;
        for (int32_t id = 0; id <= 156; id++)
        {
            const DiabloExe::BaseItem& item = tables().getBaseItems()[size_t(id)];
            if (int32_t(item.qualityLevel) <= 2 && item.dropRate > 0)
                total += int32_t(item.dropRate);
        }

        // A first roll of 41 on 0 to 99 gives ItemId(157), the no-drop result, and makes no
        // further draw.
        script({41});
        EXPECT_EQ(monster.randomItem(), ItemId(157));
        EXPECT_EQ(rng->draws, (Draws{{0, 99}}));

        // A first roll of 40 goes on to a second roll, and 26 on that roll gives gold.
        script({40, 26});
        EXPECT_EQ(monster.randomItem(), ItemId::gold);

        // A second roll of 25 leads to a base item, and a weighted draw of 0 falls on the first
        // eligible item, id 1.
        script({40, 25, 0});
        EXPECT_EQ(monster.randomItem(), ItemId(1));
        EXPECT_EQ(rng->draws, (Draws{{0, 99}, {0, 99}, {0, total - 1}}));

        // A weighted draw of 2 is past item 1's rate of 2 (values 0 and 1), so it lands on item 2.
        script({0, 0, 2});
        EXPECT_EQ(monster.randomItem(), ItemId(2));
    }

    TEST_F(MonsterTest, aDropRollWithNoBaseItemToDrawFromDropsNothing)
    {
        Monster& monster = wisp();
        // At level 0 no base item is eligible, so after two rolls of 0 there is nothing to pick
        // from and the result is 157 with no third draw.
        monster.mStats.mLevel = 0;
        script({0, 0});
        EXPECT_EQ(monster.randomItem(), ItemId(157));
        EXPECT_EQ(rng->draws.size(), 2u);
    }

    TEST_F(MonsterTest, dyingDropsTheRolledItemWhereTheMonsterFell)
    {
        Monster& monster = wisp({5, 5});
        // The death sound's variant, then the roll: gold.
        script({2, 0, 99});
        monster.die();
        EXPECT_TRUE(rng->values.empty());
        EXPECT_TRUE(monster.isDead());
        const auto& items = dungeon->getItemMap().getItems();
        ASSERT_EQ(items.size(), 1u);
        // The drop lies on the monster's own tile and is a single gold piece.
        EXPECT_EQ(items.begin()->first.pos, Vec2<int32_t>(5, 5));
        EXPECT_EQ(items.begin()->second.getItem().mBaseId, ItemId::gold);
        EXPECT_EQ(items.begin()->second.getItem().mCount, 1);
        // The variant 2, drawn first, fills the sound template and gives wispd2.wav.
        EXPECT_EQ(threadManager.sounds.front(), "monsters/wisp/wispd2.wav");
    }
}
