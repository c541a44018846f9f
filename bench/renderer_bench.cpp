// The game renderer's two hot paths. A full frame of the synthetic town at
// 1280 x 960 under Mesa's llvmpipe (offscreen), with the hero and 200
// objects: claiming a state, filling it from the world as the game loop
// does, handing it over, drawing and presenting it and waiting with glFinish
// until the rasteriser is done, in milliseconds of wall time per frame, with
// the heap allocations per frame after warm-up. Beside it the floor every
// frame of that size pays: one opaque 1280 x 960 texture drawn, presented
// and finished in the same kind of window. And the sprite cache at its
// capacity of 1,024 over a loader that makes no textures: 10^6 hits, and 10^5
// misses that evict, per iteration (items per second: lookups).

#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzrender/spritecache.h>
#include <apps/ombrevel/kzrender/spriteloader.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <bench/allocationcounter.h>
#include <components/render/glfunctions.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/testresources.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    /// Adopts each state at once, as the main thread does when it drains its
    /// ring: the previous state is freed.
    class ImmediateThreadManager final : public Engine::ThreadManager
    {
    public:
        void playMusic(const std::string&) override {}
        void playSound(const std::string&) override {}
        void stopSound() override {}
        bool isPlayingSound() const override { return false; }
        void sendSpritesForPreload(std::vector<uint32_t>) override {}
        void sendRenderState(KzRender::RenderState* state) override
        {
            if (current && current != state)
                current->ready.store(true, std::memory_order_release);
            current = state;
        }

        KzRender::RenderState* current = nullptr;
    };

    /// Waits until the rasteriser has drawn every command given so far.
    void finish()
    {
        static auto glFinish = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
        glFinish();
    }

    void BM_ScreenQuad(benchmark::State& bench)
    {
        KzRenderTesting::useSyntheticGame();
        Fixtures::processResources().copyShaders(OMBREVEL_SHIPPED_RESOURCES);
        KzRender::RendererImpl renderer(1280, 960, false);
        {
            std::vector<uint8_t> pixels(size_t(1280) * 960 * 4);
            for (size_t i = 0; i < pixels.size(); i++)
                pixels[i] = i % 4 == 3 ? 255 : uint8_t(i * 13);
            std::unique_ptr<Render::SpriteGroup> screen = Render::loadSprite(pixels.data(), 1280, 960);
            auto frame = [&]
            {
                Render::clear(0, 0, 0);
                Render::drawSprite((*screen)[0], 0, 0, std::nullopt);
                Render::draw();
                finish();
            };
            for (int i = 0; i < 10; i++)
                frame();
            for (auto _ : bench)
                frame();
            screen->destroy();
        }
        renderer.cleanup();
    }
    BENCHMARK(BM_ScreenQuad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

    void BM_TownFrame(benchmark::State& bench)
    {
        KzRenderTesting::useSyntheticGame();
        Fixtures::processResources().copyShaders(OMBREVEL_SHIPPED_RESOURCES);
        ImmediateThreadManager threads;
        KzRender::RendererImpl renderer(1280, 960, false);
        {
            KzRenderTesting::TownWorld town;
            town.placeHero(16, 16);
            KzRender::Renderer& seam = *KzRender::Renderer::get();
            std::vector<uint32_t> preload;

            // Allocations from claiming a state to drawing it; the world's tick is not counted.
            uint64_t allocations = 0;
            auto frame = [&]
            {
                town.tick();
                const uint64_t before = Bench::allocationCount();
                KzRender::RenderState* state = seam.getFreeState();
                if (state)
                {
                    town.fillState(*state, seam);
                    // 200 more objects around the hero, copies of him.
                    const KzRender::ObjectToRender hero = state->objects.front();
                    for (int32_t i = 0; i < 200; i++)
                    {
                        KzRender::ObjectToRender object = hero;
                        object.position =
                            KzWorld::Position({6 + i % 20, 6 + i / 20}, Misc::Direction(Misc::Direction8::south));
                        state->objects.push_back(object);
                    }
                }
                seam.getAndClearSpritesNeedingPreloading(preload);
                if (state)
                    seam.setCurrentState(state);
                renderer.renderFrame(threads.current, preload);
                allocations += Bench::allocationCount() - before;
                finish();
            };
            for (int i = 0; i < 60; i++)
                frame();

            allocations = 0;
            int64_t frames = 0;
            for (auto _ : bench)
            {
                frame();
                frames++;
            }
            bench.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(frames));
        }
        renderer.cleanup();
    }
    BENCHMARK(BM_TownFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

    /// One handle per sprite, no files and no GL.
    class CountingLoader final : public KzRender::SpriteLoader
    {
    public:
        bool getImageInfo(const std::string&, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                          int32_t& animLength) override
        {
            widths = {1};
            heights = {1};
            animLength = 1;
            return true;
        }
        std::unique_ptr<Render::SpriteGroup> loadSprite(const std::string&, bool, size_t, size_t, size_t) override
        {
            return one();
        }
        std::unique_ptr<Render::SpriteGroup> loadVanimSprite(const std::string&, size_t, bool, size_t, size_t,
                                                             size_t) override
        {
            return one();
        }
        std::unique_ptr<Render::SpriteGroup> loadResizedSprite(const std::string&, size_t, size_t, size_t, size_t, bool,
                                                               size_t, size_t, size_t) override
        {
            return one();
        }
        std::unique_ptr<Render::SpriteGroup> loadCelToSingleTexture(const std::string&) override { return one(); }
        std::unique_ptr<Render::SpriteGroup> loadTiledTexture(const std::string&, size_t, size_t, bool, size_t, size_t,
                                                              size_t) override
        {
            return one();
        }
        std::unique_ptr<Render::SpriteGroup> loadTilesetSprite(const std::string&, const std::string&, bool) override
        {
            return one();
        }
        std::unique_ptr<Render::SpriteGroup> loadRawSprite(const uint8_t*, size_t, size_t) override { return one(); }
        void destroy(Render::SpriteGroup&) override {}

    private:
        static std::unique_ptr<Render::SpriteGroup> one()
        {
            return std::make_unique<Render::SpriteGroup>(std::vector<void*>{nullptr}, 1);
        }
    };

    /// The cache full, with `requests` registered indices.
    std::vector<uint32_t> fill(KzRender::SpriteCache& cache, size_t requests)
    {
        std::vector<uint32_t> indices;
        for (size_t i = 0; i < requests; i++)
            indices.push_back(cache.get("data/sprite" + std::to_string(i) + ".cel")->spriteCacheIndex);
        for (size_t i = 0; i < 1024; i++)
            cache.get(indices[i]);
        return indices;
    }

    void BM_SpriteCacheHits(benchmark::State& bench)
    {
        CountingLoader loader;
        KzRender::SpriteCache cache(1024, loader);
        std::vector<uint32_t> indices = fill(cache, 1024);
        for (auto _ : bench)
        {
            for (size_t i = 0; i < 1000000; i++)
                benchmark::DoNotOptimize(cache.get(indices[(i * 7) % 1024]));
        }
        bench.SetItemsProcessed(bench.iterations() * 1000000);
    }
    BENCHMARK(BM_SpriteCacheHits)->Unit(benchmark::kMillisecond);

    void BM_SpriteCacheEvictions(benchmark::State& bench)
    {
        CountingLoader loader;
        KzRender::SpriteCache cache(1024, loader);
        std::vector<uint32_t> indices = fill(cache, 2048);
        size_t next = 1024;
        for (auto _ : bench)
        {
            // Every lookup names the index loaded longest ago: a miss that evicts.
            for (size_t i = 0; i < 100000; i++)
            {
                benchmark::DoNotOptimize(cache.get(indices[next]));
                next = (next + 1) % 2048;
            }
        }
        bench.SetItemsProcessed(bench.iterations() * 100000);
    }
    BENCHMARK(BM_SpriteCacheEvictions)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
