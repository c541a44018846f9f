#pragma once

#include <apps/ombrevel/kzaudio/audiomanager.h>
#include <apps/ombrevel/kzworld/engineservices.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KzRender
{
    class RendererImpl;
    struct RenderState;
}

namespace Engine
{
    enum class MessageKind : int32_t
    {
        PlayMusic = 0,
        PlaySound = 1,
        StopSound = 2,
        SendRenderState = 3,
        SendSpritesForPreload = 4,
    };

    /// One request from the game thread to the main thread. It owns its payload
    /// (the text or the index list), which travels with it through the ring and
    /// is freed with it, carried out or not. A render state is the renderer's
    /// and is never freed here.
    struct Message
    {
        MessageKind kind = MessageKind::StopSound;
        /// PlayMusic, PlaySound.
        std::string path;
        /// SendRenderState.
        KzRender::RenderState* renderState = nullptr;
        /// SendSpritesForPreload: sprite cache indices.
        std::vector<uint32_t> spriteIds;
    };

    /// "<base> (<rate> FPS)", the rate being `frames` over `elapsedMs`
    /// milliseconds, written like a standard stream writes a float (up to six
    /// significant digits).
    std::string frameRateTitle(const std::string& baseTitle, uint64_t frames, int64_t elapsedMs);

    /// The main thread's side of the split between the threads: it owns the
    /// audio manager, holds the render state drawn every frame and runs the
    /// frame loop (carry out the game thread's messages, poll the window
    /// system, draw). The game thread talks to it only through the message
    /// ring, whose one producer it is; the main thread is the one consumer.
    ///
    /// Made on the main thread before the renderer and the game thread, and
    /// destroyed after both are gone. run, handleMessage and the destructor are
    /// main-thread only; the queuing operations game-thread only;
    /// isPlayingSound any thread.
    class ThreadManagerImpl final : public ThreadManager
    {
    public:
        /// At most this many messages wait; a producer that finds the ring full
        /// waits for a free slot, so nothing is dropped.
        static constexpr size_t maxQueuedMessages = 99;
        static constexpr int audioChannels = 50;
        static constexpr size_t soundCacheSize = 100;

        /// Opens the audio device (50 channels, 100 cached sounds).
        ThreadManagerImpl();
        /// Drops the messages still queued, freeing their payloads, and closes
        /// the audio device.
        ~ThreadManagerImpl() override;

        // Game thread.
        void playMusic(const std::string& path) override;
        /// An empty path writes "Attempt to play invalid sound!" and queues nothing.
        void playSound(const std::string& path) override;
        void stopSound() override;
        void sendRenderState(KzRender::RenderState* state) override;
        void sendSpritesForPreload(std::vector<uint32_t> ids) override;
        bool isPlayingSound() const override { return mAudioManager.isPlayingSound(); }

        // Main thread.
        /// The frame loop: every frame drains the ring completely, polls the
        /// input device manager (if any), draws the current state with the
        /// sprites to preload, and once a second puts the frame rate into the
        /// window title, then waits for its pacer. While it runs, the input
        /// device manager it found first tells the pacer when the window is on
        /// another display. Returns once the renderer was asked to stop, after
        /// releasing its textures.
        void run(KzRender::RendererImpl& renderer);
        /// Carries out every queued message, oldest first; the sprites of the
        /// preload messages collect in spritesToPreload(), which starts empty.
        void drainMessages();
        void handleMessage(Message& message);

        /// The state drawn every frame; null until the first arrives.
        KzRender::RenderState* currentRenderState() const { return mRenderState; }
        const std::vector<uint32_t>& spritesToPreload() const { return mSpritesToPreload; }

    private:
        void queue(Message&& message);

        boost::lockfree::spsc_queue<Message, boost::lockfree::capacity<maxQueuedMessages>> mQueue;
        KzRender::RenderState* mRenderState = nullptr;
        KzAudio::AudioManager mAudioManager;
        std::vector<uint32_t> mSpritesToPreload;
    };
}
