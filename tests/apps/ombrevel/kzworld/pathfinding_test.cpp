/*
 * Tests KzWorld::pathFind, its octile estimate, its neighbour list and the shared cost grid it
 * leaves behind, on levels drawn as text. pathFind searches over eight neighbours, costing 10 for
 * a straight step and 14 for a diagonal, and asks the level whether the given actor may enter each
 * tile. When the goal can't be entered, or adjacent mode is asked for, the search ends on the
 * first tile within one of the goal. plainSearch restates these rules with standard containers. A
 * randomised test requires pathFind to match it in path, found flag, number of passability
 * questions and final cost grid.
 */
#include <apps/ombrevel/kzworld/pathfinding.h>

#include <apps/ombrevel/kzworld/gamelevelimpl.h>
#include <components/random/rngmersennetwister.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    using KzWorld::Actor;
    using Path = std::vector<Vec2<int>>;

    // Only compared, never used: two distinct actors for the occupancy rule.
    alignas(8) char actorTokens[2];
    const Actor* const mover = reinterpret_cast<const Actor*>(&actorTokens[0]);
    const Actor* const other = reinterpret_cast<const Actor*>(&actorTokens[1]);

    // A level drawn as text: '#' is a wall, 'A' a tile held by another actor,
    // anything else floor. Counts its passability questions.
    class TextLevel : public KzWorld::GameLevelImpl
    {
    public:
        explicit TextLevel(std::vector<std::string> rows) : mRows(std::move(rows)) {}
        TextLevel(int32_t width, int32_t height) : mRows(size_t(height), std::string(size_t(width), '.')) {}

        int32_t width() const override { return int32_t(mRows[0].size()); }
        int32_t height() const override { return int32_t(mRows.size()); }
        // Tiles off the level are refused after being counted. A null actor is never `other`, so
        // an 'A' tile blocks it.
        bool isPassable(const Vec2<int>& tile, const Actor* actor) const override
        {
            calls++;
            if (tile.x < 0 || tile.y < 0 || tile.x >= width() || tile.y >= height())
                return false;
            char c = mRows[size_t(tile.y)][size_t(tile.x)];
            if (c == '#')
                return false;
            return c != 'A' || actor == other;
        }

        void set(Vec2<int> tile, char c) { mRows[size_t(tile.y)][size_t(tile.x)] = c; }

        // Mutable because isPassable is const; tests reset it between searches.
        mutable int64_t calls = 0;

    private:
        std::vector<std::string> mRows;
    };

    Path find(TextLevel& level, Vec2<int> start, Vec2<int> goal, bool& found, bool adjacent = false)
    {
        return KzWorld::pathFind(&level, mover, start, goal, found, adjacent);
    }

    // The estimate is 14 per diagonal and 10 per remaining straight step. (0, 0) to (3, 1) is one
    // diagonal and two straight steps, 14 + 20 = 34; (-1, 4) to (2, 0) has dx 3 and dy 4, so 3 *
    // 14 + 10 = 52. The order and sign of the two points do not matter.
    TEST(PathFinding, theEstimateIsTheOctileDistance)
    {
        struct
        {
            Vec2<int> a, b;
            int32_t estimate;
        } cases[] = {
            {{0, 0}, {3, 1}, 34}, {{3, 1}, {0, 0}, 34},  {{0, 0}, {0, 0}, 0},   {{0, 0}, {5, 0}, 50},
            {{2, 2}, {5, 5}, 42}, {{-1, 4}, {2, 0}, 52}, {{0, 0}, {0, -7}, 70},
        };
        for (const auto& c : cases)
            EXPECT_EQ(KzWorld::heuristic(c.a, c.b), c.estimate)
                << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }

    // Several equally cheap ways lead to (3, 1), and the expected one puts the diagonal last.
    // Repeating the searches three times shows that the state shared between calls does not change
    // the choice.
    TEST(PathFinding, theWorkedExamplesOnAnOpenLevelTakeTheSameTieBreaksOnEveryRun)
    {
        TextLevel level(10, 10);
        for (int run = 0; run < 3; run++)
        {
            bool found = false;
            EXPECT_THAT(find(level, {0, 0}, {3, 1}, found),
                        testing::ElementsAre(Vec2<int>(0, 0), Vec2<int>(1, 0), Vec2<int>(2, 0), Vec2<int>(3, 1)));
            EXPECT_TRUE(found);
            EXPECT_THAT(find(level, {5, 5}, {2, 3}, found),
                        testing::ElementsAre(Vec2<int>(5, 5), Vec2<int>(4, 4), Vec2<int>(3, 3), Vec2<int>(2, 3)));
            EXPECT_TRUE(found);
        }
    }

    TEST(PathFinding, goesAroundWallsAndSqueezesDiagonallyBetweenThem)
    {
        TextLevel level({
            ".....",
            "###.#",
            "..#.#",
            ".#..#",
            ".....",
        });
        bool found = false;
        // From (0, 2) the way leads down round the wall at (1, 3), then up
        // through the gap at x = 3.
        Path path = find(level, {0, 2}, {4, 0}, found);
        EXPECT_TRUE(found);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), Vec2<int>(0, 2));
        EXPECT_EQ(path.back(), Vec2<int>(4, 0));
        // Each step moves at most one tile in each axis and lands on a tile the mover may enter.
        for (size_t i = 1; i < path.size(); i++)
        {
            EXPECT_LE(std::abs(path[i].x - path[i - 1].x), 1);
            EXPECT_LE(std::abs(path[i].y - path[i - 1].y), 1);
            EXPECT_TRUE(level.isPassable(path[i], mover)) << path[i].x << "," << path[i].y;
        }

        TextLevel pinch({
            "..",
            "#.",
            ".#",
        });
        // The walls at (0, 1) and (1, 2) flank the diagonal from (0, 2) to (1, 1), and the search
        // still takes it.
        EXPECT_THAT(find(pinch, {0, 2}, {1, 1}, found), testing::ElementsAre(Vec2<int>(0, 2), Vec2<int>(1, 1)))
            << "a diagonal step between two blocked sides is allowed";
        EXPECT_TRUE(found);
    }

    TEST(PathFinding, aGoalHeldByAnotherActorEndsTheWayNextToIt)
    {
        TextLevel level(10, 10);
        level.set({5, 0}, 'A');
        bool found = false;
        // For the mover the goal is held, so the search looks for a neighbour and stops at (4, 0),
        // with found still true.
        EXPECT_THAT(
            find(level, {0, 0}, {5, 0}, found),
            testing::ElementsAre(Vec2<int>(0, 0), Vec2<int>(1, 0), Vec2<int>(2, 0), Vec2<int>(3, 0), Vec2<int>(4, 0)));
        EXPECT_TRUE(found);

        // For the actor that holds it, the tile is free: it walks onto it.
        EXPECT_EQ(KzWorld::pathFind(&level, other, {0, 0}, {5, 0}, found, false).back(), Vec2<int>(5, 0));
        EXPECT_TRUE(found);
    }

    TEST(PathFinding, adjacentModeStopsOnTheFirstTileNextToTheGoal)
    {
        TextLevel level(10, 10);
        bool found = false;
        // Adjacent mode ends the way at (3, 0), the first tile within one of (4, 0).
        EXPECT_THAT(find(level, {0, 0}, {4, 0}, found, true),
                    testing::ElementsAre(Vec2<int>(0, 0), Vec2<int>(1, 0), Vec2<int>(2, 0), Vec2<int>(3, 0)));
        EXPECT_TRUE(found);

        // A start within one of the goal ends the search at once, and the returned way is the
        // start twice; a start equal to the goal, below, gives the same.
        EXPECT_THAT(find(level, {3, 3}, {4, 4}, found, true), testing::ElementsAre(Vec2<int>(3, 3), Vec2<int>(3, 3)))
            << "a start next to the goal comes back twice";
        EXPECT_TRUE(found);

        EXPECT_THAT(find(level, {6, 6}, {6, 6}, found), testing::ElementsAre(Vec2<int>(6, 6), Vec2<int>(6, 6)));
        EXPECT_TRUE(found);
    }

    TEST(PathFinding, anEnclosedGoalFailsOnceTheReachableRegionIsExhausted)
    {
        // The walls close off (5, 3) through (6, 4), so no reachable tile is within one of the
        // goal. Both modes drain the frontier and report no way.
        TextLevel level({
            ".......",
            ".......",
            "....###",
            "....#..",
            "....#..",
        });
        bool found = true;
        EXPECT_TRUE(find(level, {0, 0}, {6, 4}, found).empty());
        EXPECT_FALSE(found);

        found = true;
        EXPECT_TRUE(find(level, {0, 0}, {6, 4}, found, true).empty());
        EXPECT_FALSE(found);
    }

    TEST(PathFinding, anUnreachableGoalOnALargeLevelFailsAfterExactlyAThousandExpansions)
    {
        // The goal is held by another actor and ringed by walls, so the search looks for a
        // neighbour that no open tile can reach. It stops at the 1000-expansion cap rather than
        // exhausting the 200 x 200 level.
        TextLevel level(200, 200);
        for (Vec2<int> wall : {Vec2<int>(189, 189), Vec2<int>(190, 189), Vec2<int>(191, 189), Vec2<int>(189, 190),
                               Vec2<int>(191, 190), Vec2<int>(189, 191), Vec2<int>(190, 191), Vec2<int>(191, 191)})
            level.set(wall, '#');
        level.set({190, 190}, 'A');

        bool found = true;
        EXPECT_TRUE(find(level, {100, 100}, {190, 190}, found).empty());
        EXPECT_FALSE(found);
        // One question about the goal, then nine per expanded tile: every tile
        // expanded lies deep inside the level, so none is cut by the border.
        EXPECT_EQ(level.calls, 1 + 9 * 1000);
    }

    // The search as the rules describe it, in its plainest form: a queue of
    // (priority, x, y), a map of where each tile came from, a grid of its own.
    struct PlainSearch
    {
        bool found = false;
        Path path;
        // One entry per tile in row-major order, with -1 for a tile never given a cost; compared
        // with the shared grid pathFind leaves.
        std::vector<int32_t> costs;
    };

    // The order of questions matters, because calls are compared. The goal is asked about first,
    // even when the start lies off the level. Then each expanded tile asks about its nine tiles,
    // itself included, from dy = -1 down; tiles off the level are skipped without asking.
    PlainSearch plainSearch(TextLevel& level, const Actor* actor, Vec2<int> start, Vec2<int> goal, bool adjacent)
    {
        const int32_t width = level.width();
        const int32_t height = level.height();
        auto inside = [&](int64_t x, int64_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
        auto octile = [](Vec2<int> a, Vec2<int> b)
        {
            int64_t dx = std::llabs(int64_t(a.x) - b.x);
            int64_t dy = std::llabs(int64_t(a.y) - b.y);
            return uint64_t(10 * std::llabs(dx - dy) + 14 * std::min(dx, dy));
        };

        PlainSearch result;
        result.costs.assign(size_t(width) * size_t(height), -1);
        auto cost = [&](Vec2<int> tile) -> int32_t& { return result.costs[size_t(tile.x + tile.y * width)]; };
        const bool goalFree = level.isPassable(goal, actor);
        // A goal the actor may not enter, one off the level included, turns adjacent mode on.
        const bool adjacentMode = adjacent || !goalFree;
        if (!inside(start.x, start.y))
            return result;

        using Entry = std::tuple<uint64_t, int32_t, int32_t>;
        // std::greater over (priority, x, y) pops the smallest priority first and breaks ties by
        // x, then y.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> frontier;
        std::map<Vec2<int>, Vec2<int>> cameFrom;
        frontier.emplace(0, start.x, start.y);
        cameFrom[start] = start;
        cost(start) = 0;
        Vec2<int> reached = goal;
        // Each popped entry counts as one expansion, including a stale one left behind when its
        // tile was pushed again at a lower cost. After 1000 expansions the search gives up, even
        // with entries left.
        for (int32_t expansions = 0; !frontier.empty() && expansions < 1000 && !result.found; expansions++)
        {
            Vec2<int> current(std::get<1>(frontier.top()), std::get<2>(frontier.top()));
            frontier.pop();
            if (current == goal || (adjacentMode && std::llabs(int64_t(goal.x) - current.x) <= 1 &&
                                    std::llabs(int64_t(goal.y) - current.y) <= 1))
            {
                reached = current;
                result.found = true;
                break;
            }
            for (int32_t dy = -1; dy <= 1; dy++)
                for (int32_t dx = -1; dx <= 1; dx++)
                {
                    Vec2<int> next(current.x + dx, current.y + dy);
                    if (!inside(next.x, next.y) || !level.isPassable(next, actor))
                        continue;
                    int32_t newCost = cost(current) + (dx == 0 || dy == 0 ? 10 : 14);
                    // The current tile is among the nine, but its own cost plus 10 is never lower,
                    // so it is asked about yet never pushed.
                    if (cost(next) == -1 || cost(next) > newCost)
                    {
                        cost(next) = newCost;
                        // The priority is the cost so far plus the octile estimate; a tile pushed
                        // again keeps its older entry in the queue.
                        frontier.emplace(uint64_t(newCost) + octile(next, goal), next.x, next.y);
                        cameFrom[next] = current;
                    }
                }
        }
        // The way is rebuilt backwards through cameFrom until the start, and the start is then
        // added at the front, so a search that ends on the start yields it twice.
        if (result.found)
        {
            Vec2<int> current = reached;
            do
            {
                result.path.insert(result.path.begin(), current);
                current = cameFrom.at(current);
            } while (current != start);
            result.path.insert(result.path.begin(), start);
        }
        return result;
    }

    TEST(PathFinding, findsTheSamePathsCostsAndQuestionsAsThePlainSearchOnRandomLevels)
    {
        Random::RngMersenneTwister rng(12);
        for (int32_t round = 0; round < 400; round++)
        {
            // Mostly small levels, of ever-changing sizes; now and then one
            // large enough for the expansion cap.
            bool large = round % 25 == 0;
            int32_t width = large ? 90 : rng.randomInRange(1, 40);
            int32_t height = large ? 90 : rng.randomInRange(1, 40);
            TextLevel level(width, height);
            int32_t walls = rng.randomInRange(0, 45);
            for (int32_t y = 0; y < height; y++)
                for (int32_t x = 0; x < width; x++)
                {
                    int32_t roll = rng.randomInRange(0, 99);
                    if (roll < walls)
                        level.set({x, y}, '#');
                    else if (roll < walls + 3)
                        level.set({x, y}, 'A');
                }

            const Actor* actor = rng.randomInRange(0, 3) == 0 ? other : mover;
            Vec2<int> start(rng.randomInRange(-1, width), rng.randomInRange(-1, height));
            if (rng.randomInRange(0, 1) == 0)
                start = Vec2<int>(rng.randomInRange(0, width - 1), rng.randomInRange(0, height - 1));
            Vec2<int> goal(rng.randomInRange(-2, width + 1), rng.randomInRange(-2, height + 1));
            if (rng.randomInRange(0, 30) == 0)
                goal = Vec2<int>::invalid();
            bool adjacent = rng.randomInRange(0, 2) == 0;

            SCOPED_TRACE(testing::Message()
                         << "round " << round << ": " << width << " x " << height << " from " << start.x << ","
                         << start.y << " to " << goal.x << "," << goal.y << (adjacent ? " (adjacent)" : ""));
            PlainSearch expected = plainSearch(level, actor, start, goal, adjacent);
            int64_t plainCalls = level.calls;
            level.calls = 0;
            // found starts opposite to the expected answer, so a search that left it unwritten
            // would fail.
            bool found = !expected.found;
            EXPECT_EQ(KzWorld::pathFind(&level, actor, start, goal, found, adjacent), expected.path);
            EXPECT_EQ(found, expected.found);
            // The same path reached through a different order or number of questions also fails
            // here.
            EXPECT_EQ(level.calls, plainCalls);
            // The costs pathFind left in its shared grid are compared in full, -1 for tiles never
            // reached included.
            EXPECT_EQ(KzWorld::sharedPathCostGrid().costs, expected.costs);
        }
    }

    TEST(PathFinding, aStartOutsideTheLevelHasNoWay)
    {
        TextLevel level(5, 5);
        bool found = true;
        // A start off the level, or the invalid goal, gives an empty way with found set false.
        EXPECT_TRUE(find(level, {-1, 2}, {3, 3}, found).empty());
        EXPECT_FALSE(found);
        EXPECT_TRUE(find(level, {2, 2}, Vec2<int>::invalid(), found).empty());
        EXPECT_FALSE(found);
    }

    TEST(PathFinding, theSharedCostGridFollowsTheLevelSizeAndKeepsNoOldCosts)
    {
        // The grid is sized to the last searched level. On the 30 x 20 level, the goal (29, 19) is
        // 19 diagonals and 10 straight steps away: 14 * 19 + 10 * 10 = 366. The 3 x 3 level then
        // walls in (0, 0), so its grid holds 0 for the start and -1 elsewhere, with none of the
        // earlier costs.
        TextLevel big(30, 20);
        bool found = false;
        find(big, {0, 0}, {29, 19}, found);
        ASSERT_TRUE(found);
        const KzWorld::PathCostGrid& grid = KzWorld::sharedPathCostGrid();
        EXPECT_EQ(grid.width, 30);
        EXPECT_EQ(grid.height, 20);
        EXPECT_EQ(grid.costs.size(), 600u);
        EXPECT_EQ(grid.costs[29 + 19 * 30], 14 * 19 + 10 * 10);

        // A smaller level with the start walled in: only the start has a cost.
        TextLevel small({
            "...",
            ".#.",
            "#..",
        });
        small.set({0, 1}, '#');
        small.set({1, 0}, '#');
        small.set({1, 1}, '#');
        find(small, {0, 0}, {2, 2}, found);
        EXPECT_FALSE(found);
        EXPECT_EQ(grid.width, 3);
        EXPECT_EQ(grid.height, 3);
        EXPECT_THAT(grid.costs, testing::ElementsAre(0, -1, -1, -1, -1, -1, -1, -1, -1));
    }

    TEST(PathFinding, neighboursAreListedRowByRowWithinTheLevel)
    {
        TextLevel level({
            ".#.",
            "...",
            ".A.",
        });
        // Neighbours come row by row, y then x, and include the tile itself. Walls, a tile held by
        // another actor and tiles off the level are left out, so the corner (0, 0) keeps only
        // itself, (0, 1) and (1, 1).
        EXPECT_THAT(KzWorld::neighbors(&level, mover, {1, 1}),
                    testing::ElementsAre(Vec2<int>(0, 0), Vec2<int>(2, 0), Vec2<int>(0, 1), Vec2<int>(1, 1),
                                         Vec2<int>(2, 1), Vec2<int>(0, 2), Vec2<int>(2, 2)));
        EXPECT_THAT(KzWorld::neighbors(&level, mover, {0, 0}),
                    testing::ElementsAre(Vec2<int>(0, 0), Vec2<int>(0, 1), Vec2<int>(1, 1)));
    }
}
