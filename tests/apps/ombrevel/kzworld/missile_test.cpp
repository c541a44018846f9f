/*
 * Exercises missiles fired by a fighter on an open 40-by-40 level: flight and stopping rules,
 * lifetimes, fire-wall layout, damage, sounds, graphics files, saved state, and the refusal of ids
 * and spells the tables cannot back. Missiles are made through activateMissile or a spell. They
 * are advanced either one by one with update or by whole level ticks, which also remove completed
 * missiles from their creator. Sounds are read back from threads.sounds in the order they were
 * played. SpellStates checks when a cast releases its missiles against the caster's animation and
 * a queued attack.
 */
#include <apps/ombrevel/kzworld/missile/missile.h>

#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/statemachine.h>
#include <components/diabloexe/diabloexe.h>
#include <tests/apps/ombrevel/kzworld/actorworld.h>

#include <set>

namespace
{
    using namespace ActorTest;
    using KzWorld::AnimState;
    using KzWorld::Faction;
    using KzWorld::Missile::Missile;

    std::string soundOf(MissileId id, bool impact)
    {
        // The missile table row is found by the id cast to its low eight bits.
        const auto& data = tables().getMissileDataTable().at(uint8_t(id));
        return impact ? data.mImpactSound : data.mCastSound;
    }

    class Missiles : public ActorWorldTest
    {
    protected:
        Missiles() : level(addOpenLevel(40, 40)), hero(spawn(level, {2, 2})) {}

        Missile& fire(MissileId id, Vec2<int32_t> target)
        {
            // activateMissile appends to the creator's list, so back() is the missile just made. A
            // later level tick that completes it removes it, and the returned reference must not
            // be used after that.
            EXPECT_TRUE(hero.activateMissile(id, target));
            return *hero.getMissiles().back();
        }

        /// Updates the missile by itself until it completes (at most `limit`
        /// times); returns the number of updates.
        static int32_t runToCompletion(Missile& missile, int32_t limit = 2000)
        {
            // The count includes the update that completes the missile, so a missile living 480
            // ticks reports 481. The limit only stops a missile that never ends.
            int32_t updates = 0;
            while (!missile.isComplete() && updates < limit)
            {
                missile.update();
                updates++;
            }
            return updates;
        }

        int32_t life(const Actor& actor) const { return actor.mStats.mHp.current; }

        GameLevel& level;
        Fighter& hero;
    };

    TEST_F(Missiles, anArrowStopsOnTheFirstTileBeyondFifteenWithoutASound)
    {
        // Fired from (2, 2) towards (22, 22), the arrow is aimed far past its reach.
        Missile& arrow = fire(MissileId::arrow, {22, 22});
        EXPECT_EQ(threads.sounds, (std::vector<std::string>{soundOf(MissileId::arrow, false)}));
        const auto& graphic = *arrow.getGraphics().at(0);
        EXPECT_EQ(graphic.getMainAnimationPath(), "missiles/arrows.cl2");
        EXPECT_EQ(graphic.getSingleFrame(), 0) << "the 16-way facing of (+1, +1)";

        std::vector<Vec2<int32_t>> tiles;
        // A tile is recorded only when it differs from the last one, so tiles lists each tile
        // crossed once.
        while (!arrow.isComplete() && tiles.size() < 1000)
        {
            arrow.update();
            Vec2<int32_t> tile = graphic.mCurPos.current();
            if (tiles.empty() || tiles.back() != tile)
                tiles.push_back(tile);
        }
        auto distance = [](Vec2<int32_t> tile) { return (tile - Vec2<int32_t>(2, 2)).magnitudeSquared(); };
        ASSERT_GE(tiles.size(), 2u);
        // The limit 225 is 15 squared. (12, 12) lies at 10*10+10*10 = 200 from the source and is
        // still within, while (13, 13) lies at 242 and is the first tile beyond, where the arrow
        // stops.
        EXPECT_GT(distance(tiles.back()), 225);
        EXPECT_LE(distance(tiles[tiles.size() - 2]), 225);
        EXPECT_EQ(tiles.back(), Vec2<int32_t>(13, 13));
        // Running out of range plays no impact sound; only the cast sound is there.
        EXPECT_EQ(threads.sounds.size(), 1u);
    }

    TEST_F(Missiles, aCompleteMissileLeavesItsCreatorInTheSameTick)
    {
        // The same arrow on a level of its own, updated by hand, tells how many
        // ticks it flies.
        GameLevel& other = addOpenLevel(40, 40, 2);
        Fighter& archer = spawn(other, {2, 2});
        ASSERT_TRUE(archer.activateMissile(MissileId::arrow, {22, 22}));
        // The arrow's update count on its own level gives the number of ticks it lives.
        int32_t flight = runToCompletion(*archer.getMissiles()[0]);

        fire(MissileId::arrow, {22, 22});
        Missile* aura = &fire(ActorTest::aura, {5, 5});
        tick(level, flight - 1);
        // After flight - 1 ticks both missiles are still held.
        EXPECT_EQ(hero.getMissiles().size(), 2u);
        tick(level, 1);
        ASSERT_EQ(hero.getMissiles().size(), 1u);
        // On the tick the arrow completes it is removed, and only the aura is left.
        EXPECT_EQ(hero.getMissiles()[0].get(), aura);
    }

    TEST_F(Missiles, anArrowFliesThroughItsCreatorStopsAtFriendsAndHurtsEnemies)
    {
        Fighter& ally = spawn(level, {6, 6});
        Missile& first = fire(MissileId::arrow, {30, 30});
        runToCompletion(first);
        // The arrow passes through the hero's own tile at (2, 2) but stops on the ally's tile
        // without hurting it.
        EXPECT_EQ(first.getGraphics()[0]->mCurPos.current(), Vec2<int32_t>(6, 6));
        EXPECT_EQ(life(ally), 100);
        EXPECT_EQ(threads.sounds.size(), 1u) << "only the cast sound";

        ally.mFaction = Faction::monsters();
        Missile& second = fire(MissileId::arrow, {30, 30});
        // With the ally now an enemy and a scripted draw of 99, the arrow takes 10 of its 100 life
        // and plays its impact sound.
        script({99});
        runToCompletion(second);
        EXPECT_EQ(life(ally), 90);
        EXPECT_EQ(threads.sounds.back(), soundOf(MissileId::arrow, true));
    }

    TEST_F(Missiles, everyKindFliesOrBurnsForItsTimeAndEnds)
    {
        // Flying kinds end on their first tile beyond 15 from the source; the
        // others after 480 ticks of life, on their 481st update.
        for (MissileId id : {MissileId::arrow, firebolt, MissileId(56), firewall, MissileId(29), stormWall, aura})
        {
            Missile& missile = fire(id, {30, 30});
            int32_t updates = runToCompletion(missile);
            ASSERT_TRUE(missile.isComplete()) << int(id);
            // Only the linear movement rule counts as flying; every other kind is expected to end
            // on exactly its 481st update.
            bool flies = KzWorld::Missile::MissileMovement::get(id) == KzWorld::Missile::MissileMovement::Rule::linear;
            if (flies)
            {
                Vec2<int32_t> last = missile.getGraphics()[0]->mCurPos.current();
                EXPECT_GT((last - Vec2<int32_t>(2, 2)).magnitudeSquared(), 225) << int(id);
                EXPECT_LT(updates, 200) << int(id);
            }
            else
            {
                EXPECT_EQ(updates, 481) << int(id);
            }
        }
    }

    TEST_F(Missiles, aFireWallStandsAcrossTheLineOfFire)
    {
        // From (2, 2) to (6, 6) is the facing 0 degrees; the wall runs along
        // 270 degrees, (+1, -1), and 90 degrees, (-1, +1).
        Missile& wall = fire(firewall, {6, 6});
        std::vector<Vec2<int32_t>> tiles;
        for (const auto& graphic : wall.getGraphics())
            tiles.push_back(graphic->mCurPos.current());
        // Both halves start on the target tile, so (6, 6) appears twice. Six graphics then step
        // along (+1, -1) and six along (-1, +1).
        EXPECT_EQ(
            tiles,
            (std::vector<Vec2<int32_t>>{
                {6, 6}, {7, 5}, {8, 4}, {9, 3}, {10, 2}, {11, 1}, {6, 6}, {5, 7}, {4, 8}, {3, 9}, {2, 10}, {1, 11}}));
    }

    TEST_F(Missiles, aFireWallBurnsFor480TicksAndIsGoneOnTheTickItEnds)
    {
        fire(firewall, {6, 6});
        // After 480 level ticks every flame is still burning; the 481st tick completes and removes
        // the wall.
        tick(level, 480);
        ASSERT_EQ(hero.getMissiles().size(), 1u);
        for (const auto& graphic : hero.getMissiles()[0]->getGraphics())
            EXPECT_FALSE(graphic->isComplete());
        tick(level, 1);
        EXPECT_TRUE(hero.getMissiles().empty());
    }

    TEST_F(Missiles, aFireWallSavesAlikeWhetherItsFramesAreDrawnOrNot)
    {
        // Two walls side by side, one drawn after every update and one never:
        // the end of the flames' first animation must leave the same record.
        Missile& drawn = fire(firewall, {20, 10});
        Missile& undrawn = fire(firewall, {20, 10});
        for (int32_t i = 0; i < 60; i++)
        {
            drawn.update();
            undrawn.update();
            for (const auto& graphic : drawn.getGraphics())
                graphic->getCurrentFrame();
            // Reading frames with getCurrentFrame must not change the saved state; the two saves
            // are compared after each of 60 updates.
            ASSERT_EQ(saveText([&](KzSaveGame::GameSaver& saver) { drawn.save(saver); }),
                      saveText([&](KzSaveGame::GameSaver& saver) { undrawn.save(saver); }))
                << "update " << i + 1;
        }
    }

    TEST_F(Missiles, aFireWallGraphicOnAWallGoesOutAtOnceWithItsImpactSound)
    {
        GameLevel& walled = addLevel(
            {
                "........",
                "........",
                "........",
                ".....#..",
                "........",
                "........",
                "........",
                "........",
            },
            2);
        Fighter& caster = spawn(walled, {1, 1});
        ASSERT_TRUE(caster.activateMissile(stormWall, {4, 4}));
        Missile& wall = *caster.getMissiles()[0];
        // The cast sound is cleared so that only sounds from the first update are counted.
        threads.sounds.clear();
        wall.update();
        // (4, 4) + (1, -1) is the wall tile (5, 3); the wall's ends past the
        // level's edges go out too.
        std::vector<bool> out;
        for (const auto& graphic : wall.getGraphics())
            out.push_back(graphic->isComplete());
        // The first half runs (4, 4), (5, 3), (6, 2), (7, 1), (8, 0), (9, -1), going out at the
        // wall and at the two tiles past the 8-wide edge. The second half runs (4, 4), (3, 5), (2,
        // 6), (1, 7), (0, 8), (-1, 9), going out at the last two. That makes five, one impact
        // sound each.
        EXPECT_EQ(out,
                  (std::vector<bool>{false, true, false, false, true, true, false, false, false, false, true, true}));
        EXPECT_EQ(threads.sounds, std::vector<std::string>(5, soundOf(stormWall, true)));
    }

    TEST_F(Missiles, anEnemyInAFireWallIsHitByEveryGraphicOnItsTileEveryTick)
    {
        // The enemy stands on (6, 6), where both halves of the wall start, so two graphics cover
        // its tile.
        Fighter& enemy = spawn(level, {6, 6});
        enemy.mFaction = Faction::monsters();
        enemy.stats.hitRecoveryDamage = 1000;
        Missile& wall = fire(firewall, {6, 6});
        // Two scripted draws of 99 each cover one hit per graphic; each update takes 20 life, 100
        // to 80 to 60.
        script({99, 99});
        wall.update();
        EXPECT_EQ(life(enemy), 80);
        script({99, 99});
        wall.update();
        EXPECT_EQ(life(enemy), 60);
    }

    TEST_F(Missiles, anAuraHoversOverItsCreatorFor480Ticks)
    {
        // The hero walks towards (10, 2) while the aura is alive, so the aura has to follow a
        // moving creator.
        hero.mMoveHandler.setSpeed(FixedPoint(3));
        hero.mMoveHandler.setDestination({10, 2}, false);
        fire(aura, {30, 30});
        tick(level, 120);
        ASSERT_EQ(hero.getMissiles().size(), 1u);
        const auto& graphic = *hero.getMissiles()[0]->getGraphics()[0];
        // After 120 ticks the aura sits exactly on the hero's fractional position.
        EXPECT_EQ(graphic.mCurPos.getFractionalPos(), hero.mMoveHandler.getCurrentPosition().getFractionalPos());
        EXPECT_EQ(graphic.getMainAnimationPath(), "missiles/aura.cl2");
        // 120 + 361 = 481 ticks, one past the aura's 480, so it is gone.
        tick(level, 361);
        EXPECT_TRUE(hero.getMissiles().empty());
    }

    TEST_F(Missiles, aSixteenFileMissileTakesTheFileOfItsFacing)
    {
        Missile& bolt = fire(firebolt, {22, 2});
        // Fired due east from (2, 2) to (22, 2), the firebolt faces 14 of 16 and takes file 15. It
        // plays an animation rather than holding a single frame.
        EXPECT_EQ(bolt.getGraphics()[0]->getMainAnimationPath(), "missiles/firebolt15.cl2") << "facing 14 of 16";
        EXPECT_FALSE(bolt.getGraphics()[0]->getSingleFrame());
        // getGraphicsPath(0) gives the first of the sixteen files, not the one matching the
        // facing; the aura has a single file.
        EXPECT_EQ(bolt.getGraphicsPath(0), "missiles/firebolt1.cl2");
        EXPECT_EQ(fire(aura, {3, 3}).getGraphicsPath(0), "missiles/aura.cl2");
    }

    TEST_F(Missiles, missilesTheTablesCannotMakeAreRefused)
    {
        // no rules, too few files, not in the tables, out of the tables' key range
        for (MissileId id : {MissileId(2), shard, MissileId(57), MissileId(300), MissileId(-1)})
        {
            EXPECT_FALSE(Missile::isUsable(id)) << int(id);
            EXPECT_FALSE(hero.activateMissile(id, {5, 5})) << int(id);
        }
        EXPECT_TRUE(hero.getMissiles().empty());
        // A refused missile leaves no missile and plays no sound.
        EXPECT_TRUE(threads.sounds.empty());

        Fighter loose(*world);
        EXPECT_FALSE(loose.activateMissile(MissileId::arrow, {5, 5})) << "an actor on no level fires nothing";
    }

    TEST_F(Missiles, spellsThatCannotBeCastAreRefusedAlike)
    {
        for (SpellId spell : {ruleLessSpell, shortOfFilesSpell, unknownSpell, SpellId(-3), SpellId(1000)})
        {
            EXPECT_FALSE(KzWorld::isSpellCastable(spell)) << int(spell);
            EXPECT_FALSE(hero.castSpell(spell, {5, 5})) << int(spell);
            EXPECT_FALSE(hero.mPendingSpell);
            // doSpellEffect on a refused spell must also make no missiles and play no sound, which
            // is checked after the loop.
            hero.doSpellEffect(spell, {5, 5});
        }
        EXPECT_TRUE(hero.getMissiles().empty());
        EXPECT_TRUE(threads.sounds.empty());
        // A spell with no missile ids is still castable.
        EXPECT_TRUE(hero.castSpell(SpellId(26), {5, 5})) << "a spell without missiles";
    }

    TEST_F(Missiles, spellRowsAreFoundByTheLowEightBitsOfTheId)
    {
        for (int32_t id : {40, 26, 1})
        {
            const DiabloExe::SpellData* row = KzWorld::findSpell(SpellId(id));
            ASSERT_NE(row, nullptr) << id;
            // Adding or subtracting 256, or adding 0x7FFFFF00, keeps the low byte. For example, 40
            // - 256 = -216, whose low byte is 0x28, which is 40.
            for (int32_t same : {id + 256, id + 0x7FFFFF00, id - 256})
            {
                EXPECT_EQ(KzWorld::findSpell(SpellId(same)), row) << same;
                EXPECT_TRUE(KzWorld::isSpellCastable(SpellId(same))) << same;
            }
        }
        EXPECT_TRUE(hero.castSpell(SpellId(256 + 26), {5, 5}));
    }

    TEST_F(Missiles, aSpellMakesAMissileOfEachOfItsThreeIds)
    {
        hero.doSpellEffect(threeMissileSpell, {8, 8});
        std::vector<MissileId> ids;
        for (const auto& missile : hero.getMissiles())
            ids.push_back(missile->getMissileId());
        // The missiles are made in the order of the spell's three ids, and the spell's own sound
        // plays first.
        EXPECT_EQ(ids, (std::vector<MissileId>{firebolt, firewall, aura}));
        const auto& spell = tables().getSpellsTable().at(uint8_t(threeMissileSpell));
        EXPECT_EQ(threads.sounds.front(), spell.mSoundEffect);
    }

    // Uses the Missiles fixture unchanged; it only groups the spell-state tests.
    class SpellStates : public Missiles
    {
    };

    TEST_F(SpellStates, aCastLandsOnTheLastFrameOfItsAnimation)
    {
        ASSERT_TRUE(hero.castSpell(threeMissileSpell, {8, 8}));
        tick(level);
        auto* state = dynamic_cast<KzWorld::ActorState::SpellAttackState*>(hero.getStateMachine().getCurrentState());
        ASSERT_NE(state, nullptr);
        // The first tick pushes the spell state and starts the fire-spell animation.
        EXPECT_EQ(hero.mAnimation.mPlayingAnim, AnimState::fireSpell) << "the spell's kind is 0";
        // Five frames of 3 ticks: frame 4 shows from the 13th tick of the cast.
        tick(level, 11);
        // After 12 ticks of the cast nothing has been fired yet; the 13th releases all three
        // missiles at once.
        EXPECT_TRUE(hero.getMissiles().empty());
        tick(level, 1);
        EXPECT_EQ(hero.getMissiles().size(), 3u);
    }

    TEST_F(SpellStates, aForcedAttackGoesBeforeAPendingSpell)
    {
        hero.mMeleeAttackFrame = 3;
        hero.forceAttack({3, 2});
        ASSERT_TRUE(hero.castSpell(SpellId(1), {9, 9}));
        tick(level);
        EXPECT_EQ(hero.getStateMachine().getCurrentState()->getTypeId(), KzWorld::ActorState::MeleeAttackState::typeId);
        // The spell waits while the forced attack, queued first, is played.
        EXPECT_TRUE(hero.mPendingSpell);

        // A swing at an empty tile; the attack's 4 frames end after 12 ticks, the
        // idle follows on the next, the state pops on the one after, and the
        // spell starts on the tick after that.
        tick(level, 13);
        // A stack size of 1 means only the base state is left after the attack state has popped.
        EXPECT_EQ(hero.getStateMachine().size(), 1u);
        tick(level, 1);
        EXPECT_EQ(hero.getStateMachine().getCurrentState()->getTypeId(), KzWorld::ActorState::SpellAttackState::typeId);
        // The spell's kind 1 picks the lightning animation, and the pending spell is cleared once
        // it starts.
        EXPECT_EQ(hero.mAnimation.mPlayingAnim, AnimState::lightningSpell) << "the spell's kind is 1";
        EXPECT_FALSE(hero.mPendingSpell);
    }
}
