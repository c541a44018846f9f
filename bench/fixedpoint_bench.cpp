// Fixed-point operations over 10^6 prepared values: time per operation and
// heap allocations (there should be none).

#include <bench/allocationcounter.h>
#include <components/fixedpoint/fixedpoint.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr size_t valueCount = 1000000;

    // Deterministic spread of values in [low, high) raw units, never zero.
    std::vector<FixedPoint> makeValues(int64_t low, int64_t high, uint64_t salt)
    {
        std::vector<FixedPoint> values;
        values.reserve(valueCount);
        // The seed is mixed with the salt, so each vector gets its own fixed sequence and every
        // run times the same values.
        uint64_t x = 0x9e3779b97f4a7c15ull ^ salt;
        for (size_t i = 0; i < valueCount; i++)
        {
            // Three xorshift steps advance the 64-bit state; the whole sequence follows from the
            // seed alone.
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // The modulo maps the state into [low, high); for example, low -50, high 50 and x %
            // 100 = 73 give raw 23.
            int64_t raw = low + int64_t(x % uint64_t(high - low));
            // Zero is replaced by one raw unit, so no value in smallB is ever a zero divisor.
            values.push_back(FixedPoint::fromRawValue(raw == 0 ? 1 : raw));
        }
        return values;
    }

    template <typename Operation> void runOverValues(benchmark::State& state, Operation operation)
    {
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            // Counting is done around the inner loop only, so the vectors built before the
            // benchmark add no allocations.
            uint64_t before = Bench::allocationCount();
            for (size_t i = 0; i < valueCount; i++)
                benchmark::DoNotOptimize(operation(i));
            allocations += Bench::allocationCount() - before;
        }
        auto operations = double(valueCount) * double(state.iterations());
        // An inverted rate: seconds per operation, printed with its SI prefix (ns).
        state.counters["time/op"] =
            benchmark::Counter(operations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // The allocations are divided over every operation of every iteration, so any nonzero
        // value shows the operation itself allocates.
        state.counters["allocs/op"] = double(allocations) / operations;
    }

    // Magnitudes like the simulation's: tile coordinates, speeds, seconds.
    const std::vector<FixedPoint> smallA = makeValues(-300'000'000'000, 300'000'000'000, 1);
    // These vectors are filled during static initialisation, before any benchmark runs, so their
    // making is never timed.
    const std::vector<FixedPoint> smallB = makeValues(-50'000'000'000, 50'000'000'000, 2);
    // Starting at 1 keeps every square-root input positive.
    const std::vector<FixedPoint> roots = makeValues(1, 90'000'000'000'000, 3);
    const std::vector<FixedPoint> angles = makeValues(-20'000'000'000, 20'000'000'000, 4);

    void BM_FixedPointMultiply(benchmark::State& state)
    {
        runOverValues(state, [](size_t i) { return smallA[i] * smallB[i]; });
    }
    BENCHMARK(BM_FixedPointMultiply)->Unit(benchmark::kMillisecond);

    void BM_FixedPointDivide(benchmark::State& state)
    {
        // The divisor comes from smallB, which makeValues keeps nonzero.
        runOverValues(state, [](size_t i) { return smallA[i] / smallB[i]; });
    }
    BENCHMARK(BM_FixedPointDivide)->Unit(benchmark::kMillisecond);

    void BM_FixedPointSqrt(benchmark::State& state)
    {
        runOverValues(state, [](size_t i) { return roots[i].sqrt(); });
    }
    BENCHMARK(BM_FixedPointSqrt)->Unit(benchmark::kMillisecond);

    void BM_FixedPointSin(benchmark::State& state)
    {
        runOverValues(state, [](size_t i) { return FixedPoint::sin(angles[i]); });
    }
    BENCHMARK(BM_FixedPointSin)->Unit(benchmark::kMillisecond);

    void BM_FixedPointAtan2(benchmark::State& state)
    {
        runOverValues(state, [](size_t i) { return FixedPoint::atan2(smallA[i], smallB[i]); });
    }
    BENCHMARK(BM_FixedPointAtan2)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
