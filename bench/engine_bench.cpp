// The engine's costs: a message through the ring between the threads, the
// data-file check of a 1 GiB archive (time and memory), and 600 game-loop
// iterations on the synthetic town with the real clock (rate, largest
// overrun, allocations per iteration once warm).

#include <apps/ombrevel/engine/enginemainimpl.h>
#include <apps/ombrevel/engine/threadmanagerimpl.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/startup.h>
#include <bench/allocationcounter.h>
#include <components/settings/settings.h>
#include <tests/apps/ombrevel/engine_game/enginegame.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
    // On Linux ru_maxrss is in kilobytes and is the process's high-water mark, so it never falls.
    // A difference of two readings shows only how far work raised the peak above any earlier high.
    long peakMemoryKiB()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // Sends as many messages as maxQueuedMessages and then drains them on the same thread, so each
    // round is one fill and one drain with no second thread involved.
    void BM_RingMessage(benchmark::State& bench)
    {
        Engine::ThreadManagerImpl threads;
        KzRender::RenderState state;
        for (auto _ : bench)
        {
            for (size_t i = 0; i < Engine::ThreadManagerImpl::maxQueuedMessages; i++)
                threads.sendRenderState(&state);
            threads.drainMessages();
        }
        bench.SetItemsProcessed(int64_t(bench.iterations()) * int64_t(Engine::ThreadManagerImpl::maxQueuedMessages));
    }
    BENCHMARK(BM_RingMessage);

    // A game thread sends a batch while this thread keeps draining, so sending and draining
    // overlap as they would between real threads.
    void BM_RingMessageAcrossThreads(benchmark::State& bench)
    {
        Engine::ThreadManagerImpl threads;
        KzRender::RenderState state;
        constexpr int64_t perBatch = 100000;
        for (auto _ : bench)
        {
            // Atomic because the game thread writes it while this thread reads it in the loop.
            std::atomic<bool> done{false};
            std::thread game(
                [&]
                {
                    for (int64_t i = 0; i < perBatch; i++)
                        threads.sendRenderState(&state);
                    done = true;
                });
            while (!done)
                threads.drainMessages();
            game.join();
            // Messages sent after the last drain but before done was seen are still queued; this
            // drain empties the queue before the next batch.
            threads.drainMessages();
        }
        bench.SetItemsProcessed(int64_t(bench.iterations()) * perBatch);
    }
    BENCHMARK(BM_RingMessageAcrossThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_DataCheckOfA1GiBArchive(benchmark::State& bench)
    {
        const std::string& exe = EngineTests::syntheticExePath();
        Fixtures::TempDir directory;
        const std::string archive = directory.file("DIABDAT.MPQ");
        {
            // The stream only creates an empty file; it is closed at the end of this block, before
            // the resize.
            std::ofstream file(archive, std::ios::binary);
        }
        // Extends the file to 1 << 30 = 1,073,741,824 bytes; the added bytes read as zeros.
        std::filesystem::resize_file(archive, uint64_t(1) << 30);
        directory.write("settings-default.ini", "[Game]\n");
        // The user settings point PathMPQ at the 1 GiB file and PathEXE at the synthetic
        // executable.
        directory.write("settings-user.ini", "[Game]\nPathMPQ = " + archive + "\nPathEXE = " + exe + "\n");
        Settings::Settings settings(directory.file("settings-default.ini"), directory.file("settings-user.ini"));
        settings.loadUserSettings();

        // Read once before all three iterations, so the counter is the peak's rise over the whole
        // run rather than per iteration.
        const long before = peakMemoryKiB();
        for (auto _ : bench)
            benchmark::DoNotOptimize(dataFilesSetUp(settings, {Misc::Md5Digest{}}));
        bench.counters["peak MiB growth"] = double(peakMemoryKiB() - before) / 1024.0;
        // Three iterations report 3 << 30 bytes, which makes the reported rate archive bytes
        // checked per second.
        bench.SetBytesProcessed(int64_t(bench.iterations()) << 30);
    }
    BENCHMARK(BM_DataCheckOfA1GiBArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

    /// The steady clock, noting how long each iteration worked before its pacing.
    class MeasuringClock final : public Engine::LoopClock
    {
    public:
        // Even calls record a start and odd calls measure from it. For example, calls at 0 ms and
        // 3 ms give 3 ms of work. An iteration that asked a third time would shift the pairing.
        TimePoint now() override
        {
            TimePoint time = std::chrono::steady_clock::now();
            // An iteration asks twice: at its start, and when it paces itself.
            if (mCalls++ % 2 == 0)
                mStart = time;
            else
                longestWork = std::max(longestWork, std::chrono::nanoseconds(time - mStart));
            return time;
        }
        // Delegating keeps the pacing real, so iterations/s reflects the loop's own pacing as well
        // as its work.
        void sleepUntil(TimePoint deadline) override { Engine::steadyLoopClock().sleepUntil(deadline); }

        std::chrono::nanoseconds longestWork{0};

    private:
        uint64_t mCalls = 0;
        TimePoint mStart;
    };

    void BM_GameLoop600Iterations(benchmark::State& bench)
    {
        constexpr int iterations = 600;
        // The first 100 iterations are left out of the longest-work and allocation figures, which
        // cover only the last 500.
        constexpr int warmUp = 100;
        for (auto _ : bench)
        {
            MeasuringClock clock;
            EngineTests::EngineGame game(&clock);
            game.setUp(EngineTests::EngineGame::onLevel(0, 1));
            uint64_t allocations = 0;
            // Taken after setUp, so iterations/s counts all 600 iterations but not the setup.
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < iterations; i++)
            {
                if (i == warmUp)
                {
                    clock.longestWork = {};
                    allocations = Bench::allocationCount();
                }
                game.iterate();
                // The stand-ins' own records must not count.
                game.renderer.services.handedOver.clear();
            }
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            bench.counters["iterations/s"] = double(iterations) / seconds;
            bench.counters["longest work ms"] = std::chrono::duration<double, std::milli>(clock.longestWork).count();
            bench.counters["allocs/iteration"] =
                double(Bench::allocationCount() - allocations) / double(iterations - warmUp);
            bench.counters["ticks"] = double(game.tick());
        }
    }
    BENCHMARK(BM_GameLoop600Iterations)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

int main(int argc, char** argv)
{
    // The final 0 keeps an audio driver already set in the environment and uses dummy only when
    // none is set.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
