/*
 * Tests melee combat between actors: the order and ranges of the random draws in a hit, how the
 * hit chance is clamped, monster-type damage changes, blocking, invulnerability, hit recovery,
 * killing blows, hit-sound templates and who may attack whom. The Combat fixture puts an attacker
 * and a monster-faction defender on neighbouring tiles of an open 8x8 level. Each test scripts the
 * values the RNG will return, calls doMeleeHit or takeDamage, and then checks the recorded draws,
 * the defender's life, the queued sounds and the playing animation. MeleeExchange runs the same
 * exchange through the actors' state machines tick by tick, so the number of ticks and the order
 * of the scripted values both matter.
 */
#include <apps/ombrevel/kzworld/actor.h>

#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/statemachine.h>
#include <tests/apps/ombrevel/kzworld/actorworld.h>

#include <tuple>

namespace
{
    using namespace ActorTest;
    using KzWorld::AnimState;
    using KzWorld::DamageType;
    using KzWorld::Faction;
    using Draws = std::vector<std::pair<int32_t, int32_t>>;

    class Combat : public ActorWorldTest
    {
    protected:
        // The attacker at (2, 2) and the defender at (3, 2) are neighbours, and the defender's
        // monster faction makes it a valid target. A maximum hit chance of 100 keeps the upper
        // clamp out of the way unless a test lowers it, and every test expects the defender to
        // start at 100 life.
        Combat() : level(addOpenLevel(8, 8)), attacker(spawn(level, {2, 2})), defender(spawn(level, {3, 2}))
        {
            defender.mFaction = Faction::monsters();
            attacker.stats.maxHitChance = 100;
            defender.stats.maxHitChance = 100;
            defender.heal();
        }

        // Reads the current hit points directly, so tests compare exact remaining life and not a
        // fraction of the maximum.
        int32_t life(const Actor& actor) const { return actor.mStats.mHp.current; }

        GameLevel& level;
        Fighter& attacker;
        Fighter& defender;
    };

    // The expected draws are, in order: swing sound variant (0..1), hit roll (0..99), damage
    // (min..max), critical roll (0..99) and the defender's block roll (0..99).
    TEST_F(Combat, aMeleeHitDrawsSwingHitDamageCriticalThenTheBlockRoll)
    {
        attacker.stats.meleeToHit = 50;
        attacker.stats.meleeToHitBonus = 10;
        attacker.stats.minHitChance = 15;
        attacker.stats.meleeDamageMin = 2;
        attacker.stats.meleeDamageMax = 6;
        attacker.stats.meleeDamageBonus = 1;
        attacker.critical = true;
        attacker.mStats.mLevel = 5;
        defender.stats.armorClass = 20;
        defender.stats.blockChance = 10;
        defender.stats.hitRecoveryDamage = 11;
        defender.mStats.mLevel = 3;

        // Swing sound 1, hit roll 30 < 50 + 10 - 20, damage 4 + 1, critical roll
        // 4 < level 5 doubles it, block roll 6 is not below 10 + 2 x (3 - 5).
        script({1, 30, 4, 4, 6});
        attacker.doMeleeHit(&defender);

        EXPECT_EQ(rng->draws, (Draws{{0, 1}, {0, 99}, {2, 6}, {0, 99}, {0, 99}}));
        // (4 + 1) doubled by the critical is 10, so 100 - 10 = 90.
        EXPECT_EQ(life(defender), 90);
        // The second sound is the hit sound, which is an empty path because the defender has no
        // sound template.
        EXPECT_EQ(threads.sounds, (std::vector<std::string>{"sfx/misc/swing.wav", ""}));
        EXPECT_NE(defender.mAnimation.mPlayingAnim, AnimState::hit) << "10 is below the recovery damage 11";
    }

    // Rows show the clamp: -40 and 0 both rise to the minimum 15, so 14 lands and 15 misses; 250
    // falls to 100, so even 99 lands; 60 sits inside the limits and is a strict bound, so 59 lands
    // and 60 misses.
    TEST_F(Combat, theHitChanceIsClampedBetweenTheActorsLimits)
    {
        attacker.stats.minHitChance = 15;
        attacker.stats.maxHitChance = 100;
        attacker.stats.meleeDamageMin = attacker.stats.meleeDamageMax = 3;

        // to-hit value, hit roll, whether the swing lands
        for (auto [toHit, roll, lands] : {std::tuple{-40, 14, true},
                                          {-40, 15, false},
                                          {250, 99, true},
                                          {60, 59, true},
                                          {60, 60, false},
                                          {0, 14, true}})
        {
            attacker.stats.meleeToHit = toHit;
            // Each row starts from full life and an empty draw log, so the life and draw-count
            // checks see only this row's swing.
            defender.heal();
            rng->draws.clear();
            // Swing sound variant 0 and then the row's hit roll.
            script({0, roll});
            // Only a landing swing reaches the block roll, and 99 makes sure it does not block.
            if (lands)
                script({99});
            attacker.doMeleeHit(&defender);
            // A fixed damage of 3 leaves 97 after a hit.
            EXPECT_EQ(life(defender), lands ? 97 : 100) << toHit << " rolled " << roll;
            // A miss draws nothing after its roll.
            EXPECT_EQ(rng->draws.size(), lands ? 3u : 2u) << toHit << " rolled " << roll;
            // Let the defender stand still again for the next block roll.
            defender.mAnimation.playAnimation(AnimState::idle, KzRender::AnimationPlayer::AnimationType::Looped);
        }
    }

    // Against 7 damage, type 0 takes 3 less from swords and 3 more from maces, type 2 is the
    // reverse, and any other pairing, including types 1 and 3, takes the 7 unchanged.
    TEST_F(Combat, monsterTypesChangeSwordAndMaceDamage)
    {
        // monster type, damage type, damage taken from 7
        for (auto [type, weapon, taken] : {std::tuple{0, DamageType::sword, 4},
                                           {0, DamageType::mace, 10},
                                           {0, DamageType::axe, 7},
                                           {2, DamageType::sword, 10},
                                           {2, DamageType::mace, 4},
                                           {2, DamageType::bow, 7},
                                           {1, DamageType::sword, 7},
                                           {3, DamageType::mace, 7}})
        {
            defender.heal();
            defender.mMonsterType = uint8_t(type);
            // Block roll 99, so the defender does not block and the damage change alone decides
            // the result.
            script({99});
            defender.takeDamage(7, &attacker, weapon);
            EXPECT_EQ(life(defender), 100 - taken) << "type " << type << " weapon " << int(weapon);
            // Resetting to idle lets the next row roll for a block, because no block is rolled
            // during a hit animation.
            defender.mAnimation.playAnimation(AnimState::idle, KzRender::AnimationPlayer::AnimationType::Looped);
        }
    }

    // The threshold is 30 + 2 x (4 - 2) = 34: a roll of 33 blocks and a roll of 34 does not.
    TEST_F(Combat, aBlockNeedsChancePlusTwicePerLevelAboveTheRoll)
    {
        defender.stats.blockChance = 30;
        defender.mStats.mLevel = 4;
        attacker.mStats.mLevel = 2;

        script({33});
        defender.takeDamage(20, &attacker, DamageType::none);
        EXPECT_EQ(life(defender), 100);
        // A block takes no life, plays the block animation and queues no sound.
        EXPECT_EQ(defender.mAnimation.mPlayingAnim, AnimState::block);
        EXPECT_TRUE(threads.sounds.empty());

        // Back to idle, since the block animation would otherwise decide the next call.
        defender.mAnimation.playAnimation(AnimState::idle, KzRender::AnimationPlayer::AnimationType::Looped);
        script({34});
        defender.takeDamage(20, &attacker, DamageType::none);
        EXPECT_EQ(life(defender), 80);
    }

    // With a block chance of 100, any block roll would stop the damage, so full damage plus an
    // empty draw log show that no roll was made.
    TEST_F(Combat, noBlockRollWhileMovingOrRecoveringFromAHit)
    {
        defender.stats.blockChance = 100;
        // A hit animation already playing stands for recovering from an earlier hit.
        defender.mAnimation.interruptAnimation(AnimState::hit, KzRender::AnimationPlayer::AnimationType::Once);
        defender.takeDamage(5, &attacker, DamageType::none);
        EXPECT_EQ(life(defender), 95);

        // The walker spawns away from the fighters so that its path is not blocked.
        Fighter& walker = spawn(level, {5, 5});
        walker.mMoveHandler.setSpeed(FixedPoint(2));
        walker.mMoveHandler.setDestination({6, 5}, false);
        // Actor 3 searches its path on tick 3 and starts stepping then.
        tick(level, 3);
        ASSERT_TRUE(walker.mMoveHandler.moving());
        // The block chance is set only after ticking, once the walker is already moving.
        walker.stats.blockChance = 100;
        walker.takeDamage(5, &attacker, DamageType::none);
        EXPECT_EQ(life(walker), 95);
        // The log covers both calls: neither the recovering defender nor the moving walker drew
        // anything.
        EXPECT_TRUE(rng->draws.empty());
    }

    // Invulnerability ends the call before any roll, sound or animation; the animation stays none
    // because the defender has not been ticked since it spawned.
    TEST_F(Combat, anInvulnerableActorIsUntouched)
    {
        defender.mInvuln = true;
        defender.stats.blockChance = 50;
        defender.takeDamage(500, &attacker, DamageType::sword);
        EXPECT_EQ(life(defender), 100);
        EXPECT_TRUE(rng->draws.empty());
        EXPECT_TRUE(threads.sounds.empty());
        EXPECT_EQ(defender.mAnimation.mPlayingAnim, AnimState::none);
    }

    // The recovery threshold is inclusive: 4 damage leaves the current animation alone and 5
    // starts the hit animation. Each call scripts 99 for its block roll.
    TEST_F(Combat, aHitOfTheRecoveryDamageInterruptsOneLessDoesNot)
    {
        defender.stats.hitRecoveryDamage = 5;
        script({99});
        defender.takeDamage(4, &attacker, DamageType::none);
        EXPECT_NE(defender.mAnimation.mPlayingAnim, AnimState::hit);
        script({99});
        defender.takeDamage(5, &attacker, DamageType::none);
        EXPECT_EQ(defender.mAnimation.mPlayingAnim, AnimState::hit);
    }

    TEST_F(Combat, aKillingBlowKillsAndTellsTheAttacker)
    {
        defender.mSoundPath = "monsters/zombie/zombie{}{}.wav";
        attacker.stats.meleeToHit = 100;
        // 150 damage against 100 life checks that life stops at 0 and does not go negative.
        attacker.stats.meleeDamageMin = attacker.stats.meleeDamageMax = 150;
        // Swing, hit roll, block roll, death sound variant.
        script({0, 0, 99, 2});
        attacker.doMeleeHit(&defender);

        EXPECT_EQ(life(defender), 0);
        EXPECT_TRUE(defender.isDead());
        EXPECT_EQ(defender.mAnimation.mPlayingAnim, AnimState::dead);
        // The template's two placeholders become the letter d and the drawn variant 2.
        EXPECT_EQ(threads.sounds.back(), "monsters/zombie/zombied2.wav");
        // The test fighter records every actor it killed, and this blow must add exactly the
        // defender.
        EXPECT_EQ(attacker.killed, (std::vector<Actor*>{&defender}));
    }

    // Only plain {} placeholders are filled, the first with the letter h and the second with the
    // drawn variant; other brace text such as {x}, {0}, {:>5} or }} stays as written. With one
    // placeholder the variant is dropped, as in sfx/{0}/h.wav.
    TEST_F(Combat, soundTemplatesAreFilledAsPlainText)
    {
        // template, letter, drawn variant, path
        for (auto [pattern, variant, expected] :
             {std::tuple{"monsters/zombie/zombie{}{}.wav", 1, "monsters/zombie/zombieh1.wav"},
              {"monsters/{x}/z{}{}.wav", 2, "monsters/{x}/zh2.wav"},
              {"sfx/{0}/{}.wav", 1, "sfx/{0}/h.wav"},
              {"sfx/{:>5}{}}}{", 2, "sfx/{:>5}h}}{"},
              {"plain.wav", 1, "plain.wav"}})
        {
            defender.mSoundPath = pattern;
            // Scripts the variant that the template's second placeholder receives.
            script({variant});
            EXPECT_EQ(defender.getHitWav(), expected) << pattern;
        }
        defender.mSoundPath.clear();
        // Clearing the log isolates the empty-template call, which must make no draw at all.
        rng->draws.clear();
        EXPECT_EQ(defender.getHitWav(), "");
        EXPECT_TRUE(rng->draws.empty()) << "no template, no draw";
    }

    // A friend of the attacker spawns at (1, 2) with the default faction, so the only difference
    // from the defender is faction.
    TEST_F(Combat, actorsAttackOnlyLivingActorsOfTheOtherSide)
    {
        Fighter& friendOfAttacker = spawn(level, {1, 2});
        EXPECT_TRUE(attacker.canIAttack(&defender));
        EXPECT_FALSE(attacker.canIAttack(&friendOfAttacker));
        EXPECT_FALSE(attacker.canIAttack(&attacker));
        EXPECT_FALSE(attacker.canIAttack(nullptr));
        EXPECT_TRUE(attacker.canInteractWith(&friendOfAttacker));

        // Setting the maximum life to 0 makes the defender count as not living, which removes it
        // both as a target and as something to interact with.
        defender.stats.maxLife = 0;
        EXPECT_FALSE(attacker.canIAttack(&defender)) << "the refresh lowers its life to the new maximum 0";
        EXPECT_FALSE(attacker.canInteractWith(&defender));
    }

    // The whole exchange through the state machines: both fighters target each
    // other, push their melee states on the first tick, and strike when their
    // 4-frame attack animation (3 ticks a frame) shows frame 2, on tick 7.
    class MeleeExchange : public Combat
    {
    protected:
        // Both fighters strike on frame 2 of their attack, hit below a roll of 60, deal 1..8
        // damage, start recovery at 4 damage and block below 5. Only the defender has a sound
        // template, so only its hit sound draws a variant.
        MeleeExchange()
        {
            for (Fighter* fighter : {&attacker, &defender})
            {
                fighter->mMeleeAttackFrame = 2;
                fighter->stats.meleeToHit = 60;
                fighter->stats.minHitChance = 15;
                fighter->stats.meleeDamageMin = 1;
                fighter->stats.meleeDamageMax = 8;
                fighter->stats.hitRecoveryDamage = 4;
                fighter->stats.blockChance = 5;
            }
            defender.mSoundPath = "monsters/fallen/fallen{}{}.wav";
            attacker.mTarget = KzWorld::Target(&defender);
            defender.mTarget = KzWorld::Target(&attacker);
        }
    };

    TEST_F(MeleeExchange, aMissLetsTheOtherSideStrikeInTheSameTick)
    {
        // Six ticks bring both fighters into their melee states without reaching the strike frame,
        // so nothing has been drawn yet.
        tick(level, 6);
        EXPECT_TRUE(rng->draws.empty());
        EXPECT_EQ(attacker.getStateMachine().getCurrentState()->getTypeId(),
                  KzWorld::ActorState::MeleeAttackState::typeId);
        // The target is cleared once the melee state is pushed.
        EXPECT_FALSE(attacker.hasTarget());
        EXPECT_EQ(attacker.mMoveHandler.getCurrentPosition().getDirection().getDirection8(),
                  Misc::Direction8::south_east)
            << "turned toward the defender at (3, 2)";

        // The attacker swings (sound 0) and misses (60 >= 60); the defender swings
        // (sound 1), hits (10), rolls 3 + 0 damage and the attacker, standing, rolls
        // 50 against its block chance 5.
        script({0, 60, 1, 10, 3, 50});
        tick(level, 1);
        // The attacker's miss ends its strike after two draws, with no damage or block roll; the
        // defender's hit adds sound, roll, damage and the attacker's block roll.
        EXPECT_EQ(rng->draws, (Draws{{0, 1}, {0, 99}, {0, 1}, {0, 99}, {1, 8}, {0, 99}}));
        EXPECT_EQ(life(attacker), 97);
        EXPECT_EQ(life(defender), 100);
        EXPECT_EQ(attacker.mAnimation.mPlayingAnim, AnimState::attack)
            << "3 is below the recovery damage 4: the attack plays on";
    }

    // Five damage against recovery 4 puts the defender into its hit animation before its own
    // strike frame in the same tick, so the defender never swings.
    TEST_F(MeleeExchange, aHitAtTheRecoveryDamageCostsTheOtherSideItsAttack)
    {
        tick(level, 6);
        // Swing, hit (10 < 60), damage 5, the defender's block roll 50.
        script({0, 10, 5, 50, 1});
        tick(level, 1);
        EXPECT_EQ(life(defender), 95);
        EXPECT_EQ(defender.mAnimation.mPlayingAnim, AnimState::hit);
        EXPECT_EQ(threads.sounds.back(), "monsters/fallen/fallenh1.wav");
        EXPECT_EQ(rng->draws.size(), 5u) << "the hit sound's variant is the fifth draw";

        // The hit animation (2 frames of 3 ticks) ends, the cut attack is not
        // resumed, and the defender's attack state pops without a swing.
        script({});
        tick(level, 12);
        EXPECT_EQ(rng->draws.size(), 5u);
        EXPECT_EQ(life(attacker), 100);
        // A stack size of 1 means each machine is back to its base state with the attack state
        // popped.
        EXPECT_EQ(defender.getStateMachine().size(), 1u);
        EXPECT_EQ(attacker.getStateMachine().size(), 1u) << "its own attack ended after its 4 frames";
    }

    // The defender is untargeted so that it never strikes. After one tick the attacker's melee
    // state has been pushed toward (3, 2), and the swing six ticks later hits whoever stands there
    // then.
    TEST_F(MeleeExchange, aSwingLandsOnWhoeverStandsTowardTheSavedTile)
    {
        defender.mTarget.clear();
        tick(level, 1);
        Fighter& bystander = spawn(level, {5, 5});
        bystander.mFaction = Faction::monsters();
        // The defender steps away; the bystander takes its place.
        defender.teleport(&level, KzWorld::Position({6, 6}, Misc::Direction(Misc::Direction8::south)));
        bystander.teleport(&level, KzWorld::Position({3, 2}, Misc::Direction(Misc::Direction8::south)));
        // Five more ticks make six, one short of the strike.
        tick(level, 5);
        // Swing, hit roll 0, damage 2 and the bystander's block roll 99, so the bystander is left
        // at 98.
        script({0, 0, 2, 99});
        tick(level, 1);
        EXPECT_EQ(life(bystander), 98);
        EXPECT_EQ(life(defender), 100);
    }

    // Without anyone on the saved tile, the strike tick passes with no swing sound, hit roll or
    // damage draw.
    TEST_F(MeleeExchange, aSwingAtAnEmptyTileIsAMissWithoutSoundOrDraw)
    {
        defender.mTarget.clear();
        tick(level, 1);
        defender.teleport(&level, KzWorld::Position({6, 6}, Misc::Direction(Misc::Direction8::south)));
        // Six more ticks make seven in all, which covers the strike tick.
        tick(level, 6);
        EXPECT_TRUE(rng->draws.empty());
        EXPECT_TRUE(threads.sounds.empty());
    }
}
