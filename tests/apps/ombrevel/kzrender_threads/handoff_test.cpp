/*
 * Stresses the render-state hand-off between a game thread and the main thread over 10000 ticks. A
 * thread manager carries states and preload lists through a single-producer single-consumer ring.
 * The game thread ticks a town, claims a free state, fills it and hands it over. The main thread
 * drains the ring before every frame and renders until renderFrame returns false. Counters check
 * that the game never claims the state the main thread holds as current, and that no current state
 * is ever found marked ready.
 */
#include <apps/ombrevel/kzrender/rendererimpl.h>

#include <apps/ombrevel/kzworld/engineservices.h>
#include <tests/apps/ombrevel/kzrender/recordingbackend.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using KzRenderTesting::RecordingBackend;
    using KzRenderTesting::StubSpriteLoader;

    /// The main thread's side of the hand-off as the engine runs it: one ring
    /// from the game thread, drained before every frame; a new state becomes
    /// current and frees the one it replaces. Publishes the current state for
    /// the game thread's checks before the old one is freed.
    class RingThreadManager final : public Engine::ThreadManager
    {
    public:
        // A null state marks a preload message; otherwise sprites is empty.
        struct Message
        {
            KzRender::RenderState* state = nullptr;
            std::vector<uint32_t> sprites;
        };

        void playMusic(const std::string&) override {}
        void playSound(const std::string&) override {}
        void stopSound() override {}
        bool isPlayingSound() const override { return false; }
        void sendRenderState(KzRender::RenderState* state) override { push(Message{state, {}}); }
        void sendSpritesForPreload(std::vector<uint32_t> sprites) override
        {
            push(Message{nullptr, std::move(sprites)});
        }

        /// Main thread: carries out every queued message.
        void drain(std::vector<uint32_t>& preload)
        {
            // Each drain starts a fresh list; several preload messages queued since the last frame
            // are appended into one.
            preload.clear();
            Message message;
            while (mRing.pop(message))
            {
                if (!message.state)
                {
                    preload.insert(preload.end(), message.sprites.begin(), message.sprites.end());
                    continue;
                }
                // The new state becomes current before the replaced one is marked ready, and the
                // release store pairs with the acquire load in the main loop; a state sent twice
                // in a row is not freed.
                KzRender::RenderState* previous = current.load();
                current.store(message.state);
                if (previous && previous != message.state)
                    previous->ready.store(true, std::memory_order_release);
            }
        }

        // Atomic because the game thread reads it to check the state it has just claimed.
        std::atomic<KzRender::RenderState*> current{nullptr};

    private:
        void push(Message message)
        {
            // A full ring makes the sender yield and retry, so no message is dropped.
            while (!mRing.push(message))
                std::this_thread::yield();
        }

        // spsc_queue allows one pushing thread and one popping thread; in this test drain, on the
        // main thread, is the only pop.
        boost::lockfree::spsc_queue<Message, boost::lockfree::capacity<99>> mRing;
    };

    TEST(RenderStateHandOff, tenThousandTicksOfAGameThreadAndAMainThreadShareNothingUnguarded)
    {
        KzRenderTesting::useSyntheticGame();
        StubSpriteLoader loader;
        loader.setDefaultSource(std::vector<StubSpriteLoader::Size>(64, {20, 30}));
        loader.setTilesetPillars(400);
        RecordingBackend backend(loader);
        RingThreadManager threads;
        KzRender::RendererImpl renderer(backend, loader);

        std::atomic<int> claimedWhileCurrent{0};
        std::atomic<int> handedOver{0};
        std::thread game(
            [&]
            {
                KzRenderTesting::TownWorld town;
                KzRender::Renderer& seam = *KzRender::Renderer::get();
                std::vector<uint32_t> preload;
                for (int tick = 0; tick < 10000; tick++)
                {
                    town.tick();
                    // Images load every 10 ticks under 200 names, since tick % 2000 only takes
                    // multiples of 10 here; the door toggles every 50 ticks, and the world is
                    // replaced at ticks 999, 1999 and so on, ten times in all.
                    if (tick % 10 == 0)
                        seam.loadImage("sprite" + std::to_string(tick % 2000) + ".pcx");
                    if (tick % 50 == 0)
                        town.toggleDoor();
                    if (tick % 1000 == 999)
                        town.replaceWorld();

                    // No free state may be available; the tick still runs and pending preloads are
                    // still sent.
                    KzRender::RenderState* state = seam.getFreeState();
                    if (state)
                    {
                        if (state == threads.current.load())
                            claimedWhileCurrent++;
                        town.fillState(*state, seam);
                    }
                    // Preloads go out before the state is handed over.
                    if (seam.getAndClearSpritesNeedingPreloading(preload))
                        threads.sendSpritesForPreload(preload);
                    if (state)
                    {
                        seam.setCurrentState(state);
                        handedOver++;
                    }
                }
                seam.stop();
                seam.waitUntilDone();
            });

        std::vector<uint32_t> preload;
        int frames = 0;
        int freedWhileCurrent = 0;
        while (true)
        {
            threads.drain(preload);
            KzRender::RenderState* current = threads.current.load();
            // A current state already marked ready would mean it was freed while still in use.
            if (current && current->ready.load(std::memory_order_acquire))
                freedWhileCurrent++;
            if (!renderer.renderFrame(current, preload))
                break;
            frames++;
        }
        game.join();
        renderer.cleanup();

        EXPECT_EQ(claimedWhileCurrent, 0);
        EXPECT_EQ(freedWhileCurrent, 0);
        EXPECT_GT(handedOver, 0);
        EXPECT_GT(frames, 0);
    }
}
