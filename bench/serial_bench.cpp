// Text stream throughput: 10^6 typed values written, then read back.
// Reports bytes per second and heap allocations per value.

#include <bench/allocationcounter.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <benchmark/benchmark.h>

namespace
{
    constexpr int64_t valuesPerRun = 1000000;

    void writeValues(Serial::Saver& saver)
    {
        // Each pass writes four values (an int32, a uint8, an int64 and a bool), so stepping i by
        // 4 writes valuesPerRun values in all; for i = 8 they are 63352, 8, -837832 and true.
        for (int64_t i = 0; i < valuesPerRun; i += 4)
        {
            saver.save(int32_t(i * 7919));
            saver.save(uint8_t(i));
            saver.save(int64_t(-i * 104729));
            saver.save(i % 8 == 0);
        }
    }

    void BM_TextWrite(benchmark::State& state)
    {
        uint64_t bytes = 0;
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            // A new stream each iteration starts empty, so getCurrentSize is the text of one run
            // and adds up correctly across iterations.
            Serial::TextWriteStream stream;
            Serial::Saver saver(stream);
            // Counted after the stream and saver exist, so only allocations made while writing are
            // charged to the values.
            uint64_t before = Bench::allocationCount();
            writeValues(saver);
            allocations += Bench::allocationCount() - before;
            bytes += stream.getCurrentSize();
            benchmark::DoNotOptimize(stream.getData());
        }
        state.SetBytesProcessed(int64_t(bytes));
        state.counters["allocs/value"] = double(allocations) / double(valuesPerRun * state.iterations());
    }
    BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond);

    void BM_TextRead(benchmark::State& state)
    {
        // The text is written once, outside timing, and copied into a string that every iteration
        // reads from the start.
        Serial::TextWriteStream stream;
        Serial::Saver saver(stream);
        writeValues(saver);
        auto [data, size] = stream.getData();
        std::string text(reinterpret_cast<const char*>(data), size);

        uint64_t allocations = 0;
        for (auto _ : state)
        {
            Serial::TextReadStream in(text);
            Serial::Loader loader(in);
            uint64_t before = Bench::allocationCount();
            // Loads must follow the exact types and order of writeValues, or the stream falls out
            // of step.
            for (int64_t i = 0; i < valuesPerRun; i += 4)
            {
                benchmark::DoNotOptimize(loader.load<int32_t>());
                benchmark::DoNotOptimize(loader.load<uint8_t>());
                benchmark::DoNotOptimize(loader.load<int64_t>());
                benchmark::DoNotOptimize(loader.load<bool>());
            }
            allocations += Bench::allocationCount() - before;
        }
        // Each iteration reads the whole text, so the bytes are its size times the iterations.
        state.SetBytesProcessed(int64_t(size) * state.iterations());
        state.counters["allocs/value"] = double(allocations) / double(valuesPerRun * state.iterations());
    }
    BENCHMARK(BM_TextRead)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
