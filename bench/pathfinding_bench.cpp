// Path finding on a 200 x 200 level whose goal cannot be reached: every
// search runs to the 1000-tile cap. Reports the time of one capped search
// and, as a counter, how often the shared cost grid was given new storage
// after the first search (0 when it lives on between searches).

#include <apps/ombrevel/kzworld/gamelevelimpl.h>
#include <apps/ombrevel/kzworld/pathfinding.h>
#include <bench/allocationcounter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
    // Open floor with the goal walled in, near the far corner.
    class WalledGoalLevel : public KzWorld::GameLevelImpl
    {
    public:
        int32_t width() const override { return 200; }
        int32_t height() const override { return 200; }
        bool isPassable(const Vec2<int>& tile, const KzWorld::Actor*) const override
        {
            if (tile.x < 0 || tile.y < 0 || tile.x >= 200 || tile.y >= 200)
                return false;
            return std::max(std::abs(tile.x - 190), std::abs(tile.y - 190)) != 1 && tile != Vec2<int>(190, 190);
        }
    };

    void BM_PathFindUnreachableCapped(benchmark::State& state)
    {
        WalledGoalLevel level;
        bool found = true;
        // The first search at this size sizes the grid.
        KzWorld::pathFind(&level, nullptr, {100, 100}, {190, 190}, found, false);
        const int32_t* storage = KzWorld::sharedPathCostGrid().costs.data();

        int64_t regrown = 0;
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            uint64_t before = Bench::allocationCount();
            std::vector<Vec2<int>> path = KzWorld::pathFind(&level, nullptr, {100, 100}, {190, 190}, found, false);
            allocations += Bench::allocationCount() - before;
            benchmark::DoNotOptimize(path);
            if (found)
                state.SkipWithError("the walled-in goal was reached");
            if (KzWorld::sharedPathCostGrid().costs.data() != storage)
            {
                regrown++;
                storage = KzWorld::sharedPathCostGrid().costs.data();
            }
        }
        state.counters["gridRegrown"] = double(regrown);
        state.counters["allocs/search"] = double(allocations) / double(state.iterations());
    }
    BENCHMARK(BM_PathFindUnreachableCapped)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
