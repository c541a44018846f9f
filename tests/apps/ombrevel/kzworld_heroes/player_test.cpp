/*
 * Tests of the hero model: class statistics at level one and after changed base values and levels,
 * weapon and shield effects on damage, attack time and block, experience and levelling, skills and
 * melee damage type, sprite requests, spell casting, dropping, talking to NPCs, and inventory
 * sounds. Each test gets a fresh world with one level 1 dungeon from the fixture. It adds heroes
 * through bare() or the kit-equipping addPlayer, sets their statistics or equipment directly, and
 * reads back what getCalculatedStats() or the hero's own methods return. Table-driven tests keep
 * every case's hero alive in the same world on its own tile, so later checks can fetch them by
 * index from getPlayers().
 */
#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <components/diabloexe/npc.h>
#include <tests/fixtures/syntheticitems.h>

#include <algorithm>
#include <tuple>

namespace
{
    using namespace HeroTest;
    using KzWorld::BaseStats;
    using KzWorld::DamageType;
    using KzWorld::EquipTarget;
    using KzWorld::LiveActorStats;
    using KzWorld::Player;
    using KzWorld::PlayerClass;
    using KzWorld::SpellId;
    using Place = KzWorld::EquipTargetType;

    using Fixtures::SyntheticItems::axe;
    using Fixtures::SyntheticItems::buckler;
    using Fixtures::SyntheticItems::club;
    using Fixtures::SyntheticItems::shortBow;
    using Fixtures::SyntheticItems::shortStaff;
    using Fixtures::SyntheticItems::shortSword;

    // Under googletest the constructor runs once per test, so every test starts from a new world
    // and a new level 1 dungeon that the helpers below place heroes on.
    class PlayerTest : public HeroWorld
    {
    protected:
        PlayerTest()
        {
            newWorld();
            dungeon = &addLevel(1);
        }

        // Adds a hero without the starting kit, so its statistics come from the class tables
        // alone. All heroes of a test share the dungeon, so callers pass a different tile per
        // class or per row.
        Player& bare(PlayerClass playerClass, Vec2<int32_t> tile = {5, 5})
        {
            return addBarePlayer(playerClass, *dungeon, tile);
        }

        // Places the synthetic item at the given place. An item whose getEquipLoc() is 2 is also
        // placed into the right hand, which is how the weapon test's rows fill both hands.
        // ASSERT_TRUE returns only from this helper, so a failed placement fails the test but the
        // caller keeps running.
        void hold(Player& player, int32_t id, Place place)
        {
            KzWorld::Item item = make(id);
            ASSERT_TRUE(player.mInventory.forcePlaceItem(item, EquipTarget{place, 0, 0}));
            if (item.getEquipLoc() == 2)
            {
                ASSERT_TRUE(player.mInventory.forcePlaceItem(item, EquipTarget{Place::rightHand, 0, 0}));
            }
        }

        KzWorld::GameLevel* dungeon = nullptr;
    };

    // Expected level-one values for one class. Rows are aggregate-initialised, so each row's
    // numbers must stay in the order of these fields.
    struct ClassAtLevelOne
    {
        PlayerClass playerClass;
        int32_t maxLife, maxMana, armorClass, meleeToHit, rangedToHit, spellToHit;
        int32_t meleeToHitBonus, rangedToHitBonus, spellToHitBonus;
        int64_t attackTime, hitRecoveryTime;
    };

    TEST_F(PlayerTest, classStatisticsAtLevelOneFollowTheClassFormulas)
    {
        // Starting values of the tables: warrior 30/10/20/25, rogue 20/15/30/20,
        // sorceror 15/35/15/20 (strength, magic, dexterity, vitality).
        const ClassAtLevelOne cases[] = {
            {PlayerClass::warrior, 70, 10, 4, 60, 70, 60, 20, 10, 0, 27, 42},
            {PlayerClass::rogue, 45, 22, 6, 65, 80, 65, 0, 20, 0, 30, 36},
            {PlayerClass::sorceror, 30, 70, 3, 57, 65, 85, 0, 0, 20, 36, 24},
        };
        // Traced for the warrior: life 70 = 2 × vitality 25 + 2 × level 1 + 18, armour class 4 =
        // dexterity 20 / 5, melee to-hit 60 = 50 + 20 / 2, ranged to-hit 70 = 50 + 20, and spell
        // to-hit 60 = 50 + magic 10. The same shapes fit the rogue and sorceror rows.
        for (const ClassAtLevelOne& expected : cases)
        {
            Player& player = bare(expected.playerClass, {2 + 2 * int32_t(expected.playerClass), 2});
            const LiveActorStats& stats = player.mStats.getCalculatedStats();
            // One loop checks all three classes, so the class name is added to any failure
            // message.
            SCOPED_TRACE(KzWorld::playerClassToString(expected.playerClass));
            EXPECT_EQ(stats.maxLife, expected.maxLife);
            EXPECT_EQ(stats.maxMana, expected.maxMana);
            EXPECT_EQ(stats.armorClass, expected.armorClass);
            EXPECT_EQ(stats.meleeToHit, expected.meleeToHit);
            EXPECT_EQ(stats.rangedToHit, expected.rangedToHit);
            EXPECT_EQ(stats.spellToHit, expected.spellToHit);
            EXPECT_EQ(stats.meleeToHitBonus, expected.meleeToHitBonus);
            EXPECT_EQ(stats.rangedToHitBonus, expected.rangedToHitBonus);
            EXPECT_EQ(stats.spellToHitBonus, expected.spellToHitBonus);
            EXPECT_EQ(stats.attackTime, expected.attackTime);
            EXPECT_EQ(stats.hitRecoveryTime, expected.hitRecoveryTime);
            // With no weapon, melee damage is 1 to 1 with no bonus, and the hit chance is bounded
            // by 5 and 95 for every class.
            EXPECT_EQ(stats.meleeDamageBonus, 0);
            EXPECT_EQ(stats.meleeDamageMin, 1);
            EXPECT_EQ(stats.meleeDamageMax, 1);
            EXPECT_EQ(stats.rangedAttackTime, 0);
            EXPECT_EQ(stats.blockChance, 0);
            EXPECT_EQ(stats.minHitChance, 5);
            EXPECT_EQ(stats.maxHitChance, 95);
            EXPECT_EQ(stats.hitRecoveryDamage, 1);
            // A new hero starts full.
            EXPECT_EQ(player.mStats.mHp.current, expected.maxLife);
            EXPECT_EQ(player.mStats.mMana.current, expected.maxMana);
        }
    }

    // Each row sets mBaseStats and mLevel after the hero is created, then checks that the derived
    // values follow them rather than the class's starting table.
    struct ChangedBase
    {
        PlayerClass playerClass;
        BaseStats base; // strength, magic, dexterity, vitality
        int32_t level;
        int32_t maxLife, maxMana, meleeDamageBonus, rangedDamageBonus, armorClass, meleeToHit, spellToHit;
    };

    TEST_F(PlayerTest, classStatisticsFollowChangedBaseValuesAndLevels)
    {
        // Worked rows: the warrior at level 10 has life 2 × 40 + 2 × 10 + 18 = 118, mana 33 + 10 −
        // 1 = 42 and melee bonus 10 × 150 / 100 = 15. The rogue's bonus 7 × (33 + 41) / 100 = 5
        // counts dexterity as well. The sorceror's mana is 2 × 40 + 2 × 3 − 2 = 84.
        const ChangedBase cases[] = {
            {PlayerClass::warrior, {150, 33, 57, 40}, 10, 118, 42, 15, 7, 11, 78, 83},
            {PlayerClass::rogue, {33, 9, 41, 21}, 7, 58, 28, 5, 5, 8, 70, 59},
            {PlayerClass::sorceror, {20, 40, 12, 25}, 3, 37, 84, 0, 0, 2, 56, 90},
        };
        for (const ChangedBase& expected : cases)
        {
            Player& player = bare(expected.playerClass, {2 + 2 * int32_t(expected.playerClass), 2});
            player.mStats.mBaseStats = expected.base;
            // The fields are written straight into the stats object before getCalculatedStats() is
            // called. The expected values therefore prove that the calculation picks up changed
            // statistics and level.
            player.mStats.mLevel = expected.level;
            const LiveActorStats& stats = player.mStats.getCalculatedStats();
            SCOPED_TRACE(KzWorld::playerClassToString(expected.playerClass));
            EXPECT_EQ(stats.maxLife, expected.maxLife);
            EXPECT_EQ(stats.maxMana, expected.maxMana);
            EXPECT_EQ(stats.meleeDamageBonus, expected.meleeDamageBonus);
            EXPECT_EQ(stats.rangedDamageBonus, expected.rangedDamageBonus);
            EXPECT_EQ(stats.armorClass, expected.armorClass);
            EXPECT_EQ(stats.meleeToHit, expected.meleeToHit);
            EXPECT_EQ(stats.spellToHit, expected.spellToHit);
            // In every row hitRecoveryDamage equals the level, just as it was 1 at level one.
            EXPECT_EQ(stats.hitRecoveryDamage, expected.level);
        }
    }

    TEST_F(PlayerTest, aShieldWithoutWeaponHitsForOneToThreeAndBlocksByDexterity)
    {
        // The expected block chance is the class's starting dexterity plus a class constant: 30
        // for the warrior, 20 for the rogue and 10 for the sorceror.
        const std::tuple<PlayerClass, int32_t> cases[] = {
            {PlayerClass::warrior, 20 + 30}, {PlayerClass::rogue, 30 + 20}, {PlayerClass::sorceror, 15 + 10}};
        for (const auto& [playerClass, blockChance] : cases)
        {
            Player& player = bare(playerClass, {2 + 2 * int32_t(playerClass), 2});
            hold(player, buckler, Place::rightHand);
            const LiveActorStats& stats = player.mStats.getCalculatedStats();
            EXPECT_EQ(stats.meleeDamageMin, 1);
            EXPECT_EQ(stats.meleeDamageMax, 3);
            EXPECT_EQ(stats.blockChance, blockChance);
        }
        // A sorceror swings faster with a shield alone.
        EXPECT_EQ(world->getPlayers().back()->mStats.getCalculatedStats().attackTime, 27);
    }

    TEST_F(PlayerTest, everyClassFormulaStaysInsideInt32AtTheLargestStatisticsAndLevelASaveMayHold)
    {
        // The same formulas in 64 bits: life, mana, the damage bonus (a level
        // times statistics, the largest) and the block chance with a shield.
        const int64_t most = KzWorld::maxSavedStatistic;
        struct Expected
        {
            PlayerClass playerClass;
            int64_t maxLife, maxMana, meleeDamageBonus, blockChance;
        };
        // Every statistic and the level are set to the largest saved value `most`. The rows reuse
        // the level-one shapes: the rogue's life is vitality + 2 × level + 23 (20 + 2 + 23 = 45 at
        // level one), and its bonus is level × (strength + dexterity) / 100, giving 2 × most ×
        // most / 100. The expectations are 64-bit, so an int32_t result that wrapped would not
        // match.
        const Expected cases[] = {
            {PlayerClass::warrior, 2 * most + 2 * most + 18, most + most - 1, most * most / 100, most + 30},
            {PlayerClass::rogue, most + 2 * most + 23, most + 2 * most + 5, 2 * most * most / 100, most + 20},
            {PlayerClass::sorceror, most + most + 9, 2 * most + 2 * most - 2, most * most / 100, most + 10},
        };
        for (const Expected& expected : cases)
        {
            Player& player = bare(expected.playerClass, {2 + 2 * int32_t(expected.playerClass), 2});
            // The buckler goes on before the statistics are raised, so the block chance is worked
            // out from the largest dexterity.
            hold(player, buckler, Place::rightHand);
            player.mStats.mBaseStats = {int32_t(most), int32_t(most), int32_t(most), int32_t(most)};
            player.mStats.mLevel = int32_t(most);
            const LiveActorStats& stats = player.mStats.getCalculatedStats();
            SCOPED_TRACE(KzWorld::playerClassToString(expected.playerClass));
            EXPECT_EQ(stats.maxLife, expected.maxLife);
            EXPECT_EQ(stats.maxMana, expected.maxMana);
            EXPECT_EQ(stats.meleeDamageBonus, expected.meleeDamageBonus);
            EXPECT_EQ(stats.blockChance, expected.blockChance);
            // Ranged to-hit is 50 + dexterity with no level term, which the level-one values 70,
            // 80 and 65 also show.
            EXPECT_EQ(stats.rangedToHit, 50 + most);
        }
    }

    // One weapon row: the class, the synthetic item id, the expected attack and ranged attack
    // times, and the melee and ranged damage ranges. Only one of the two ranges is non-zero in a
    // row.
    struct WeaponCase
    {
        PlayerClass playerClass;
        int32_t weapon;
        int64_t attackTime, rangedAttackTime;
        int32_t meleeMin, meleeMax, rangedMin, rangedMax;
    };

    TEST_F(PlayerTest, weaponsSetDamageRangesAndAttackTimes)
    {
        // Two-handed weapons lie in both hands and count twice.
        const WeaponCase cases[] = {
            {PlayerClass::warrior, shortSword, 27, 0, 1, 5, 0, 0},
            {PlayerClass::warrior, club, 27, 0, 1, 5, 0, 0},
            {PlayerClass::warrior, axe, 30, 0, 4, 16, 0, 0},
            {PlayerClass::rogue, axe, 39, 0, 4, 16, 0, 0},
            {PlayerClass::rogue, shortBow, 30, 33, 0, 0, 2, 10},
            {PlayerClass::sorceror, shortStaff, 36, 0, 2, 10, 0, 0},
            {PlayerClass::sorceror, axe, 48, 0, 4, 16, 0, 0},
            {PlayerClass::sorceror, shortBow, 36, 48, 0, 0, 2, 10},
            {PlayerClass::warrior, shortStaff, 33, 0, 2, 10, 0, 0},
        };
        // x moves 2 columns per row, so each row's hero gets its own tile on row 8. Attack time
        // depends on the class as well as the weapon: the axe gives 30, 39 and 48 for the three
        // classes. Only the bow rows have a ranged attack time.
        int32_t x = 1;
        for (const WeaponCase& expected : cases)
        {
            Player& player = bare(expected.playerClass, {x, 8});
            x += 2;
            // Every row names the left hand; hold() adds the right hand itself for items whose
            // equip location asks for it.
            hold(player, expected.weapon, Place::leftHand);
            const LiveActorStats& stats = player.mStats.getCalculatedStats();
            SCOPED_TRACE(std::string(KzWorld::playerClassToString(expected.playerClass)) + " with item " +
                         std::to_string(expected.weapon));
            EXPECT_EQ(stats.attackTime, expected.attackTime);
            EXPECT_EQ(stats.rangedAttackTime, expected.rangedAttackTime);
            EXPECT_EQ(stats.meleeDamageMin, expected.meleeMin);
            EXPECT_EQ(stats.meleeDamageMax, expected.meleeMax);
            EXPECT_EQ(stats.rangedDamageMin, expected.rangedMin);
            EXPECT_EQ(stats.rangedDamageMax, expected.rangedMax);
        }
    }

    TEST_F(PlayerTest, statisticsAreWorkedOutAgainOnlyWhenSomethingTheyDependOnChanged)
    {
        Player& player = bare(PlayerClass::warrior);
        // out is a local copy. Its maxLife is set to a value no formula gives here, so any
        // recalculation would overwrite it visibly.
        LiveActorStats out = player.mStats.getCalculatedStats();
        out.maxLife = 1234;
        // Nothing has changed since the last calculation, so calculateStats leaves out untouched
        // and 1234 survives.
        player.calculateStats(out, player.mStats);
        EXPECT_EQ(out.maxLife, 1234);

        // Equipping the buckler counts as a change, so the next call rewrites out: life returns to
        // 70, and block chance becomes dexterity 20 + 30 = 50.
        hold(player, buckler, Place::rightHand);
        player.calculateStats(out, player.mStats);
        EXPECT_EQ(out.maxLife, 70);
        EXPECT_EQ(out.blockChance, 50);

        out.maxLife = 1234;
        // A level change also triggers recalculation: 2 × 25 + 2 × 2 + 18 = 72.
        player.mStats.mLevel = 2;
        player.calculateStats(out, player.mStats);
        EXPECT_EQ(out.maxLife, 72);
    }

    TEST_F(PlayerTest, killsGiveExperienceByTheLevelDifference)
    {
        Player& player = bare(PlayerClass::warrior);
        KzWorld::Monster& walker = addMonster("Grave Walker", *dungeon, {8, 8}); // worth 100
        // The rows fit 100 × (10 + monster level − player level) / 10 for a monster worth 100.
        // Level 1 against 3 gives 100 × 12 / 10 = 120. Level 20 against 3 comes out negative, and
        // that adds nothing.
        const std::tuple<int32_t, int32_t, int32_t> cases[] = {
            // player level, monster level, experience gained
            {1, 3, 120}, {5, 3, 80}, {4, 4, 100}, {20, 3, 0}, // the formula goes negative: nothing
            {1, 2, 110},
        };
        for (const auto& [playerLevel, monsterLevel, gained] : cases)
        {
            // Experience is reset for each row, so only that row's gain is read. The same walker
            // is reused with only its level changed.
            player.mStats.mExperience = 0;
            player.mStats.mLevel = playerLevel;
            walker.mStats.mLevel = monsterLevel;
            player.addExperience(walker);
            EXPECT_EQ(player.mStats.mExperience, gained) << playerLevel << " against " << monsterLevel;
        }
    }

    TEST_F(PlayerTest, experienceStopsAtTwoBillion)
    {
        Player& player = bare(PlayerClass::rogue);
        KzWorld::Monster& walker = addMonster("Grave Walker", *dungeon, {8, 8});
        walker.mStats.mLevel = player.mStats.mLevel;
        // At equal levels the walker is worth 100, so 1999999950 + 100 would pass two billion.
        // addExperience clamps at 2000000000, and a second kill at the cap leaves it there.
        player.mStats.mExperience = 1999999950;
        player.addExperience(walker);
        EXPECT_EQ(player.mStats.mExperience, 2000000000);
        player.addExperience(walker);
        EXPECT_EQ(player.mStats.mExperience, 2000000000);
        // The level never passes the table's size.
        EXPECT_EQ(player.mStats.mLevel, 50);
    }

    TEST_F(PlayerTest, reachingALevelThresholdRaisesTheLevelAndRefillsLifeAndMana)
    {
        // The tables need 2000 experience for level 2 and 8000 for level 3.
        Player& player = bare(PlayerClass::sorceror);
        KzWorld::Monster& walker = addMonster("Grave Walker", *dungeon, {8, 8});
        walker.mStats.mLevel = 1;
        player.mStats.mHp.current = 3;
        player.mStats.mMana.current = 0;

        // 1899 + 100 = 1999, one short of level 2, so neither the level nor the damaged life
        // changes.
        player.mStats.mExperience = 1899;
        player.addExperience(walker);
        EXPECT_EQ(player.mStats.mLevel, 1);
        EXPECT_EQ(player.mStats.mHp.current, 3);

        // The second kill reaches 2099 and level 2. Life refills to vitality 20 + 2 + 9 = 31, and
        // mana to 2 × 35 + 2 × 2 − 2 = 72.
        player.addExperience(walker);
        EXPECT_EQ(player.mStats.mExperience, 2099);
        EXPECT_EQ(player.mStats.mLevel, 2);
        EXPECT_EQ(player.mStats.mHp.current, 31);
        EXPECT_EQ(player.mStats.mMana.current, 72);
    }

    TEST_F(PlayerTest, onlyWarriorsHitCriticallyAndEachClassHasItsSkill)
    {
        EXPECT_TRUE(bare(PlayerClass::warrior, {1, 1}).canCriticalHit());
        EXPECT_FALSE(bare(PlayerClass::rogue, {3, 1}).canCriticalHit());
        EXPECT_FALSE(bare(PlayerClass::sorceror, {5, 1}).canCriticalHit());
        // getPlayers() keeps creation order here, so indexes 0, 1 and 2 are the warrior, rogue and
        // sorceror made just above.
        EXPECT_EQ(world->getPlayers()[0]->defaultSkill(), SpellId(26));
        EXPECT_EQ(world->getPlayers()[1]->defaultSkill(), SpellId(28));
        EXPECT_EQ(world->getPlayers()[2]->defaultSkill(), SpellId(27));
    }

    TEST_F(PlayerTest, theMeleeDamageTypeComesFromTheFirstWeaponKindFound)
    {
        // Each row is the left item, the right item and the expected type, with −1 meaning that
        // hand stays empty. The buckler rows show that a shield never sets the type: club with
        // buckler gives mace, and buckler alone gives none.
        const std::tuple<int32_t, int32_t, DamageType> cases[] = {
            {-1, -1, DamageType::none},
            {shortSword, -1, DamageType::sword},
            {club, buckler, DamageType::mace},
            {axe, axe, DamageType::axe},
            {shortBow, shortBow, DamageType::bow},
            {shortStaff, shortStaff, DamageType::staff},
            {-1, buckler, DamageType::none},
        };
        int32_t x = 1;
        for (const auto& [left, right, type] : cases)
        {
            Player& player = bare(PlayerClass::warrior, {x, 10});
            x += 2;
            // forcePlaceItem is called directly instead of hold(), so an item lands only where the
            // row puts it. Rows such as axe, axe fill both hands explicitly.
            if (left >= 0)
            {
                ASSERT_TRUE(player.mInventory.forcePlaceItem(make(left), EquipTarget{Place::leftHand, 0, 0}));
            }
            if (right >= 0)
            {
                ASSERT_TRUE(player.mInventory.forcePlaceItem(make(right), EquipTarget{Place::rightHand, 0, 0}));
            }
            EXPECT_EQ(player.getMeleeDamageType(), type) << left << ", " << right;
        }
    }

    TEST_F(PlayerTest, spritesFollowClassArmourWeaponsAndWhetherTheHeroIsInTown)
    {
        // The warrior attack animation is given 16 frames before the hero exists, and the melee
        // attack frame checked below is 15.
        renderer.services.setAnimLength("plrgfx/Warrior/wld/wldat.cl2", 16);
        // Unlike bare(), addPlayer equips the starting kit, so the requested sprites reflect the
        // kit's weapon and shield.
        Player& player = addPlayer(PlayerClass::warrior, *dungeon, {5, 5});
        const std::vector<std::string>& requests = renderer.services.requests;
        auto requested = [&](const std::string& path)
        { return std::find(requests.begin(), requests.end(), path) != requests.end(); };

        // The kit puts a sword into the left hand and a buckler into the right.
        EXPECT_TRUE(requested("plrgfx/Warrior/wld/wldas.cl2"));
        EXPECT_TRUE(requested("plrgfx/Warrior/wld/wldaw.cl2"));
        EXPECT_TRUE(requested("plrgfx/Warrior/wln/wlndt.cl2"));
        EXPECT_TRUE(requested("plrgfx/Warrior/wld/wldbl.cl2"));
        EXPECT_TRUE(requested("plrgfx/Warrior/wld/wldqm.cl2"));
        EXPECT_EQ(player.mMeleeAttackFrame, 15);

        KzWorld::GameLevel& town = addLevel(0);
        // Moving into the level 0 town makes the hero request further sprite paths, which are
        // checked next.
        player.teleport(&town, KzWorld::Position({4, 4}, Misc::Direction(Misc::Direction8::south)));
        EXPECT_TRUE(requested("plrgfx/Warrior/wld/wldst.cl2"));
        EXPECT_TRUE(requested("plrgfx/Warrior/wld/wldwl.cl2"));

        // Without a shield the block sprite is the hit sprite.
        player.mInventory.remove(EquipTarget{Place::rightHand, 0, 0});
        EXPECT_EQ(requests.back(), "plrgfx/Warrior/wls/wlsst.cl2");
        EXPECT_TRUE(requested("plrgfx/Warrior/wls/wlsht.cl2"));
        EXPECT_FALSE(requested("plrgfx/Warrior/wls/wlsbl.cl2"));
    }

    TEST_F(PlayerTest, spellsCostManaAndUnknownSpellsAreRefused)
    {
        Player& player = bare(PlayerClass::sorceror);
        // Three cases are refused and leave no pending spell: SpellId::none, an id past the known
        // spells, and the same id offset by 256.
        EXPECT_FALSE(player.castSpell(SpellId::none, {7, 7}));
        EXPECT_FALSE(player.castSpell(SpellId(99), {7, 7}));
        EXPECT_FALSE(player.castSpell(SpellId(256 + 99), {7, 7}));
        EXPECT_FALSE(player.mPendingSpell);

        // castSpell only records the spell and its target as pending. Mana is spent later, by
        // doSpellEffect.
        EXPECT_TRUE(player.castSpell(SpellId(1), {7, 7}));
        ASSERT_TRUE(player.mPendingSpell);
        EXPECT_EQ(player.mPendingSpell->first, SpellId(1));

        // Firebolt costs 6; mana never goes below 0.
        player.doSpellEffect(SpellId(1), {7, 7});
        // The level-one sorceror starts with 70 mana, so one firebolt leaves 70 − 6 = 64.
        EXPECT_EQ(player.mStats.mMana.current, 64);
        EXPECT_EQ(player.getMissiles().size(), 1u);
        player.mStats.mMana.current = 4;
        // With only 4 mana the firebolt still fires, and mana stops at 0 instead of reaching −2.
        // The unknown spell then adds no missile, so the count is 2.
        player.doSpellEffect(SpellId(1), {7, 7});
        EXPECT_EQ(player.mStats.mMana.current, 0);
        player.doSpellEffect(SpellId(99), {7, 7});
        EXPECT_EQ(player.getMissiles().size(), 2u);
    }

    TEST_F(PlayerTest, droppingPutsTheCursorItemNextToTheHeroTowardTheTile)
    {
        Player& player = bare(PlayerClass::rogue, {5, 5});
        // With nothing on the cursor there is nothing to drop, so dropItem fails.
        EXPECT_FALSE(player.dropItem({9, 9}));

        player.mInventory.setCursorHeld(make(shortSword));
        ASSERT_TRUE(player.dropItem({9, 9}));
        EXPECT_TRUE(player.mInventory.getCursorHeld().isEmpty());
        // From (5,5) toward (9,9), the item lands on the neighbour (6,6), not on the clicked tile.
        EXPECT_EQ(dungeon->getItemMap().getItems().count(KzWorld::Tile({6, 6})), 1u);

        // Onto its own tile when the tile is its own.
        player.mInventory.setCursorHeld(make(club));
        ASSERT_TRUE(player.dropItem({5, 5}));
        EXPECT_EQ(dungeon->getItemMap().getItems().count(KzWorld::Tile({5, 5})), 1u);
    }

    TEST_F(PlayerTest, theCurrentPlayerReachingAFriendlyNpcTalksToIt)
    {
        Player& player = bare(PlayerClass::warrior, {5, 5});
        const DiabloExe::Npc& record = *tables().getNpcs().front();
        // The NPC actor is built from the first NPC record in the loaded tables and stood at
        // (6,5), right next to the hero.
        KzWorld::Actor* npc = std::make_unique<KzWorld::Actor>(*world, record, tables()).release();
        npc->teleport(dungeon, KzWorld::Position({6, 5}, Misc::Direction(Misc::Direction8::south)));
        ASSERT_TRUE(player.canTalkTo(npc));
        // Neither the hero itself nor a null pointer counts as someone to talk to.
        EXPECT_FALSE(player.canTalkTo(&player));
        EXPECT_FALSE(player.canTalkTo(nullptr));

        // Another player's talk clears the target without opening anything.
        player.mTarget = KzWorld::Target(npc);
        // This hero is not yet the current player. Reaching the NPC clears the target, but no
        // panel is touched.
        player.update(false);
        EXPECT_FALSE(player.hasTarget());
        EXPECT_EQ(gui.closeAllPanelsCalls, 0);

        // Once the hero is the current player, the same update closes all panels once and passes
        // the NPC to the GUI's talk call.
        world->addCurrentPlayer(&player);
        player.mTarget = KzWorld::Target(npc);
        player.update(false);
        EXPECT_FALSE(player.hasTarget());
        EXPECT_EQ(gui.closeAllPanelsCalls, 1);
        ASSERT_EQ(gui.talkedTo.size(), 1u);
        EXPECT_EQ(gui.talkedTo[0], npc);
    }

    TEST_F(PlayerTest, aMonsterIsNoOneToTalkTo)
    {
        Player& player = bare(PlayerClass::warrior, {5, 5});
        KzWorld::Monster& monster = addMonster("Grave Walker", *dungeon, {6, 5});
        // Giving a monster talk data still does not make it someone to talk to.
        monster.mTalkData["talk"] = "Grr.";
        EXPECT_FALSE(player.canTalkTo(&monster));
    }

    TEST_F(PlayerTest, inventoryChangesPlaySoundsOnlyForTheCurrentCompletePlayer)
    {
        // addPlayer builds the complete hero, and equipping its kit plays no sound.
        Player& player = addPlayer(PlayerClass::rogue, *dungeon, {5, 5});
        EXPECT_TRUE(threadManager.sounds.empty());

        // The hero is not yet the current player, so putting an item on the cursor stays silent.
        player.mInventory.setCursorHeld(make(club));
        EXPECT_TRUE(threadManager.sounds.empty());

        world->addCurrentPlayer(&player);
        // As the current player, taking an item onto the cursor plays the grab sound once.
        player.mInventory.setCursorHeld(make(shortSword));
        ASSERT_EQ(threadManager.sounds.size(), 1u);
        EXPECT_EQ(threadManager.sounds[0], "sfx/items/invgrab.wav");

        // Clicking bag cell (9,0) with the sword on the cursor plays the sword's own placement
        // sound as the second sound.
        player.mInventory.slotClicked(EquipTarget{Place::inventory, 9, 0});
        ASSERT_EQ(threadManager.sounds.size(), 2u);
        EXPECT_EQ(threadManager.sounds[1], make(shortSword).getInvPlaceSoundPath());
    }
}
