/*
 * Carries the game thread's audio, render-state and preload requests to the main thread through a
 * single-producer single-consumer ring, and runs the main thread's frame loop that carries them
 * out. Each queuing method builds a Message that owns its payload and hands it to queue, which
 * yields until a slot is free. run drains the ring once per frame, then polls input and draws, so
 * each frame draws with whatever was queued up to that drain. A new render state marks the one it
 * replaces ready, which hands that one back to the game thread, and the destructor empties the
 * ring so pending payloads are freed.
 */
#include <apps/ombrevel/engine/threadmanagerimpl.h>

#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <components/input/inputmanager.h>
#include <components/render/framepacer.h>
#include <components/render/render.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

namespace Engine
{
    std::string frameRateTitle(const std::string& baseTitle, uint64_t frames, int64_t elapsedMs)
    {
        std::ostringstream title;
        // run only calls this with elapsedMs of at least 1000; e.g. 75 frames over 1250 ms gives
        // 75 / 1.25 = 60, written as "<base> (60 FPS)".
        title << baseTitle << " (" << float(frames) / (float(elapsedMs) / 1000.0f) << " FPS)";
        return title.str();
    }

    // The ring and the current render state start empty; only the audio manager takes arguments.
    ThreadManagerImpl::ThreadManagerImpl() : mAudioManager(audioChannels, soundCacheSize) {}

    ThreadManagerImpl::~ThreadManagerImpl()
    {
        // The ring destroys nothing it still holds: take every message out so
        // that its payload goes with it.
        mQueue.consume_all([](Message&) {});
    }

    void ThreadManagerImpl::playMusic(const std::string& path)
    {
        queue(Message{MessageKind::PlayMusic, path, nullptr, {}});
    }

    void ThreadManagerImpl::playSound(const std::string& path)
    {
        // Checked on the game thread, so an empty path never reaches the ring or the audio
        // manager.
        if (path.empty())
        {
            std::fprintf(stderr, "Attempt to play invalid sound!\n");
            return;
        }
        queue(Message{MessageKind::PlaySound, path, nullptr, {}});
    }

    void ThreadManagerImpl::stopSound()
    {
        queue(Message{MessageKind::StopSound, {}, nullptr, {}});
    }

    void ThreadManagerImpl::sendRenderState(KzRender::RenderState* state)
    {
        queue(Message{MessageKind::SendRenderState, {}, state, {}});
    }

    void ThreadManagerImpl::sendSpritesForPreload(std::vector<uint32_t> ids)
    {
        queue(Message{MessageKind::SendSpritesForPreload, {}, nullptr, std::move(ids)});
    }

    void ThreadManagerImpl::queue(Message&& message)
    {
        // Moved in, not copied: the payload is allocated once, by the sender.
        auto first = std::make_move_iterator(&message);
        // push returns the iterator after the last element it took, so getting first back means
        // the ring was full; the game thread yields and retries until the main thread frees a
        // slot, so no message is dropped.
        while (mQueue.push(first, std::next(first)) == first)
            std::this_thread::yield();
    }

    void ThreadManagerImpl::drainMessages()
    {
        // Cleared before each drain, so the list handed to renderFrame holds only sprites from
        // messages taken in this drain.
        mSpritesToPreload.clear();
        mQueue.consume_all([this](Message& message) { handleMessage(message); });
    }

    void ThreadManagerImpl::handleMessage(Message& message)
    {
        switch (message.kind)
        {
            case MessageKind::PlayMusic: mAudioManager.playMusic(message.path); break;
            case MessageKind::PlaySound: mAudioManager.playSound(message.path); break;
            case MessageKind::StopSound: mAudioManager.stopSound(); break;
            case MessageKind::SendRenderState:
                // The old state is the game thread's again only once the main
                // thread has stopped drawing it.
                if (mRenderState && mRenderState != message.renderState)
                    mRenderState->ready.store(true, std::memory_order_seq_cst);
                // The same state sent again is not marked ready, because the main thread goes on
                // drawing it.
                mRenderState = message.renderState;
                break;
            case MessageKind::SendSpritesForPreload:
                // Appended rather than replaced, so several preload messages taken in one drain
                // all reach the same renderFrame call.
                mSpritesToPreload.insert(mSpritesToPreload.end(), message.spriteIds.begin(), message.spriteIds.end());
                break;
        }
    }

    void ThreadManagerImpl::run(KzRender::RendererImpl& renderer)
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        uint64_t frames = 0;
        Render::FramePacer pacer;
        // Each display has its own refresh rate.
        Input::InputManager* const displayWatcher = Input::InputManager::get();
        // The callback captures the local pacer by reference, so it is cleared again after the
        // loop, before the pacer goes out of scope.
        if (displayWatcher)
            displayWatcher->setDisplayChangedCallback([&pacer] { pacer.displayChanged(); });
        while (true)
        {
            drainMessages();
            if (Input::InputManager* input = Input::InputManager::get())
                input->poll();
            // A false return ends the loop; the state passed may still be null before the first
            // one arrives.
            if (!renderer.renderFrame(mRenderState, mSpritesToPreload))
                break;

            frames++;
            Clock::time_point now = Clock::now();
            int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            // The rate is averaged over the whole elapsed period, about a second, and the frame
            // count then restarts from zero.
            if (elapsedMs >= 1000)
            {
                Render::setWindowTitle(frameRateTitle(Render::getWindowTitle(), frames, elapsedMs));
                last = now;
                frames = 0;
            }
            pacer.wait();
        }
        if (displayWatcher)
            displayWatcher->setDisplayChangedCallback({});
        // Runs only after the loop has ended and the display callback has been removed.
        renderer.cleanup();
    }
}
