/*
 * Drives World ticks through the fixture's step and checks what each tick does with player inputs.
 * Joins create players in the class order warrior, rogue, sorceror, place each on the free tile
 * nearest the town's up stairs and register the peer with the endpoint. A leave kills the player
 * where it stands. Inputs naming unknown, non-player or server ids are dropped. Several tests run
 * a second world alongside, either a reload of a save or a fresh game with the same seed, and
 * compare saved text. This shows that stray inputs change nothing and that a level with two heroes
 * runs once per tick. The last test shows that a level no hero stands on is not updated at all.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <climits>

#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <tests/fixtures/savetext.h>

namespace
{
    using namespace WorldTest;
    using KzWorld::GameLevel;
    using KzWorld::Player;
    using KzWorld::PlayerClass;
    using KzWorld::World;

    const Vec2<int32_t> townUpStairs(75, 68);

    std::string actorText(const KzWorld::Actor& actor)
    {
        // Serialises one actor through GameSaver into text, so the full state of two actors can be
        // compared by string equality.
        return Fixtures::saveText<KzSaveGame::GameSaver>(actor);
    }

    class TickTest : public WorldFixture
    {
    protected:
        // Every test starts from a new game with seed 11, whose town is level 0.
        TickTest() { newGame(game, 11); }

        World& world() { return *game.world; }
        GameLevel& town() { return *world().getLevel(0); }

        /// Joins the peer and returns its new player.
        Player& join(uint32_t peerId)
        {
            step(game, {joined(peerId)});
            // Assumes the join did add a player to the endpoint; the newest player is last in the
            // list.
            return *game.endpoint.players.back();
        }

        /// The first living monster of the level.
        KzWorld::Monster* firstMonster(GameLevel& level)
        {
            std::vector<KzWorld::Actor*> actors;
            level.getActors(actors);
            for (KzWorld::Actor* actor : actors)
                if (actor->getTypeId() == KzWorld::Monster::typeId && actor->hasStoredLife())
                    return static_cast<KzWorld::Monster*>(actor);
            return nullptr;
        }
    };

    TEST_F(TickTest, theFirstTickOfANewWorldIsTickOne)
    {
        // A new world is at tick 0, and each step advances it by exactly one.
        step(game);
        EXPECT_EQ(world().getCurrentTick(), 1);
        step(game);
        EXPECT_EQ(world().getCurrentTick(), 2);
    }

    TEST_F(TickTest, joiningPlayersAreWarriorRogueSorcerorInTurnOnTheFreeTileNearestTheUpStairs)
    {
        const PlayerClass classes[] = {PlayerClass::warrior, PlayerClass::rogue, PlayerClass::sorceror,
                                       PlayerClass::warrior};
        for (uint32_t peer = 1; peer <= 4; peer++)
        {
            // The expected tile is computed before the join, because the joining player then
            // occupies it and the next call would return another tile.
            Vec2<int32_t> expected = town().getFreeSpotNear(townUpStairs, INT32_MAX);
            Player& player = join(peer * 10);
            // The fourth join wraps back to warrior, so the classes cycle in a fixed order of
            // three.
            EXPECT_EQ(player.getClass(), classes[peer - 1]);
            EXPECT_EQ(player.getLevel(), &town());
            EXPECT_EQ(player.mMoveHandler.getCurrentPosition().current(), expected) << peer;
            EXPECT_EQ(player.mMoveHandler.getCurrentPosition().getDirection().getDirection8(), Misc::Direction8::south);
            EXPECT_TRUE(player.mPlayerInitialised);
            EXPECT_TRUE(game.endpoint.isPlayerRegistered(peer * 10));
        }
        // The first stands on the stairs, the others around them, each alone.
        EXPECT_EQ(game.endpoint.players[0]->mMoveHandler.getCurrentPosition().current(), townUpStairs);
        // (76, 68) is the nearest free tile once the stairs at (75, 68) are taken.
        EXPECT_EQ(game.endpoint.players[1]->mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(76, 68));
        ASSERT_EQ(world().getPlayers().size(), 4u);
        // The world lists players in strictly ascending id order, which follows their join order.
        for (size_t i = 1; i < world().getPlayers().size(); i++)
            EXPECT_LT(world().getPlayers()[i - 1]->getId(), world().getPlayers()[i]->getId());
    }

    TEST_F(TickTest, severalJoinsInOneTickArePlacedInListOrder)
    {
        // Three joins in one tick are handled in input order. They get the same class cycle as
        // separate ticks, and each lands on its own tile.
        step(game, {joined(1), joined(2), joined(3)});
        ASSERT_EQ(game.endpoint.players.size(), 3u);
        EXPECT_EQ(game.endpoint.players[0]->getClass(), PlayerClass::warrior);
        EXPECT_EQ(game.endpoint.players[1]->getClass(), PlayerClass::rogue);
        EXPECT_EQ(game.endpoint.players[2]->getClass(), PlayerClass::sorceror);
        EXPECT_NE(game.endpoint.players[0]->mMoveHandler.getCurrentPosition().current(),
                  game.endpoint.players[1]->mMoveHandler.getCurrentPosition().current());
    }

    TEST_F(TickTest, aRepeatedJoinMakesNoSecondPlayer)
    {
        join(5);
        // A repeated join of a registered peer, alone or twice in one tick, is ignored and does
        // not advance the class cycle, so the next class stays rogue.
        step(game, {joined(5)});
        step(game, {joined(5), joined(5)});
        EXPECT_EQ(world().getPlayers().size(), 1u);
        EXPECT_EQ(world().getNextPlayerClass(), PlayerClass::rogue);
    }

    TEST_F(TickTest, aJoinInATownWithNoFreeTileStandsOnTheStairs)
    {
        // A town of wall only: not one tile is free.
        Level::Dun walls(8, 8);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++)
                walls.get(x, y) = 2;
        Level::Level map(std::move(walls), "levels/towndata/town.til", "levels/towndata/town.min",
                         "levels/towndata/town.sol", "levels/towndata/town.cel", "", {}, {1, 1}, {5, 6}, {}, -1, 1);
        world().insertLevel(0, std::make_unique<GameLevel>(world(), std::move(map), 0));
        // With no free tile, getFreeSpotNear returns the invalid marker. The join then falls back
        // to the stairs tile (5, 6) itself, even for the second player, who ends up sharing it.
        ASSERT_EQ(town().getFreeSpotNear({5, 6}, INT32_MAX), Vec2<int32_t>::invalid());

        Player& first = join(1);
        Player& second = join(2);
        EXPECT_EQ(first.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(5, 6));
        EXPECT_EQ(second.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(5, 6));
        EXPECT_EQ(first.getLevel(), &town());
    }

    TEST_F(TickTest, withoutATownOrAnEndpointAJoinIsDropped)
    {
        // A world with no levels generated has no town, so the join is dropped and the peer is not
        // registered.
        std::unique_ptr<World> bare = makeWorld(11);
        Peer empty{std::move(bare), {}};
        step(empty, {joined(1)});
        EXPECT_TRUE(empty.world->getPlayers().empty());
        EXPECT_TRUE(empty.endpoint.registeredPeers.empty());

        // Clearing the engine's endpoint makes the world drop a join even when a town exists, and
        // the class cycle stays at warrior.
        engine.endpoint = nullptr;
        world().update(false, {joined(1)});
        EXPECT_TRUE(world().getPlayers().empty());
        EXPECT_EQ(world().getNextPlayerClass(), PlayerClass::warrior);
    }

    TEST_F(TickTest, aLeavingPlayerDiesWhereItStandsAndStaysOnItsLevel)
    {
        Player& player = join(1);
        // After dying, the player stays on its level and can still be found by id, so nothing
        // removes it from the world here.
        step(game, {left(player.getId())});
        EXPECT_TRUE(player.isDead());
        EXPECT_EQ(player.getLevel(), &town());
        EXPECT_EQ(world().getActorById(player.getId()), &player);
    }

    TEST_F(TickTest, strayInputsChangeNothing)
    {
        // Leaves of unknown ids, of the server's -1 and of a town NPC; commands
        // for a monster, an NPC or nobody: all dropped.
        Player& player = join(1);
        // Moving the hero to level 1 creates that dungeon level with its monsters.
        step(game, {changeLevel(player.getId(), 1)});
        GameLevel& dungeon = *player.getLevel();
        KzWorld::Monster* monster = firstMonster(dungeon);
        ASSERT_NE(monster, nullptr);
        std::vector<KzWorld::Actor*> townActors;
        town().getActors(townActors);
        // The hero has left the town, so the first town actor is one of the town's own actors.
        int32_t npc = townActors.front()->getId();

        // The twin is loaded from a save of this world, shares its endpoint and runs with no
        // inputs. Any effect of the stray inputs would show as a difference in the save text.
        Peer twin{load(game, saveText(world())), game.endpoint};
        const std::vector<KzWorld::PlayerInput> stray = {
            left(9999),
            left(-1),
            left(npc),
            left(monster->getId()),
            targetTile(monster->getId(), 3, 3),
            targetTile(npc, 3, 3),
            targetTile(-1, 3, 3),
            changeLevel(monster->getId(), 1),
        };
        // The comparison repeats over 30 ticks so that a delayed effect would also show, and the
        // failing tick is reported.
        for (int32_t tick = 0; tick < 30; tick++)
        {
            step(game, stray);
            step(twin);
            ASSERT_EQ(firstDifference(saveText(*twin.world), saveText(world())), "") << tick;
        }
        // The monster is still alive after every command aimed at it.
        EXPECT_TRUE(monster->hasStoredLife());
    }

    TEST_F(TickTest, aLevelWithTwoPlayersRunsOncePerTick)
    {
        // single only ever gets one join, so its town runs with one hero while the game's town has
        // two.
        Peer single;
        newGame(single, 11);
        join(1);
        join(2);
        // Both worlds have taken two steps at this point: game two join ticks, and single one join
        // tick and one empty tick. Their towns start the loop at the same tick.
        step(single, {joined(1)});
        step(single);
        ASSERT_EQ(world().getPlayers().size(), 2u);

        // The smith stands far from the heroes; his idle animation counts the
        // ticks his level ran.
        KzWorld::Actor* smith = town().getActorAt({62, 63});
        KzWorld::Actor* singleSmith = single.world->getLevel(0)->getActorAt({62, 63});
        ASSERT_NE(smith, nullptr);
        ASSERT_NE(singleSmith, nullptr);
        for (int32_t tick = 0; tick < 40; tick++)
        {
            step(game);
            step(single);
        }
        // Equal smith state means both towns ran the same number of times. A level updated once
        // per hero would have advanced the game's smith twice as far.
        EXPECT_EQ(actorText(*smith), actorText(*singleSmith));
    }

    TEST_F(TickTest, aLevelLeftByEveryHeroIsFrozenUntilOneComesBack)
    {
        Player& player = join(1);
        step(game, {changeLevel(player.getId(), 1)});
        GameLevel& dungeon = *player.getLevel();
        ASSERT_EQ(dungeon.getLevelIndex(), 1);
        // Let the monsters come at the hero, then leave them mid-chase.
        for (int32_t tick = 0; tick < 90; tick++)
            step(game, {targetTile(player.getId(), 20, 20)});
        // The hero returns to town, so no hero is left in the dungeon.
        step(game, {changeLevel(player.getId(), 0)});
        ASSERT_EQ(player.getLevel(), &town());

        // The snapshot is taken right after the hero left. After 300 ticks of town activity the
        // dungeon's save text must be identical, so nothing on it advances.
        std::string frozen = saveText(dungeon);
        for (int32_t tick = 0; tick < 300; tick++)
            step(game, {targetTile(player.getId(), 60 + tick % 7, 60)});
        EXPECT_EQ(saveText(dungeon), frozen);

        KzWorld::Monster* monster = firstMonster(dungeon);
        ASSERT_NE(monster, nullptr);
        std::string resting = actorText(*monster);
        // Once the hero is back, five ticks are enough to change the monster's saved state, which
        // shows the level runs again.
        step(game, {changeLevel(player.getId(), 1)});
        for (int32_t tick = 0; tick < 5; tick++)
            step(game);
        EXPECT_NE(actorText(*monster), resting);
    }
}
