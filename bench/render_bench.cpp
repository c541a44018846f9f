// The render core's two heaviest paths under Mesa's llvmpipe (offscreen, no
// X server): drawing 2,000 small sprites in a 1280 x 960 window, in
// microseconds per drawSprite call (submission alone, and with the frame's
// rasterising waited for), with the heap allocations per call; and making
// the tileset textures of a 1,000-pillar town MIN over a tile CEL of 128
// tiles in every tile encoding, in milliseconds per load with the texture
// bytes it makes, beside the same pillars composed on surfaces alone.

#include <bench/allocationcounter.h>
#include <components/misc/programlocation.h>
#include <components/render/glfunctions.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>
#include <components/render/surface.h>
#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/levelfiles.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/testresources.h>
#include <tests/fixtures/workingdirectory.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr size_t sprites = 2000;
    constexpr size_t pillars = 1000;
    constexpr size_t tiles = 128;

    /// The sprite shaders, the tile sizes, the palette and the tileset files
    /// in a scratch directory.
    class Workspace
    {
    public:
        Workspace()
        {
            mResources.write("cel.ini", "[town]\nwidth = 32\nheight = 32\n");
            mResources.write("cl2.ini", "");
            mResources.copyShaders(OMBREVEL_SHIPPED_RESOURCES);
            std::string program = mResources.root().write("render_bench", "");
            Misc::saveArgv0(program.c_str());
            Misc::getResourcesPath();
            mResources.root().write("levels/towndata/town.pal", Fixtures::PaletteBuilder::distinct(1).bytes());

            using Encoding = Fixtures::CelEncoder::Encoding;
            const Encoding encodings[] = {Encoding::rawSquare,   Encoding::tileLeft544,  Encoding::tileRight544,
                                          Encoding::tileLeft800, Encoding::tileRight800, Encoding::runLength};
            std::vector<std::string> frames;
            for (size_t i = 0; i < tiles; i++)
            {
                Encoding encoding = encodings[i % std::size(encodings)];
                Fixtures::IndexedFrame frame = encoding == Encoding::runLength
                                                   ? Fixtures::IndexedFrame::sample(32, 32, uint32_t(i))
                                                   : Fixtures::CelEncoder::sampleTile(encoding, uint32_t(i));
                frames.push_back(Fixtures::CelEncoder::encode(frame, encoding));
            }
            mResources.root().write("levels/towndata/town.cel", Fixtures::CelEncoder::plain(frames));

            // Town pillars have 16 entries; about one in eight is empty.
            Fixtures::MinBuilder min(16);
            uint32_t state = 12345;
            for (size_t p = 0; p < pillars; p++)
            {
                std::vector<uint16_t> entries;
                for (size_t e = 0; e < 16; e++)
                {
                    state = state * 1103515245u + 12345u;
                    uint32_t pick = (state >> 16) % (tiles + tiles / 8);
                    entries.push_back(pick < tiles ? uint16_t(pick + 1) : 0);
                }
                min.add(entries);
            }
            mResources.root().write("levels/towndata/town.min", min.build());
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

    /// A window for one benchmark, its sprite program built.
    class Window
    {
    public:
        Window()
        {
            if (!Render::init("render bench", Render::RenderSettings{1280, 960, false}))
                std::abort();
            Render::draw();
        }
        ~Window() { Render::quit(); }
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        static void finish()
        {
            static auto glFinish = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
            glFinish();
        }
    };

    /// 16 different 32 x 48 sprites drawn 2,000 times over the window, one in
    /// eight highlighted; state.range(0) = 1 waits for the rasteriser.
    void BM_DrawSprite(benchmark::State& state)
    {
        Window window;
        std::vector<std::unique_ptr<Render::SpriteGroup>> groups;
        std::vector<uint8_t> pixels(32 * 48 * 4);
        for (size_t s = 0; s < 16; s++)
        {
            for (size_t i = 0; i < pixels.size(); i++)
                pixels[i] = (i % 4 == 3) ? ((i / 4 + s) % 5 == 0 ? 0 : 255) : uint8_t(i * 7 + s * 31);
            groups.push_back(Render::loadSprite(pixels.data(), 32, 48));
        }
        const bool waits = state.range(0) != 0;
        auto drawAll = [&groups]
        {
            Render::clear(0, 0, 0);
            for (size_t i = 0; i < sprites; i++)
            {
                std::optional<Cel::Colour> highlight;
                if (i % 8 == 0)
                    highlight = Cel::Colour(185, 170, 119, true);
                Render::drawSprite((*groups[i % 16])[0], int32_t(i * 37 % 1248), int32_t(i * 53 % 912), highlight);
            }
        };
        // The first frames compile the rasteriser's shader variants.
        for (int warmUp = 0; warmUp < 3; warmUp++)
        {
            drawAll();
            Window::finish();
        }

        uint64_t allocations = 0;
        uint64_t calls = 0;
        double seconds = 0;
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            uint64_t before = Bench::allocationCount();
            drawAll();
            allocations += Bench::allocationCount() - before;
            if (waits)
                Window::finish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            calls += sprites;
            // The frame's commands are not left to pile up between iterations.
            if (!waits)
            {
                state.PauseTiming();
                Window::finish();
                state.ResumeTiming();
            }
        }
        state.counters["us/call"] = seconds * 1e6 / double(calls);
        state.counters["allocs/call"] = double(allocations) / double(calls);
        for (auto& group : groups)
            group->destroy();
    }
    BENCHMARK(BM_DrawSprite)->Arg(0)->Arg(1)->ArgName("finish")->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_LoadTilesetSprite(benchmark::State& state)
    {
        Window window;
        Fixtures::InDirectory inWorkspace(workspace().root().path());
        // Textures are made on a pillar's first use: every pillar is asked for.
        auto load = []
        {
            std::unique_ptr<Render::SpriteGroup> group =
                Render::loadTilesetSprite("levels/towndata/town.cel", "levels/towndata/town.min", true);
            Render::FrameOffset offset;
            for (size_t i = 0; i < group->size(); i++)
                group->placedFrame(i, offset);
            return group;
        };
        load()->destroy();
        uint64_t textureBytes = 0;
        size_t textures = 0;
        for (auto _ : state)
        {
            std::unique_ptr<Render::SpriteGroup> group = load();
            Window::finish();
            state.PauseTiming();
            if (group->size() != pillars - 1)
                std::abort();
            textureBytes = 0;
            textures = 0;
            for (size_t i = 0; i < group->size(); i++)
            {
                if ((*group)[i] == nullptr)
                    continue;
                int32_t width = 0;
                int32_t height = 0;
                Render::spriteSize((*group)[i], width, height);
                textureBytes += uint64_t(width) * uint64_t(height) * 4;
                textures++;
            }
            group->destroy();
            state.ResumeTiming();
        }
        state.counters["textures"] = double(textures);
        state.counters["MiB"] = double(textureBytes) / double(1 << 20);
    }
    BENCHMARK(BM_LoadTilesetSprite)->Unit(benchmark::kMillisecond)->UseRealTime();

    /// The same pillars composed on the surface alone, without textures: what
    /// of the load above is decoding and blitting rather than uploading.
    void BM_ComposeTilesetPillars(benchmark::State& state)
    {
        Fixtures::InDirectory inWorkspace(workspace().root().path());
        size_t composed = 0;
        for (auto _ : state)
        {
            Cel::CelFile cel("levels/towndata/town.cel");
            Level::Min min("levels/towndata/town.min");
            composed = 0;
            Render::composePillars(cel, min, true,
                                   [&composed](SDL_Surface& pillar)
                                   {
                                       benchmark::DoNotOptimize(pillar.pixels);
                                       composed++;
                                   });
        }
        if (composed != pillars - 1)
            std::abort();
        state.counters["surfaces"] = double(composed);
    }
    BENCHMARK(BM_ComposeTilesetPillars)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    // No X server is needed: Mesa renders offscreen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    workspace();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
