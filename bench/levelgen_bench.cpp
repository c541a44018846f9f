// Dungeon generation as the world asks for it when a hero first goes down:
// levels 1 to 16, 20 seeds each, with the synthetic tile sets, level files
// and monster tables of the tests. Each level is generated in full (layout,
// tiles, level map, 200 monsters); the counters give the median and the
// maximum milliseconds per level and the layouts that had to be built again
// because their stairs did not fit. The game loop's tick is 16 ms, so the
// goal is a median below it.

#include <apps/ombrevel/kzlevelgen/generate.h>
#include <apps/ombrevel/kzlevelgen/isometric.h>
#include <apps/ombrevel/kzlevelgen/levelgen.h>
#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/rngmersennetwister.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/tilesets.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr uint32_t seedsPerLevel = 20;

    /// Tile sets in the resources directory, the level files in a scratch
    /// working directory and the tables, made once for the whole run.
    struct DungeonData
    {
        Fixtures::TempDir dir;
        std::unique_ptr<DiabloExe::DiabloExe> tables;

        DungeonData()
        {
            Fixtures::writeTileSets(Fixtures::processResources());
            Fixtures::writeDungeonLevelFiles(dir.path());
            std::filesystem::current_path(dir.path());
            tables = Fixtures::loadTables(Fixtures::syntheticExe());
        }

        std::string tileSetPath(int dLvl) const
        {
            return Fixtures::processResources().path() + "/tilesets/l" + std::to_string(KzLevelGen::levelTypeOf(dLvl)) +
                   ".ini";
        }
    };

    DungeonData& data()
    {
        static DungeonData instance;
        return instance;
    }

    struct Sample
    {
        double milliseconds;
        int restarts;
    };

    /// One level of the world as the world makes it; the layouts it took are
    /// counted on a twin generator, outside the timing.
    Sample generateOnce(int dLvl, uint32_t seed)
    {
        DungeonData& d = data();
        KzWorld::World world(*d.tables, seed);

        Random::RngMersenneTwister twin(seed);
        int attempts = 0;
        KzLevelGen::generateBasic(twin, KzLevelGen::TileSet(d.tileSetPath(dLvl)), 100, 100,
                                  KzLevelGen::levelTypeOf(dLvl), &attempts);

        Random::RngMersenneTwister rng(seed);
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<KzWorld::GameLevel> level =
            KzLevelGen::generate(world, rng, 100, 100, dLvl, *d.tables, dLvl - 1, dLvl + 1);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(level.get());
        return {ms, attempts - 1};
    }

    void report(benchmark::State& state, std::vector<Sample>& samples)
    {
        std::vector<double> times;
        int restarts = 0;
        int maxRestarts = 0;
        for (const Sample& sample : samples)
        {
            times.push_back(sample.milliseconds);
            restarts += sample.restarts;
            maxRestarts = std::max(maxRestarts, sample.restarts);
        }
        std::sort(times.begin(), times.end());
        size_t n = times.size();
        double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = times.back();
        state.counters["levels"] = double(n);
        state.counters["restarts"] = double(restarts);
        state.counters["max_restarts"] = double(maxRestarts);
    }

    /// Level state.range(0), every seed; or every level when the argument is 0.
    void BM_GenerateDungeonLevel(benchmark::State& state)
    {
        const int only = int(state.range(0));
        std::vector<Sample> samples;
        for (auto _ : state)
        {
            samples.clear();
            double total = 0;
            for (int dLvl = only ? only : 1; dLvl <= (only ? only : 16); dLvl++)
            {
                for (uint32_t seed = 1; seed <= seedsPerLevel; seed++)
                {
                    samples.push_back(generateOnce(dLvl, seed * 7919 + uint32_t(dLvl)));
                    total += samples.back().milliseconds;
                }
            }
            state.SetIterationTime(total / 1000.0);
        }
        report(state, samples);
    }
    BENCHMARK(BM_GenerateDungeonLevel)
        ->ArgName("level")
        ->Arg(0)
        ->DenseRange(1, 16)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

BENCHMARK_MAIN();
