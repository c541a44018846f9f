// The GUI backend on a full interface frame: 40 windows holding 300 images
// and 200 lines of text in a 1280 x 960 window under Mesa's llvmpipe
// (offscreen, no X server). Measured: microseconds to copy the built frame
// into a dump (fill), with its heap allocations once the dump has seen a
// frame that size; and microseconds to draw the dump (renderGuiDump), the
// submission alone and with the rasterising waited for.

#include <bench/allocationcounter.h>
#include <components/render/gui_gl3.h>
#include <components/render/guicontext.h>
#include <components/render/guiframedump.h>
#include <components/render/guiimage.h>
#include <components/render/guiimages.h>
#include <components/render/render.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t windowWidth = 1280;
    constexpr int32_t windowHeight = 960;
    constexpr int windows = 40;
    constexpr int imagesPerWindow = 300 / windows + 1; ///< the last windows hold one fewer
    constexpr int images = 300;
    constexpr int textLines = 200;
    constexpr uint32_t spriteCount = 16;

    /// Sprite cache indices 1 to 16 are 32 x 32 sprites, 17 the font atlas.
    class BenchCache final : public Render::SpriteCacheBase
    {
    public:
        Render::SpriteGroup* get(uint32_t index) override
        {
            return index >= 1 && index <= mGroups.size() ? mGroups[index - 1].get() : nullptr;
        }
        void setImmortal(uint32_t, bool) override {}

        void add(std::unique_ptr<Render::SpriteGroup> group) { mGroups.push_back(std::move(group)); }
        uint32_t size() const { return uint32_t(mGroups.size()); }
        void release()
        {
            for (auto& group : mGroups)
                group->destroy();
            mGroups.clear();
        }

    private:
        std::vector<std::unique_ptr<Render::SpriteGroup>> mGroups;
    };

    /// The window with its GUI context, device, sprites and one interface
    /// frame built and rendered (its draw data valid until the next frame).
    class Interface
    {
    public:
        Interface()
        {
            mGui = Render::createGuiContext();
            if (!Render::init("gui bench", Render::RenderSettings{windowWidth, windowHeight, false}, mGraphics,
                              mGui.get()))
                std::abort();

            std::vector<uint8_t> pixels(32 * 32 * 4);
            for (uint32_t s = 0; s < spriteCount; s++)
            {
                for (size_t i = 0; i < pixels.size(); i++)
                    pixels[i] = (i % 4 == 3) ? ((i / 4 + s) % 5 == 0 ? 0 : 255) : uint8_t(i * 7 + s * 31);
                mCache.add(Render::loadSprite(pixels.data(), 32, 32));
            }
            unsigned char* atlas = nullptr;
            int atlasWidth = 0;
            int atlasHeight = 0;
            ImGuiIO& io = ImGui::GetIO();
            io.Fonts->GetTexDataAsRGBA32(&atlas, &atlasWidth, &atlasHeight);
            mCache.add(Render::loadSprite(atlas, size_t(atlasWidth), size_t(atlasHeight)));
            io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(Render::packGuiImageId(mCache.size(), 0))));
            buildFrame();
        }
        ~Interface()
        {
            mCache.release();
            Render::destroyGuiGraphicsContext(mGraphics);
            mGui.reset();
            Render::quit();
        }
        Interface(const Interface&) = delete;
        Interface& operator=(const Interface&) = delete;

        static void finish()
        {
            // Looked up in the current context: the driver may move between windows.
            reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"))();
        }

        BenchCache& cache() { return mCache; }
        Render::GuiFrameDump& dump() { return mDump; }

    private:
        void buildFrame()
        {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(float(windowWidth), float(windowHeight));
            io.DeltaTime = 0.016f;
            ImGui::NewFrame();
            int image = 0;
            int line = 0;
            for (int w = 0; w < windows; w++)
            {
                const std::string name = "window " + std::to_string(w);
                ImGui::SetNextWindowPos(ImVec2(float(w % 8 * 160), float(w / 8 * 190)), ImGuiCond_Always);
                ImGui::SetNextWindowSize(ImVec2(156, 186), ImGuiCond_Always);
                ImGui::Begin(name.c_str(), nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
                for (int i = 0; i < imagesPerWindow && image < images; i++, image++)
                {
                    const auto sprite = uint32_t(image % int(spriteCount)) + 1;
                    // One image in eight outlined, one in sixteen as a ghost.
                    const Render::ImageEffect effect = image % 8 == 0    ? Render::ImageEffect::Highlight
                                                       : image % 16 == 1 ? Render::ImageEffect::Checkerboard
                                                                         : Render::ImageEffect::None;
                    Render::ScopedGuiImageEffect scoped(effect);
                    Render::guiImage(Render::GuiImage{Render::packGuiImageId(sprite, 0), 32, 32});
                    if (i % 4 != 3)
                        ImGui::SameLine();
                }
                for (int l = 0; l < textLines / windows; l++, line++)
                    ImGui::Text("Line %d of the interface", line);
                ImGui::End();
            }
            ImGui::Render();
        }

        Render::GuiContextPtr mGui;
        Render::GuiGraphicsContext mGraphics;
        BenchCache mCache;
        Render::GuiFrameDump mDump{mGraphics.dev};
    };

    void BM_FillGuiFrameDump(benchmark::State& state)
    {
        Interface frame;
        // The first fill makes the dump's storage.
        frame.dump().fill(ImGui::GetDrawData());
        uint64_t allocations = 0;
        uint64_t fills = 0;
        for (auto _ : state)
        {
            const uint64_t before = Bench::allocationCount();
            frame.dump().fill(ImGui::GetDrawData());
            allocations += Bench::allocationCount() - before;
            fills++;
            benchmark::DoNotOptimize(frame.dump().getVertices().data());
        }
        state.counters["vertices"] = double(frame.dump().getVertices().size());
        state.counters["commands"] = double(frame.dump().getCommands().size());
        state.counters["allocs/fill"] = double(allocations) / double(fills);
    }
    BENCHMARK(BM_FillGuiFrameDump)->Unit(benchmark::kMicrosecond);

    /// state.range(0) = 1 waits for the rasteriser.
    void BM_RenderGuiDump(benchmark::State& state)
    {
        Interface frame;
        frame.dump().fill(ImGui::GetDrawData());
        const bool waits = state.range(0) != 0;
        // The first frames compile the rasteriser's shader variants.
        for (int warmUp = 0; warmUp < 3; warmUp++)
        {
            Render::clear(0, 0, 0);
            Render::drawGui(frame.dump(), frame.cache());
            Interface::finish();
        }
        for (auto _ : state)
        {
            auto start = std::chrono::steady_clock::now();
            Render::clear(0, 0, 0);
            Render::renderGuiDump(frame.cache(), frame.dump(), Render::screen.get());
            if (waits)
                Interface::finish();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!waits)
            {
                // The frame's commands are not left to pile up between iterations.
                state.PauseTiming();
                Interface::finish();
                state.ResumeTiming();
            }
        }
        state.counters["commands"] = double(frame.dump().getCommands().size());
    }
    BENCHMARK(BM_RenderGuiDump)->Arg(0)->Arg(1)->ArgName("finish")->Unit(benchmark::kMicrosecond)->UseManualTime();
}

int main(int argc, char** argv)
{
    // No X server is needed: Mesa renders offscreen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
