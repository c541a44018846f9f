#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/statemachine.h>

#include <functional>

namespace
{
    using namespace WorldTest;
    using KzWorld::Actor;
    using KzWorld::GameLevel;
    using KzWorld::Player;
    using KzWorld::PlayerInput;
    using KzWorld::World;

    constexpr int64_t runTicks = 2000;
    constexpr int64_t loadTick = 1000;

    /// The first living monster of the actor's level, in list order.
    const Actor* firstMonsterNear(const Actor& actor)
    {
        const GameLevel* level = actor.getLevel();
        if (!level)
            return nullptr;
        std::vector<Actor*> actors;
        level->getActors(actors);
        for (const Actor* other : actors)
            if (other->getTypeId() == KzWorld::Monster::typeId && other->hasStoredLife())
                return other;
        return nullptr;
    }

    /// The inputs of tick `tick` (the one about to run) for a game of three
    /// heroes: a Warrior who walks the town, goes down and fights, and comes
    /// back up; a Rogue who walks the town until its peer leaves; a Sorceror
    /// who follows the Warrior down, casts fire bolts at the monsters and
    /// comes back up, leaving the dungeon level frozen. Only ids and tiles of
    /// the world go into it, so every peer makes the same lists.
    std::vector<PlayerInput> script(const World& world, int64_t tick)
    {
        std::vector<PlayerInput> inputs;
        if (tick == 1 || tick == 3 || tick == 5)
            inputs.push_back(joined(uint32_t(tick)));

        const std::vector<Player*>& players = world.getPlayers();
        if (players.size() < 3)
            return inputs;
        const Player& warrior = *players[0];
        const Player& rogue = *players[1];
        const Player& sorceror = *players[2];
        const int32_t w = warrior.getId();
        const int32_t r = rogue.getId();
        const int32_t s = sorceror.getId();

        // The Warrior.
        if (tick < 200 && tick % 40 == 10)
            inputs.push_back(targetTile(w, 70 + int32_t(tick / 40) % 8, 60 + int32_t(tick / 40) % 5));
        else if (tick == 200)
            inputs.push_back(changeLevel(w, 1));
        else if (tick > 200 && tick < 1400)
        {
            const Actor* monster = firstMonsterNear(warrior);
            if (tick % 30 == 0 && monster)
                inputs.emplace_back(PlayerInput::TargetActorData{monster->getId()}, w);
            else if (tick % 45 == 7)
            {
                Vec2<int32_t> here = warrior.mMoveHandler.getCurrentPosition().current();
                inputs.emplace_back(PlayerInput::ForceAttackData{Vec2<int32_t>(here.x + 1, here.y)}, w);
            }
            else if (tick % 30 == 15 && !monster)
                inputs.push_back(targetTile(w, 8 + int32_t(tick % 20), 30));
        }
        else if (tick == 1400)
            inputs.push_back(changeLevel(w, 0));
        else if (tick > 1400 && tick % 50 == 0)
            inputs.push_back(targetTile(w, 60 + int32_t(tick / 50) % 10, 70));

        // The Rogue, until its peer leaves.
        if (tick < 1200 && tick % 35 == 3)
            inputs.push_back(targetTile(r, 40 + int32_t(tick * 7) % 20, 40 + int32_t(tick * 3) % 20));
        else if (tick == 1200)
            inputs.push_back(left(r));

        // The Sorceror.
        if (tick == 300)
            inputs.push_back(changeLevel(s, 1));
        else if (tick == 305)
            inputs.emplace_back(PlayerInput::SetActiveSpellData{1}, s);
        else if (tick > 305 && tick < 1750 && tick % 60 == 0)
        {
            const Actor* monster = firstMonsterNear(sorceror);
            Vec2<int32_t> aim = monster ? monster->mMoveHandler.getCurrentPosition().current() : Vec2<int32_t>(20, 20);
            inputs.emplace_back(PlayerInput::CastSpellData{aim.x, aim.y}, s);
        }
        else if (tick > 305 && tick < 1750 && tick % 60 == 30)
            inputs.push_back(targetTile(s, 10 + int32_t(tick % 17), 12 + int32_t(tick % 13)));
        else if (tick == 1750)
            inputs.push_back(changeLevel(s, 0));
        return inputs;
    }

    class DeterminismTest : public WorldFixture
    {
    protected:
        /// The first player (the Warrior) is every peer's current player.
        static void chooseCurrent(Peer& peer)
        {
            if (!peer.world->getCurrentPlayer() && !peer.world->getPlayers().empty())
                peer.world->setFirstPlayerAsCurrent();
        }
    };

    TEST_F(DeterminismTest, worldsFedTheSameInputsStayIdenticalAndALoadedWorldGoesOnAlike)
    {
        // Two worlds from one seed: the first is never drawn, the second is
        // drawn after every tick.
        Peer& first = game;
        Peer drawn;
        newGame(first, 1234);
        newGame(drawn, 1234);
        Peer loaded;

        KzRender::RenderState state;
        KzWorld::HoverStatus hover;
        bool fought = false;
        bool castMissiles = false;
        bool everyoneWentDown = false;
        std::string frozenDungeon;

        for (int64_t tick = 1; tick <= runTicks; tick++)
        {
            std::vector<PlayerInput> inputs = script(*first.world, tick);
            for (Peer* peer : {&first, &drawn, &loaded})
            {
                if (!peer->world)
                    continue;
                step(*peer, inputs);
                chooseCurrent(*peer);
            }

            // Drawing every tick, with the mouse over one actor after another,
            // changes nothing.
            std::vector<Actor*> actors;
            drawn.world->getAllActors(actors);
            hover.mHoveredActorId = actors[size_t(tick) % actors.size()]->getId();
            hover.mHoveredItemTile = Vec2<int32_t>(int32_t(tick % 40), int32_t(tick % 30));
            drawn.world->fillRenderState(&state, hover);
            if (GameLevel* level = drawn.world->getCurrentLevel())
                hover.getDescription(*level);

            const std::string text = saveText(*first.world);
            ASSERT_EQ(firstDifference(text, saveText(*drawn.world)), "") << "drawn world, tick " << tick;
            if (loaded.world)
            {
                ASSERT_EQ(firstDifference(text, saveText(*loaded.world)), "") << "loaded world, tick " << tick;
            }

            if (tick == loadTick)
            {
                loaded = loadedPeer(text, first);
                ASSERT_TRUE(loaded.world);
                EXPECT_EQ(firstDifference(text, saveText(*loaded.world)), "");
                loaded.world->setFirstPlayerAsCurrent();
            }

            // What the run went through.
            const std::vector<Player*>& players = first.world->getPlayers();
            if (players.size() == 3)
            {
                everyoneWentDown |=
                    players[0]->getLevel()->getLevelIndex() == 1 && players[2]->getLevel()->getLevelIndex() == 1;
                castMissiles |= !players[2]->getMissiles().empty();
            }
            // Level 1 is made at tick 200 (asking earlier would make it).
            if (GameLevel* dungeon = tick > 300 ? first.world->getLevel(1) : nullptr)
            {
                actors.clear();
                dungeon->getActors(actors);
                for (const Actor* actor : actors)
                    fought |= actor->getTypeId() == KzWorld::Monster::typeId && !actor->hasStoredLife();
            }
            if (tick == 1800)
                frozenDungeon = saveText(*first.world->getLevel(1));
        }

        EXPECT_TRUE(everyoneWentDown);
        EXPECT_TRUE(castMissiles);
        EXPECT_TRUE(fought);
        const std::vector<Player*>& players = first.world->getPlayers();
        ASSERT_EQ(players.size(), 3u);
        EXPECT_TRUE(players[1]->isDead());
        EXPECT_EQ(players[0]->getLevel()->getLevelIndex(), 0);
        EXPECT_EQ(players[2]->getLevel()->getLevelIndex(), 0);
        EXPECT_EQ(saveText(*first.world->getLevel(1)), frozenDungeon);
    }

    TEST_F(DeterminismTest, aWorldSavedOnTheTickAMonsterBlocksGoesOnAlikeOnceLoaded)
    {
        // A monster has no block sprite: its block plays the default sprite. A
        // Warrior strikes the monsters of level 1, which are made so far above
        // him that they block nearly every blow; the world is saved on the first
        // tick a block plays and loaded, and the three worlds (never drawn,
        // drawn, loaded) go on in lockstep.
        Peer& first = game;
        Peer drawn;
        newGame(first, 4321);
        newGame(drawn, 4321);
        Peer loaded;

        auto script = [](const World& world, int64_t tick)
        {
            std::vector<PlayerInput> inputs;
            if (tick == 1)
                inputs.push_back(joined(1));
            if (world.getPlayers().empty())
                return inputs;
            const Player& warrior = *world.getPlayers()[0];
            if (tick == 2)
                inputs.push_back(changeLevel(warrior.getId(), 1));
            else if (tick % 20 == 0)
                if (const Actor* monster = firstMonsterNear(warrior))
                    inputs.emplace_back(PlayerInput::TargetActorData{monster->getId()}, warrior.getId());
            return inputs;
        };
        auto blocking = [](World& world)
        {
            std::vector<Actor*> actors;
            world.getLevel(1)->getActors(actors);
            for (const Actor* actor : actors)
                if (actor->getTypeId() == KzWorld::Monster::typeId &&
                    actor->mAnimation.mPlayingAnim == KzWorld::AnimState::block)
                    return true;
            return false;
        };

        KzRender::RenderState state;
        KzWorld::HoverStatus hover;
        int64_t savedAt = 0;
        for (int64_t tick = 1; tick <= 4000 && (savedAt == 0 || tick <= savedAt + 300); tick++)
        {
            std::vector<PlayerInput> inputs = script(*first.world, tick);
            for (Peer* peer : {&first, &drawn, &loaded})
            {
                if (!peer->world)
                    continue;
                step(*peer, inputs);
                chooseCurrent(*peer);
            }
            drawn.world->fillRenderState(&state, hover);
            if (tick == 3)
            {
                for (Peer* peer : {&first, &drawn})
                {
                    std::vector<Actor*> actors;
                    peer->world->getLevel(1)->getActors(actors);
                    for (Actor* actor : actors)
                        if (actor->getTypeId() == KzWorld::Monster::typeId)
                            actor->mStats.mLevel = 60;
                }
            }

            const std::string text = saveText(*first.world);
            ASSERT_EQ(firstDifference(text, saveText(*drawn.world)), "") << "drawn world, tick " << tick;
            if (loaded.world)
            {
                ASSERT_EQ(firstDifference(text, saveText(*loaded.world)), "") << "loaded world, tick " << tick;
            }
            if (savedAt == 0 && tick > 3 && blocking(*first.world))
            {
                savedAt = tick;
                loaded = loadedPeer(text, first);
                ASSERT_TRUE(loaded.world);
                loaded.world->setFirstPlayerAsCurrent();
                ASSERT_TRUE(blocking(*loaded.world));
            }
        }
        EXPECT_NE(savedAt, 0) << "no monster blocked";
    }

    TEST_F(DeterminismTest, saveLoadSaveIsByteIdenticalWithEveryLevelMade)
    {
        newGame(game, 99);
        step(game, {joined(1), joined(2)});
        const std::vector<Player*>& players = game.world->getPlayers();
        step(game, {changeLevel(players[1]->getId(), 1)});
        for (size_t index = 1; index <= 16; index++)
            ASSERT_NE(game.world->getLevel(index), nullptr);
        for (int32_t tick = 0; tick < 30; tick++)
            step(game, {targetTile(players[1]->getId(), 20, 20), targetTile(players[0]->getId(), 60, 60)});

        std::string text = saveText(*game.world);
        std::unique_ptr<World> loaded = load(game, text);
        EXPECT_EQ(firstDifference(text, saveText(*loaded)), "");
        EXPECT_EQ(loaded->getCurrentPlayer(), nullptr);
        loaded->setFirstPlayerAsCurrent();
        ASSERT_NE(loaded->getCurrentPlayer(), nullptr);
        EXPECT_EQ(loaded->getCurrentPlayer()->getId(), players[0]->getId());
        EXPECT_EQ(loaded->getPlayers().size(), 2u);
    }

    TEST_F(DeterminismTest, aWorldSavedWhileAHeroWaitsToActGoesOnAlikeOnceLoaded)
    {
        // The compact game: a Warrior walks the town toward the item he
        // targets; on level 1 a Rogue fights the Grave Walker. Each case
        // brings it to a state that only the saved world can carry on, saves
        // it, and runs the original and the loaded world side by side.
        struct Waiting
        {
            const char* what;
            /// Brings the game into the state; false when it never got there.
            std::function<bool(KzWorld::Player& warrior, KzWorld::Player& rogue, Actor& monster)> reach;
        };
        auto stepUntil =
            [this](const std::function<std::vector<PlayerInput>()>& inputs, const std::function<bool()>& reached)
        {
            for (int32_t tick = 0; tick < 300; tick++)
            {
                step(game, inputs());
                if (reached())
                    return true;
            }
            return false;
        };
        auto at = [](const Actor& actor) { return actor.mMoveHandler.getCurrentPosition().current(); };

        const Waiting cases[] = {
            {"a forced attack asked for while the attack before it plays",
             [&](KzWorld::Player&, KzWorld::Player& rogue, Actor& monster)
             {
                 return stepUntil(
                     [&] { return std::vector{PlayerInput(PlayerInput::ForceAttackData{at(monster)}, rogue.getId())}; },
                     [&] { return rogue.mForceAttack.has_value(); });
             }},
            {"a spell asked for while the attack before it plays",
             [&](KzWorld::Player&, KzWorld::Player& rogue, Actor& monster)
             {
                 const Vec2<int32_t> aim = at(monster);
                 return stepUntil(
                     [&] {
                         return std::vector{PlayerInput(PlayerInput::CastSpellData{aim.x, aim.y}, rogue.getId())};
                     },
                     [&] { return rogue.mPendingSpell.has_value(); });
             }},
            {"an invulnerable hero whom a monster strikes",
             [&](KzWorld::Player&, KzWorld::Player& rogue, Actor&)
             {
                 // The engine's invulnerability option; a sturdy monster comes
                 // up beside her, and the state holds once it swings at her.
                 rogue.mInvuln = true;
                 GameLevel& dungeon = *rogue.getLevel();
                 Actor* king =
                     std::make_unique<KzWorld::Monster>(*game.world, tables().getMonster("Hollow King")).release();
                 const Vec2<int32_t> beside = dungeon.getFreeSpotNear(at(rogue) + Vec2<int32_t>(1, 0), 3);
                 king->teleport(&dungeon, KzWorld::Position(beside, Misc::Direction(Misc::Direction8::south)));
                 return stepUntil([] { return std::vector<PlayerInput>(); },
                                  [&] { return king->getStateMachine().size() > 1; });
             }},
            {"a floor item target whose item someone else took",
             [&](KzWorld::Player& warrior, KzWorld::Player&, Actor&)
             {
                 // What another hero's pickup leaves: the tile is empty, the
                 // Warrior still walks there.
                 return warrior.getLevel()->getItemMap().takeItemAt(KzWorld::Tile({4, 4})).has_value() &&
                        warrior.mTarget.getType() == KzWorld::Target::Type::Item;
             }},
        };

        for (const Waiting& waiting : cases)
        {
            // A new game whose peers have no players yet.
            game.endpoint = TestDoubles::FakeMultiplayer();
            buildCompactGame(game);
            KzWorld::Player& warrior = *game.world->getPlayers()[0];
            KzWorld::Player& rogue = *game.world->getPlayers()[1];
            std::vector<Actor*> dungeon;
            game.world->getLevel(1)->getActors(dungeon);
            Actor& monster = *dungeon.front();
            ASSERT_EQ(monster.getTypeId(), KzWorld::Monster::typeId);
            ASSERT_TRUE(waiting.reach(warrior, rogue, monster)) << waiting.what;

            const std::string text = saveText(*game.world);
            Peer loaded = loadedPeer(text, game);
            ASSERT_TRUE(loaded.world) << waiting.what;
            EXPECT_EQ(firstDifference(text, saveText(*loaded.world)), "") << waiting.what;
            for (int64_t tick = 1; tick <= 300; tick++)
            {
                step(game);
                step(loaded);
                const std::string difference = firstDifference(saveText(*game.world), saveText(*loaded.world));
                EXPECT_EQ(difference, "") << waiting.what << ", tick " << tick << " after the load";
                if (!difference.empty())
                    break;
            }
        }
    }
}
