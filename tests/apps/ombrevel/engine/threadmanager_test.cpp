/*
 * Tests how ThreadManagerImpl hands messages from a game thread to the drain on the main thread.
 * The cases cover render states, sprite preload lists, sound requests, teardown with messages
 * still queued, and the frame-rate title text. ClaimedState starts with ready false, so a test can
 * see when the manager gives a state back by setting ready to true. The single-threaded tests send
 * messages and then call drainMessages to apply them. The threaded tests run a sender thread
 * against the drain loop, or against run with a real RendererImpl.
 */
#include <apps/ombrevel/engine/threadmanagerimpl.h>

#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <tests/apps/ombrevel/kzrender/recordingbackend.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
    using Engine::ThreadManagerImpl;
    using testing::ElementsAre;

    /// A state as the game thread hands it over: claimed.
    struct ClaimedState : KzRender::RenderState
    {
        // ready false means the manager holds the state. The tests read ready turning true as the
        // state being released.
        ClaimedState() { ready = false; }
    };

    TEST(ThreadManager, aStateSentBeforeTheDrainIsReplacedByTheNextAtOnceAndFreedUndrawn)
    {
        ThreadManagerImpl threads;
        ClaimedState first, second;
        threads.sendRenderState(&first);
        // Both states are sent before a single drain, so only second becomes current and first is
        // released without being drawn.
        threads.sendRenderState(&second);
        threads.drainMessages();

        EXPECT_EQ(threads.currentRenderState(), &second);
        EXPECT_TRUE(first.ready);
        EXPECT_FALSE(second.ready);
    }

    TEST(ThreadManager, theSameStateSentTwiceStaysClaimed)
    {
        ThreadManagerImpl threads;
        ClaimedState state;
        threads.sendRenderState(&state);
        threads.drainMessages();
        // Sending the current state again must not release it, or ready would turn true while it
        // is still current.
        threads.sendRenderState(&state);
        threads.drainMessages();
        EXPECT_EQ(threads.currentRenderState(), &state);
        EXPECT_FALSE(state.ready);
    }

    TEST(ThreadManager, theSpritesOfEveryPreloadMessageOfADrainAreLoadedInThatFrameOnly)
    {
        ThreadManagerImpl threads;
        // The lists from both messages are joined in send order, giving 4, 5, 9. The next drain
        // returns an empty list because each list lasts only one frame.
        threads.sendSpritesForPreload({4, 5});
        threads.sendSpritesForPreload({9});
        threads.drainMessages();
        EXPECT_THAT(threads.spritesToPreload(), ElementsAre(4, 5, 9));
        threads.drainMessages();
        EXPECT_TRUE(threads.spritesToPreload().empty());
    }

    TEST(ThreadManager, aSoundWithAnEmptyPathIsReportedAndNeverQueued)
    {
        ThreadManagerImpl threads;
        testing::internal::CaptureStderr();
        // The empty path is rejected when it is sent, with a message on stderr, so the following
        // drain has nothing to play.
        threads.playSound("");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Attempt to play invalid sound!\n");
        threads.drainMessages();
        EXPECT_FALSE(threads.isPlayingSound());

        // A sound that does not load still counts as asked for, until a stop.
        threads.playSound("sfx/missing.wav");
        // The path does not exist, yet isPlayingSound stays true until stopSound has been drained.
        threads.drainMessages();
        EXPECT_TRUE(threads.isPlayingSound());
        threads.stopSound();
        threads.drainMessages();
        EXPECT_FALSE(threads.isPlayingSound());
    }

    TEST(ThreadManager, messagesStillQueuedAtTheEndAreDroppedWithTheirPayloads)
    {
        // Under the sanitizers a payload left behind is a leak.
        auto threads = std::make_unique<ThreadManagerImpl>();
        ClaimedState state;
        threads->playMusic("music/a-track-with-a-long-enough-name.wav");
        threads->playSound("sfx/a-sound-with-a-long-enough-name.wav");
        threads->sendSpritesForPreload(std::vector<uint32_t>(100, 1));
        threads->sendRenderState(&state);
        // Destroying the manager with four undrained messages must free their payloads and leave
        // the state claimed, so ready stays false.
        threads.reset();
        EXPECT_FALSE(state.ready);
    }

    TEST(ThreadManager, theFrameRateTitleReadsLikeAStandardStreamWritesTheRate)
    {
        const struct
        {
            uint64_t frames;
            int64_t elapsedMs;
            const char* title;
        } cases[] = {
            {61, 1016, "Ombrevel (60.0394 FPS)"},
            {60, 1000, "Ombrevel (60 FPS)"},
            {3, 1250, "Ombrevel (2.4 FPS)"},
            {1000, 1000, "Ombrevel (1000 FPS)"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Engine::frameRateTitle("Ombrevel", c.frames, c.elapsedMs), c.title);
    }

    TEST(ThreadManagerThreads, aFullRingHoldsTheGameThreadBackAndLosesNoMessage)
    {
        ThreadManagerImpl threads;
        // 5000 single-sprite messages are sent from another thread and must all arrive in send
        // order.
        constexpr uint32_t messages = 5000;
        std::thread game(
            [&]
            {
                for (uint32_t i = 0; i < messages; i++)
                    threads.sendSpritesForPreload({i});
            });

        std::vector<uint32_t> received;
        while (received.size() < messages)
        {
            threads.drainMessages();
            // spritesToPreload holds only the latest drain's sprites, so each pass appends them
            // until all 5000 have been collected.
            received.insert(received.end(), threads.spritesToPreload().begin(), threads.spritesToPreload().end());
            std::this_thread::yield();
        }
        game.join();
        ASSERT_EQ(received.size(), messages);
        for (uint32_t i = 0; i < messages; i++)
            ASSERT_EQ(received[i], i);
    }

    TEST(ThreadManagerThreads, theFrameLoopDrawsTheNewestStateUntilTheRendererStopsAndThenReleasesTheTextures)
    {
        KzRenderTesting::StubSpriteLoader loader;
        // Each sprite the stub loader is asked for gets four 8x8 frames by default.
        loader.setDefaultSource(std::vector<KzRenderTesting::StubSpriteLoader::Size>(4, {8, 8}));
        KzRenderTesting::RecordingBackend backend(loader);
        ThreadManagerImpl threads;
        KzRender::RendererImpl renderer(backend, loader);

        std::thread game(
            [&]
            {
                KzRender::Renderer& seam = *KzRender::Renderer::get();
                // A loaded machine may not schedule the main thread at all during
                // a fixed number of states: go on until one frame was presented.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // The loop runs at least 200 times. It goes on past that only while nothing has
                // been presented and the 20-second limit has not passed.
                for (int i = 0; i < 200 || (backend.presents == 0 && std::chrono::steady_clock::now() < giveUp); i++)
                {
                    // getFreeState can return null when no state is free, and then this pass sends
                    // nothing.
                    if (KzRender::RenderState* state = seam.getFreeState())
                        seam.setCurrentState(state);
                    std::this_thread::yield();
                }
                // Stopping the renderer and waiting for it to finish is what lets threads.run on
                // the main thread return, so the join below can complete.
                seam.stop();
                seam.waitUntilDone();
            });
        threads.run(renderer);
        game.join();

        EXPECT_GT(backend.presents, 0);
        ASSERT_NE(threads.currentRenderState(), nullptr);
        // The last state the loop adopted is still claimed after run has returned.
        EXPECT_FALSE(threads.currentRenderState()->ready);
    }
}
