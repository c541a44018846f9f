// The whole-file MD5 helper against the system's md5sum on the same 512 MiB
// file in the same run, both reading it from the page cache. The ratio is
// md5sum's time over ours: at least 1 means at least as fast.

#include <components/misc/md5.h>

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace
{
    constexpr uint64_t fileSize = uint64_t(512) << 20;
    const char* md5sumProgram = "/usr/bin/md5sum";

    /// One test file for the whole run, filled with cheap pseudo-random bytes.
    struct TestFile
    {
        Fixtures::TempDir dir;
        std::string path = dir.file("archive.bin");

        TestFile()
        {
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
            std::string block(1 << 20, '\0');
            uint64_t x = 0x9e3779b97f4a7c15ull;
            for (uint64_t written = 0; written < fileSize; written += block.size())
            {
                for (char& c : block)
                {
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                    c = char(x);
                }
                std::fwrite(block.data(), 1, block.size(), out.get());
            }
        }
    };

    TestFile& testFile()
    {
        static TestFile file;
        return file;
    }

    double secondsOf(const std::function<void()>& action)
    {
        auto start = std::chrono::steady_clock::now();
        action();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    /// Each iteration runs md5sum and then the helper on the same file; the
    /// ratio compares the best run of each, which shields it from load that
    /// other processes put on the machine during one of them.
    void BM_Md5FileVsMd5sum(benchmark::State& state)
    {
        TestFile& file = testFile();
        Fixtures::ProcessResult reference = Fixtures::runProcess(md5sumProgram, {"md5sum", file.path}, file.dir.path());
        auto check = Misc::md5File(file.path);
        if (reference.exitStatus != 0 || !check || Misc::md5ToHex(*check) != reference.out.substr(0, 32))
        {
            state.SkipWithError("md5sum failed or its digest differs");
            return;
        }

        double bestMd5sum = 1e300, bestOurs = 1e300;
        for (auto _ : state)
        {
            bestMd5sum = std::min(bestMd5sum,
                                  secondsOf(
                                      [&] {
                                          Fixtures::runProcess(md5sumProgram, {"md5sum", file.path}, file.dir.path());
                                      }));
            double ours = secondsOf([&] { benchmark::DoNotOptimize(Misc::md5File(file.path)); });
            bestOurs = std::min(bestOurs, ours);
            state.SetIterationTime(ours);
        }
        state.SetBytesProcessed(int64_t(fileSize) * state.iterations());
        state.counters["md5sum_MiB/s"] = double(fileSize) / double(1 << 20) / bestMd5sum;
        state.counters["ratio_vs_md5sum"] = bestMd5sum / bestOurs;
    }
    BENCHMARK(BM_Md5FileVsMd5sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
}

BENCHMARK_MAIN();
