#include <apps/ombrevel/kzworld/pathfrontier.h>

#include <components/random/rngmersennetwister.h>

#include <gtest/gtest.h>

#include <functional>
#include <queue>
#include <tuple>
#include <vector>

namespace
{
    // The order the frontier must keep: priority, then x, then y.
    using Entry = std::tuple<uint64_t, int32_t, int32_t>;
    using Reference = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    Vec2<int32_t> popReference(Reference& reference)
    {
        auto [priority, x, y] = reference.top();
        reference.pop();
        return Vec2<int32_t>(x, y);
    }

    // Pushes as a path search does (nothing below the last priority taken
    // out, at most 28 above it) or, with `anywhere`, priorities from the whole
    // range, which leave the ring's window; pops in between. Tiles repeat, as a
    // tile does when a search finds a cheaper way to it.
    void playAgainstReference(KzWorld::PathFrontier& frontier, uint32_t seed, bool anywhere)
    {
        Random::RngMersenneTwister rng(seed);
        Reference reference;
        uint64_t last = uint64_t(rng.randomInRange(0, 1000));
        for (int32_t round = 0; round < 3000; round++)
        {
            int32_t pushes = rng.randomInRange(0, 8);
            for (int32_t i = 0; i < pushes; i++)
            {
                uint64_t priority = anywhere && rng.randomInRange(0, 99) == 0
                                        ? uint64_t(rng.randomInRange(0, 1 << 30)) << 20
                                        : last + uint64_t(rng.randomInRange(0, 28));
                Vec2<int32_t> tile(rng.randomInRange(0, 15), rng.randomInRange(0, 15));
                frontier.push(priority, tile);
                reference.emplace(priority, tile.x, tile.y);
            }
            ASSERT_EQ(frontier.size(), reference.size());
            if (reference.empty())
                continue;
            last = std::get<0>(reference.top());
            ASSERT_EQ(frontier.pop(), popReference(reference)) << "seed " << seed << ", round " << round;
        }
        while (!reference.empty())
            ASSERT_EQ(frontier.pop(), popReference(reference)) << "seed " << seed << ", draining";
        EXPECT_TRUE(frontier.empty());
    }

    TEST(PathFrontier, takesOutBySmallestPriorityThenXThenYWithinTheWindowAndBeyondIt)
    {
        KzWorld::PathFrontier frontier;
        for (uint32_t seed = 1; seed <= 20; seed++)
        {
            playAgainstReference(frontier, seed, false);
            playAgainstReference(frontier, seed, true);
        }
    }

    TEST(PathFrontier, aClearedFrontierStartsOverEvenAfterLeavingTheWindow)
    {
        KzWorld::PathFrontier frontier;
        frontier.push(5, {1, 1});
        frontier.push(5 + KzWorld::PathFrontier::window, {0, 0});
        frontier.push(3, {2, 2});
        frontier.clear();
        EXPECT_TRUE(frontier.empty());

        // The first push after a clear, and after the frontier ran empty, may
        // lie anywhere: the start of a search goes in at 0, its neighbours at
        // their distance to the goal.
        frontier.push(0, {4, 4});
        EXPECT_EQ(frontier.pop(), Vec2<int32_t>(4, 4));
        frontier.push(900, {3, 0});
        frontier.push(880, {7, 1});
        frontier.push(880, {6, 9});
        frontier.push(900, {2, 5});
        EXPECT_EQ(frontier.pop(), Vec2<int32_t>(6, 9));
        EXPECT_EQ(frontier.pop(), Vec2<int32_t>(7, 1));
        EXPECT_EQ(frontier.pop(), Vec2<int32_t>(2, 5));
        EXPECT_EQ(frontier.pop(), Vec2<int32_t>(3, 0));
        EXPECT_TRUE(frontier.empty());
    }
}
