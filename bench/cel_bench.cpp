// Sprite decoding. A CL2 file of 1,000 frames of 96 x 96 is decoded frame by
// frame through a fresh decoder, in megapixels per second, beside a plain
// copy of the same raw frame bytes in the same run; heap allocations are
// counted per decoded frame. A sprite file of 5,000 frames is opened: the
// open costs the same allocations as one of 50 frames (nothing is decoded),
// and a frame asked for a second time costs no allocation.

#include <bench/allocationcounter.h>
#include <components/cel/celdecoder.h>
#include <components/misc/programlocation.h>
#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/testresources.h>
#include <tests/fixtures/workingdirectory.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t side = 96;
    constexpr size_t decodeFrames = 1000;

    /// Sprite sizes, the town palette and the sprite files in a scratch directory.
    class Workspace
    {
    public:
        Workspace()
        {
            mResources.write("cl2.ini", "[walk]\nwidth = 96\nheight = 96\nheader_size = 10\n"
                                        "[many]\nwidth = 32\nheight = 32\nheader_size = 10\n");
            mResources.write("cel.ini", "");
            std::string program = mResources.root().write("cel_bench", "");
            Misc::saveArgv0(program.c_str());
            Misc::getResourcesPath();
            mResources.root().write("levels/towndata/town.pal", Fixtures::PaletteBuilder::distinct(1).bytes());

            std::vector<std::vector<std::string>> groups(8);
            for (size_t i = 0; i < decodeFrames; i++)
                groups[i * 8 / decodeFrames].push_back(
                    Fixtures::Cl2Encoder::encode(Fixtures::IndexedFrame::sample(side, side, uint32_t(i))));
            mResources.root().write("monsters/walk.cl2", Fixtures::Cl2Encoder::grouped(groups, 10));

            for (size_t count : {50, 5000})
            {
                std::vector<std::string> frames;
                for (size_t i = 0; i < count; i++)
                    frames.push_back(Fixtures::Cl2Encoder::encode(Fixtures::IndexedFrame::sample(32, 32, uint32_t(i))));
                mResources.root().write("monsters/many" + std::to_string(count) + ".cl2",
                                        Fixtures::Cl2Encoder::plain(frames, 10));
            }
        }

        const Fixtures::TempDir& root() const { return mResources.root(); }
        std::string file(const std::string& relative) const { return mResources.root().file(relative); }

    private:
        Fixtures::TestResources mResources;
    };

    const Workspace& workspace()
    {
        static const Workspace made;
        return made;
    }

    void BM_Cl2Decode(benchmark::State& state)
    {
        // Sprite paths are relative, as in the archive.
        Fixtures::InDirectory inWorkspace(workspace().root().path());
        uint64_t allocations = 0;
        uint64_t frames = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            auto decoder = std::make_unique<Cel::CelDecoder>("monsters/walk.cl2");
            uint64_t before = Bench::allocationCount();
            state.ResumeTiming();
            for (size_t i = 0; i < decoder->numFrames(); i++)
                benchmark::DoNotOptimize((*decoder)[int32_t(i)].pixels.data());
            state.PauseTiming();
            allocations += Bench::allocationCount() - before;
            frames += decoder->numFrames();
            decoder.reset();
            state.ResumeTiming();
        }
        state.counters["Mpixel/s"] =
            benchmark::Counter(double(frames) * side * side / 1e6, benchmark::Counter::kIsRate);
        state.counters["allocs/frame"] = double(allocations) / double(frames);
    }
    BENCHMARK(BM_Cl2Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

    /// The decoding alone: the same frames into one reused frame, so that no
    /// fresh memory is touched (the figure above includes that first touch).
    void BM_Cl2DecodeIntoOneFrame(benchmark::State& state)
    {
        std::string file = Fixtures::readFile(workspace().file("monsters/walk.cl2"));
        Cel::RawFrames frames = Cel::CelDecoder::splitFrames(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 10);
        Cel::Pal palette;
        Cel::CelFrame frame;
        frame.width = side;
        frame.height = side;
        uint64_t decoded = 0;
        for (auto _ : state)
        {
            for (size_t i = 0; i < frames.size(); i++)
            {
                frame.pixels.assign(size_t(side * side), Cel::Colour());
                Cel::CelDecoder::decodeFrameType6(frames[i], palette, frame);
                benchmark::DoNotOptimize(frame.pixels.data());
            }
            decoded += frames.size();
        }
        state.counters["Mpixel/s"] =
            benchmark::Counter(double(decoded) * side * side / 1e6, benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_Cl2DecodeIntoOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

    /// The baseline: the same raw frame bytes copied into one buffer.
    void BM_Cl2CopyBaseline(benchmark::State& state)
    {
        std::string file = Fixtures::readFile(workspace().file("monsters/walk.cl2"));
        Cel::RawFrames frames = Cel::CelDecoder::splitFrames(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), 10);
        std::vector<uint8_t> destination(frames.bytes.size());
        uint64_t copied = 0;
        for (auto _ : state)
        {
            for (size_t i = 0; i < frames.size(); i++)
            {
                auto frame = frames[i];
                std::memcpy(destination.data() + (frame.data() - frames.bytes.data()), frame.data(), frame.size());
                benchmark::ClobberMemory();
            }
            copied += frames.size();
        }
        state.SetBytesProcessed(int64_t(frames.bytes.size()) * state.iterations());
        state.counters["Mpixel/s"] =
            benchmark::Counter(double(copied) * side * side / 1e6, benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_Cl2CopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_OpenSprite(benchmark::State& state)
    {
        // Sprite paths are relative, as in the archive.
        Fixtures::InDirectory inWorkspace(workspace().root().path());
        std::string path = "monsters/many" + std::to_string(state.range(0)) + ".cl2";
        uint64_t openAllocations = 0;
        uint64_t secondAskAllocations = 0;
        for (auto _ : state)
        {
            uint64_t before = Bench::allocationCount();
            Cel::CelDecoder decoder(path);
            openAllocations += Bench::allocationCount() - before;
            state.PauseTiming();
            benchmark::DoNotOptimize(decoder[1].pixels.data());
            before = Bench::allocationCount();
            benchmark::DoNotOptimize(decoder[1].pixels.data());
            secondAskAllocations += Bench::allocationCount() - before;
            state.ResumeTiming();
        }
        state.counters["frames"] = double(state.range(0));
        state.counters["allocs/open"] = double(openAllocations) / double(state.iterations());
        state.counters["allocs/2nd ask"] = double(secondAskAllocations) / double(state.iterations());
    }
    BENCHMARK(BM_OpenSprite)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    workspace();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
