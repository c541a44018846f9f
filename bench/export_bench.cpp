// The sprite viewer's exports: a 200-frame CEL sprite of 96 x 96 pixels,
// and of 2 and 4 times the side (4 and 16 times the pixels), decoded from
// its file and written as an animated GIF (toGif) and as one PNG of all
// frames side by side (toPng), in milliseconds per export. ns_per_pixel
// should stay flat as the frames grow.

#include <components/misc/programlocation.h>
#include <components/render/spritegroup.h>
#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/testresources.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t baseSide = 96;
    constexpr int32_t frameCount = 200;
    constexpr int32_t distinctFrames = 25; // cycled, to keep the setting up short at 16 times the pixels
    constexpr int32_t factors[] = {1, 2, 4};

    std::string spriteName(int32_t factor)
    {
        return "export" + std::to_string(factor) + ".cel";
    }

    /// The sprite files, their sizes and the palette in a scratch directory,
    /// which is the working directory while a benchmark runs.
    class Workspace
    {
    public:
        Workspace()
        {
            std::string celIni;
            for (int32_t factor : factors)
            {
                const int32_t side = baseSide * factor;
                celIni += "[export" + std::to_string(factor) + "]\nwidth = " + std::to_string(side) +
                          "\nheight = " + std::to_string(side) + "\n";
            }
            mResources.write("cel.ini", celIni);
            mResources.write("cl2.ini", "");
            std::string program = mResources.root().write("export_bench", "");
            Misc::saveArgv0(program.c_str());
            Misc::getResourcesPath();
            mResources.root().write("levels/towndata/town.pal", Fixtures::PaletteBuilder::distinct(1).bytes());

            for (int32_t factor : factors)
            {
                const int32_t side = baseSide * factor;
                std::vector<std::string> distinct;
                for (int32_t i = 0; i < distinctFrames; i++)
                {
                    // 200 colours: a GIF table holds them all, as it does a game sprite's.
                    Fixtures::IndexedFrame frame = Fixtures::IndexedFrame::sample(side, side, uint32_t(i));
                    for (int16_t& index : frame.pixels)
                        if (index > 0)
                            index = int16_t(1 + index % 200);
                    distinct.push_back(Fixtures::CelEncoder::encode(frame, Fixtures::CelEncoder::Encoding::runLength));
                }
                std::vector<std::string> frames;
                for (int32_t i = 0; i < frameCount; i++)
                    frames.push_back(distinct[size_t(i % distinctFrames)]);
                mResources.root().write(spriteName(factor), Fixtures::CelEncoder::plain(frames));
            }
        }

        const Fixtures::TempDir& root() const { return mResources.root(); }

    private:
        Fixtures::TestResources mResources;
    };

    const Workspace& workspace()
    {
        static const Workspace made;
        return made;
    }

    using Export = void (*)(const std::string&, const std::string&);

    void runExport(benchmark::State& state, Export exportSprite, const char* extension)
    {
        const int32_t factor = int32_t(state.range(0));
        const Workspace& files = workspace();
        if (chdir(files.root().path().c_str()) != 0)
            std::abort();
        const std::string out = files.root().file(std::string("out.") + extension);

        double seconds = 0;
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            exportSprite(spriteName(factor), out);
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(elapsed);
            seconds += elapsed;
        }
        const double pixels = double(baseSide * factor) * double(baseSide * factor) * frameCount;
        state.counters["ns_per_pixel"] = seconds * 1e9 / (pixels * double(state.iterations()));
        state.counters["pixel_factor"] = double(factor * factor);
    }

    void BM_ToGif(benchmark::State& state)
    {
        runExport(state, &Render::SpriteGroup::toGif, "gif");
    }
    void BM_ToPng(benchmark::State& state)
    {
        runExport(state, &Render::SpriteGroup::toPng, "png");
    }
    BENCHMARK(BM_ToGif)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();
    BENCHMARK(BM_ToPng)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK_MAIN();
