// The GIF writer on a 200-frame sprite-like animation of 96 x 96 pixels,
// and of 2 and 4 times the side (4 and 16 times the pixels), written to a
// scratch file. ns_per_pixel should stay flat as the frames grow: the colour
// lookups and the LZW dictionary are hashed.

#include <components/render/gifwriter.h>

#include <tests/fixtures/rgbaimage.h>
#include <tests/fixtures/tempdir.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t baseSide = 96;
    constexpr int32_t frameCount = 200;
    constexpr int32_t distinctFrames = 25; // cycled, to keep the inputs small at 16 times the pixels

    void BM_GifWriter(benchmark::State& state)
    {
        const int32_t side = baseSide * int32_t(state.range(0));
        std::vector<Fixtures::RgbaImage> frames;
        for (int32_t i = 0; i < distinctFrames; i++)
            frames.push_back(Fixtures::RgbaImage::sprite(side, side, uint32_t(i)));
        Fixtures::TempDir dir;
        const std::string path = dir.file("sprite.gif");

        double seconds = 0;
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            Render::gif_writer_t gif = Render::gif_start(path.c_str(), side, side, 0, 256);
            for (int32_t i = 0; i < frameCount; i++)
                Render::gif_frame(&gif, frames[size_t(i % distinctFrames)].data(), 10, true, 0, 255, 0);
            Render::gif_end(&gif);
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(elapsed);
            seconds += elapsed;
        }
        const double pixels = double(side) * double(side) * frameCount;
        state.counters["ns_per_pixel"] = seconds * 1e9 / (pixels * double(state.iterations()));
        state.counters["pixel_factor"] = double(state.range(0) * state.range(0));
    }
    BENCHMARK(BM_GifWriter)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK_MAIN();
