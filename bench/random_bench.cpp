// 10^7 draws from the seeded generator, timed in the same run as the same
// draws from the standard library's MT19937; the ratio is the figure to watch
// (goal: at most 1.5).

#include <components/random/mersennetwister.h>
#include <components/random/rngmersennetwister.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace
{
    // Every figure is a mean over this many draws; each lambda passed to nanosecondsPerDraw must
    // make exactly this many.
    constexpr int64_t drawCount = 10000000;

    // Times one call of `draws` and spreads it over drawCount draws; 40 ms for the batch gives
    // 40,000,000 ns / 10^7 = 4 ns per draw.
    template <typename Draws> double nanosecondsPerDraw(Draws draws)
    {
        auto start = std::chrono::steady_clock::now();
        draws();
        std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / double(drawCount);
    }

    // Callers hold generators by the interface; keep the call virtual.
    [[gnu::noinline]] int64_t drawInRange(Random::Rng& rng)
    {
        // The sum is returned so that the draws have a use and are not dropped.
        int64_t sum = 0;
        for (int64_t i = 0; i < drawCount; i++)
            sum += rng.randomInRange(0, 99);
        return sum;
    }

    void report(benchmark::State& state, double ours, double reference)
    {
        // `ours` and `reference` add up one per-draw figure per iteration, so dividing by the
        // iteration count gives their mean; in the ratio the count cancels.
        auto iterations = double(state.iterations());
        state.counters["ns/draw"] = ours / iterations;
        state.counters["mt19937 ns/draw"] = reference / iterations;
        state.counters["ratio"] = ours / reference;
    }

    void BM_RandomInRangeAgainstStdMt19937(benchmark::State& state)
    {
        double ours = 0;
        double reference = 0;
        for (auto _ : state)
        {
            // Both generators are made afresh with the same seed each iteration, so every
            // iteration times the same sequence.
            Random::RngMersenneTwister rng(5489);
            ours += nanosecondsPerDraw([&] { benchmark::DoNotOptimize(drawInRange(rng)); });

            std::mt19937 engine(5489);
            reference += nanosecondsPerDraw(
                [&]
                {
                    // Reducing modulo 100 gives values 0 to 99, the same span as randomInRange(0,
                    // 99), but through a direct call rather than the virtual one.
                    int64_t sum = 0;
                    for (int64_t i = 0; i < drawCount; i++)
                        sum += int32_t(uint64_t(engine()) % 100);
                    benchmark::DoNotOptimize(sum);
                });
        }
        report(state, ours, reference);
    }
    BENCHMARK(BM_RandomInRangeAgainstStdMt19937)->Unit(benchmark::kMillisecond);

    void BM_EngineOutputAgainstStdMt19937(benchmark::State& state)
    {
        double ours = 0;
        double reference = 0;
        for (auto _ : state)
        {
            // Raw engine output with no range reduction, so this pair compares the engines alone.
            Random::mersenne_twister_engine engine(5489);
            ours += nanosecondsPerDraw(
                [&]
                {
                    uint64_t sum = 0;
                    for (int64_t i = 0; i < drawCount; i++)
                        sum += engine();
                    benchmark::DoNotOptimize(sum);
                });

            std::mt19937 standard(5489);
            reference += nanosecondsPerDraw(
                [&]
                {
                    uint64_t sum = 0;
                    for (int64_t i = 0; i < drawCount; i++)
                        sum += standard();
                    benchmark::DoNotOptimize(sum);
                });
        }
        report(state, ours, reference);
    }
    BENCHMARK(BM_EngineOutputAgainstStdMt19937)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
