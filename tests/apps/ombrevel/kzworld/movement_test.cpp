/*
 * Checks how single Position values step and drift, then how actors in a test world schedule path
 * searches and walk them with MovementHandler. The Position tests drive update() by hand with
 * distances and read back the tile, the distance left over and the moving flag. The Movement
 * fixture spawns walkers into levels from ActorWorldTest and advances whole ticks, so searches,
 * steps and animation run in the order the world gives them. Most expectations are tick numbers
 * worked out from an actor's id modulo 3, its path rate and its speed of 2.5 tiles a second.
 */
#include <apps/ombrevel/kzworld/movementhandler.h>

#include <apps/ombrevel/kzworld/pathfinding.h>
#include <apps/ombrevel/kzworld/position.h>
#include <components/random/rngmersennetwister.h>
#include <tests/apps/ombrevel/kzworld/actorworld.h>

#include <limits>
#include <map>
#include <tuple>

namespace
{
    using namespace ActorTest;
    using KzWorld::MovementHandler;
    using KzWorld::Position;
    using Misc::Direction;
    using Misc::Direction8;

    Position standing(Vec2<int32_t> tile, Direction8 facing = Direction8::south)
    {
        return Position(tile, Direction(facing));
    }

    TEST(PositionTest, aStepReachesItsTileAndHandsBackWhatIsLeft)
    {
        Position position = standing({5, 5});
        position.gridMoveInDirection(Direction8::west); // (-1, +1)
        EXPECT_EQ(position.next(), Vec2<int32_t>(4, 6));

        // A diagonal step is sqrt(2) tiles long.
        EXPECT_EQ(position.update(FixedPoint("0.5")), FixedPoint(0));
        // While a step is under way, current() still reports the tile being left; only an update
        // that covers the whole step moves it.
        EXPECT_EQ(position.current(), Vec2<int32_t>(5, 5));
        EXPECT_TRUE(position.isMoving());

        // The first update used 0.5 of the diagonal's length of about 1.414, so about 0.914 was
        // still owed; of the 2 given, 2 - 0.914 ≈ 1.086 comes back, which the bounds below
        // bracket.
        FixedPoint left = position.update(FixedPoint(2));
        EXPECT_EQ(position.current(), Vec2<int32_t>(4, 6));
        EXPECT_EQ(position.getFractionalPos(), Vec2<FixedPoint>(FixedPoint(4), FixedPoint(6)));
        EXPECT_FALSE(position.isMoving());
        EXPECT_GT(left, FixedPoint("1.08"));
        EXPECT_LT(left, FixedPoint("1.09"));

        EXPECT_EQ(position.update(FixedPoint(1)), FixedPoint(1)) << "a stopped position keeps the whole distance";
    }

    TEST(PositionTest, freeMovementFollowsTheFacingAndTakesTheFlooredTile)
    {
        // From (2, 2), three updates of 0.5 add 1.5 of distance along the facing, which leaves
        // each coordinate above 3 and short of 4, so the floored tile is (3, 3); free movement has
        // no target tile, so the position keeps moving.
        Position position = standing({2, 2}, Direction8::south); // toward (+1, +1)
        position.setFreeMovement();
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(position.update(FixedPoint("0.5")), FixedPoint(0));
        EXPECT_EQ(position.current(), Vec2<int32_t>(3, 3));
        EXPECT_TRUE(position.isMoving());
    }

    TEST(PositionTest, nearMeansAtMostOneTileApartInBothAxes)
    {
        // Near means both |dx| and |dy| are at most 1 from (5, 5): (6, 4), (5, 5) and (4, 6) pass,
        // (7, 5) and (5, 3) are two off in one axis, and an x of INT32_MIN, the farthest a tile
        // can sit, must also read as far.
        for (auto [other, near] : {std::pair{Vec2<int32_t>(6, 4), true},
                                   {Vec2<int32_t>(5, 5), true},
                                   {Vec2<int32_t>(4, 6), true},
                                   {Vec2<int32_t>(7, 5), false},
                                   {Vec2<int32_t>(5, 3), false},
                                   {Vec2<int32_t>(INT32_MIN, 5), false}})
            EXPECT_EQ(standing({5, 5}).isNear(standing(other)), near) << other.x << ", " << other.y;
    }

    class Movement : public ActorWorldTest
    {
    protected:
        /// Actors that only walk; ids from 1 in spawn order.
        Fighter& walker(GameLevel& level, Vec2<int32_t> tile, int64_t rate = 60)
        {
            Fighter& actor = spawn(level, tile);
            // 2.5 tiles a second is 2.5 / 60 of a tile each tick, the figure the arrival and
            // waiting tests count with.
            actor.mMoveHandler.setSpeed(FixedPoint("2.5"));
            actor.mMoveHandler.setPathRateTicks(rate);
            return actor;
        }
    };

    // Ticks 1 to 3 cover every remainder modulo 3, so each of the six walkers has searched once by
    // tick 3; a remainder of 0 maps to tick 3.
    TEST_F(Movement, theFirstSearchOfEachActorFallsOnTheTickOfItsIdModuloThree)
    {
        GameLevel& level = addOpenLevel(20, 20);
        std::vector<Fighter*> actors;
        for (int32_t i = 0; i < 6; i++)
        {
            actors.push_back(&walker(level, {2 * i, 0}));
            actors.back()->mMoveHandler.setDestination({2 * i, 10}, false);
        }
        tick(level, 3);
        // actor id, tick of its first search
        for (auto [id, searched] : {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 2}, {6, 3}})
        {
            ASSERT_EQ(actors[size_t(id - 1)]->getId(), id);
            EXPECT_EQ(actors[size_t(id - 1)]->mMoveHandler.getLastRepathed(), searched) << "actor " << id;
        }
    }

    // The goal (7, 2) sits inside a closed ring of walls, so every search fails, the path stays
    // empty and the walker searches again each time it is due. For example, at rate 60 a search on
    // tick 1 is followed by one on tick 64.
    TEST_F(Movement, aWalledInGoalIsSearchedForEveryRatePlusThreeTicks)
    {
        GameLevel& level = addLevel({
            "..........",
            "......###.",
            "......#.#.",
            "......###.",
            "..........",
            "..........",
        });
        // period, ticks between searches: the least span above the period whose
        // ends agree modulo 3
        for (auto [rate, gap] :
             {std::pair{int64_t(60), int64_t(63)}, {int64_t(6), int64_t(9)}, {int64_t(0), int64_t(3)}})
        {
            Fighter& actor = walker(level, {0, 5}, rate);
            actor.mMoveHandler.setDestination({7, 2}, false);
            std::vector<int64_t> searches;
            for (int32_t t = 0; t < 200; t++)
            {
                int64_t before = actor.mMoveHandler.getLastRepathed();
                tick(level);
                if (actor.mMoveHandler.getLastRepathed() != before)
                    searches.push_back(world->getCurrentTick());
            }
            ASSERT_GE(searches.size(), 3u) << "period " << rate;
            for (size_t i = 1; i < searches.size(); i++)
                EXPECT_EQ(searches[i] - searches[i - 1], gap) << "period " << rate;
            EXPECT_TRUE(actor.mMoveHandler.getCurrentPath().empty());
            // Each rate spawns a fresh walker, so the previous one is moved to (9, 5) and given
            // its own tile as goal before the next walker's searches are counted.
            actor.teleport(&level, standing({9, 5}));
            actor.mMoveHandler.setDestination({9, 5}, false);
        }
    }

    TEST_F(Movement, aWalkerArrivesAtTwoAndAHalfTilesASecond)
    {
        GameLevel& level = addOpenLevel(20, 20);
        Fighter& actor = walker(level, {2, 2});
        actor.mMoveHandler.setDestination({12, 2}, false);
        // Actor 1 searches on tick 1 and steps from then on; 2.5 / 60 tiles a
        // tick, truncated, take a 241st tick for the tenth tile.
        tick(level, 240);
        // After 240 ticks the tenth step is not finished, so current() is still (11, 2) and the
        // walk animation is playing.
        EXPECT_EQ(actor.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(11, 2));
        EXPECT_EQ(actor.mAnimation.mPlayingAnim, KzWorld::AnimState::walk);
        tick(level, 1);
        EXPECT_EQ(actor.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(12, 2));
        // On arrival the handler stops, switches to idle and drops the finished path.
        EXPECT_FALSE(actor.mMoveHandler.moving());
        EXPECT_EQ(actor.mAnimation.mPlayingAnim, KzWorld::AnimState::idle);
        EXPECT_TRUE(actor.mMoveHandler.getCurrentPath().empty());
    }

    TEST_F(Movement, aSteppingActorHoldsBothTilesAndNobodyPathsThroughThem)
    {
        // The only gap in the wall row is (2, 1). After the search on tick 1 and the start of a
        // step on tick 2, the first walker is between (2, 0) and (2, 1). The level reports it on
        // both tiles, and (2, 1) is blocked for anyone but the walker itself, a null actor
        // included.
        GameLevel& level = addLevel({
            "....",
            "##.#",
            "....",
            "....",
        });
        Fighter& first = walker(level, {2, 0});
        first.mMoveHandler.setDestination({2, 3}, false);
        tick(level, 1);
        tick(level, 1);
        ASSERT_TRUE(first.mMoveHandler.moving());
        EXPECT_EQ(level.getActorAt({2, 0}), &first);
        EXPECT_EQ(level.getActorAt({2, 1}), &first);
        EXPECT_FALSE(level.isPassable({2, 1}, nullptr));
        EXPECT_TRUE(level.isPassable({2, 1}, &first));

        // found starts true, so the test proves pathFind writes false when the only gap is held.
        bool found = true;
        Fighter& other = spawn(level, {0, 0});
        EXPECT_TRUE(KzWorld::pathFind(&level, &other, {0, 0}, {0, 3}, found, false).empty());
        EXPECT_FALSE(found);
    }

    TEST_F(Movement, aBlockedWalkerWaitsThenSearchesAroundTheBlocker)
    {
        GameLevel& level = addOpenLevel(10, 10);
        Fighter& actor = walker(level, {1, 1});
        actor.mMoveHandler.setDestination({6, 1}, false);
        tick(level, 1);
        // Six tiles, the start (1, 1) included, lead to (6, 1).
        ASSERT_EQ(actor.mMoveHandler.getCurrentPath().size(), 6u);

        // A blocker takes the third path tile; the walker reaches the second
        // on tick 25 and waits there.
        Fighter& blocker = spawn(level, {3, 1});
        tick(level, 39);
        // After 40 ticks in all, the walker stands on (2, 1) and has not searched since tick 1,
        // because its rate is not yet spent.
        EXPECT_EQ(actor.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(2, 1));
        EXPECT_FALSE(actor.mMoveHandler.moving());
        EXPECT_EQ(actor.mMoveHandler.getLastRepathed(), 1);

        // Tick 64 is the next due search: more than 60 ticks after tick 1, and 1
        // modulo 3 as the id is.
        tick(level, 23);
        // Tick 63 is still one short of the due search.
        EXPECT_EQ(actor.mMoveHandler.getLastRepathed(), 1);
        tick(level, 1);
        EXPECT_EQ(actor.mMoveHandler.getLastRepathed(), 64);
        const auto& path = actor.mMoveHandler.getCurrentPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), Vec2<int32_t>(6, 1));
        // The new path reaches the goal without using the blocker's tile.
        EXPECT_EQ(std::find(path.begin(), path.end(), blocker.mMoveHandler.getCurrentPosition().current()), path.end());
        EXPECT_TRUE(actor.mMoveHandler.moving());
    }

    TEST_F(Movement, aNewDestinationWaitsForTheStepToEnd)
    {
        GameLevel& level = addOpenLevel(10, 10);
        // With rate 0, the only limit on searching is the id's tick modulo 3. A destination given
        // in mid-step leaves the step's target and the old path in place on the next tick.
        Fighter& actor = walker(level, {1, 1}, 0);
        actor.mMoveHandler.setDestination({5, 1}, false);
        tick(level, 2);
        ASSERT_TRUE(actor.mMoveHandler.moving());
        Vec2<int32_t> stepping = actor.mMoveHandler.getCurrentPosition().next();
        actor.mMoveHandler.setDestination({1, 5}, false);
        tick(level, 1);
        EXPECT_EQ(actor.mMoveHandler.getCurrentPosition().next(), stepping);
        EXPECT_EQ(actor.mMoveHandler.getCurrentPath().back(), Vec2<int32_t>(5, 1));
    }

    TEST_F(Movement, threeHundredWalkersNeverSearchMoreOftenThanTheirRateAllows)
    {
        // 300 walkers stand on a grid 4 apart in x and 5 in y (20 a row, 15 rows); odd indices use
        // rate 6, even ones rate 60. After each tick, every walker whose last search is on this
        // tick must be on its id's remainder and more than its rate past its previous search.
        GameLevel& level = addOpenLevel(80, 80);
        Random::RngMersenneTwister destinations(7);
        std::vector<Fighter*> walkers;
        for (int32_t i = 0; i < 300; i++)
            walkers.push_back(&walker(level, {(i % 20) * 4, (i / 20) * 5}, i % 2 ? 6 : 60));

        std::map<Fighter*, int64_t> last;
        int64_t searches = 0;
        for (int32_t t = 0; t < 600; t++)
        {
            for (Fighter* actor : walkers)
            {
                auto& movement = actor->mMoveHandler;
                // Only walkers standing still on their goal get a new one from the seeded
                // generator, so a walker that is stepping or waiting keeps its destination.
                if (!movement.moving() && movement.getCurrentPosition().current() == movement.getDestination())
                    movement.setDestination({destinations.randomInRange(0, 79), destinations.randomInRange(0, 79)},
                                            false);
            }
            tick(level);
            int64_t now = world->getCurrentTick();
            for (Fighter* actor : walkers)
            {
                int64_t searched = actor->mMoveHandler.getLastRepathed();
                if (searched != now)
                    continue;
                searches++;
                ASSERT_EQ(searched % 3, actor->getId() % 3) << "actor " << actor->getId();
                auto previous = last.find(actor);
                if (previous != last.end())
                {
                    ASSERT_GT(searched - previous->second, actor->mMoveHandler.getPathRateTicks())
                        << "actor " << actor->getId() << " at tick " << now;
                }
                last[actor] = searched;
            }
        }
        // 600 ticks must yield over 1000 searches, so the checks above cannot pass merely because
        // nobody searched.
        EXPECT_GT(searches, 1000) << "the walkers kept searching";
    }
}
