// The device manager as the game uses it: one thread polls SDL's queue while
// another delivers, for long enough that the ring fills and empties many
// times. Built under ThreadSanitizer by scripts/test-threads; the sanitizer
// tree's LeakSanitizer checks that no text is left behind.

#include <components/input/inputmanager.h>

#include <tests/fixtures/sdlevents.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace Fixtures;
    using Input::Key;

    /// One callback call: which callback, a number and the text.
    struct Call
    {
        int kind = 0;
        int32_t value = 0;
        std::string text;

        bool operator==(const Call&) const = default;
    };

    constexpr int32_t eventCount = 100000;
    constexpr size_t sdlBacklog = 2000;

    /// The i-th event is pushed into SDL's queue and comes back as the i-th call.
    std::string textOf(int32_t i)
    {
        // Every other text is too long to live inside its string.
        return i % 12 == 2 ? "a longer text, number " + std::to_string(i) : std::to_string(i % 10);
    }

    void pushEvent(int32_t i)
    {
        switch (i % 6)
        {
            case 0: pushKeyDown(SDLK_a + i % 26); break;
            case 1: pushKeyUp(SDLK_a + i % 26); break;
            case 2: pushText(textOf(i)); break;
            case 3: pushMouseMotion(i, -i, -1, 1); break;
            case 4: pushMouseButtonDown(SDL_BUTTON_LEFT, i, 7, 1); break;
            case 5: pushMouseButtonUp(SDL_BUTTON_LEFT, i, 7); break;
        }
    }

    Call expectedCall(int32_t i)
    {
        switch (i % 6)
        {
            case 0:
            case 1: return {i % 6, 'a' + i % 26, {}};
            case 2: return {2, 0, textOf(i)};
            default: return {i % 6, i, {}};
        }
    }

    TEST(DeviceThreads, aHundredThousandEventsPolledOnOneThreadAndDeliveredOnAnotherArriveWholeAndInOrder)
    {
        SdlEventSession sdl;
        std::vector<Call> calls;
        calls.reserve(eventCount);
        Input::InputManager manager(
            [&](Key key)
            {
                calls.push_back({0, static_cast<int32_t>(key), {}});
                // Written by every poll meanwhile.
                (void)manager.getModifiers();
            },
            [&](Key key) {
                calls.push_back({1, static_cast<int32_t>(key), {}});
            },
            [&](unsigned x, unsigned, Key, bool) {
                calls.push_back({4, static_cast<int32_t>(x), {}});
            },
            [&](unsigned x, unsigned, Key) {
                calls.push_back({5, static_cast<int32_t>(x), {}});
            },
            [&](unsigned x, unsigned, unsigned, unsigned) {
                calls.push_back({3, static_cast<int32_t>(x), {}});
            },
            nullptr,
            [&](std::string text) {
                calls.push_back({2, 0, std::move(text)});
            });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        std::thread gameThread(
            [&]
            {
                while (calls.size() < eventCount && std::chrono::steady_clock::now() < deadline)
                    manager.processInput();
            });

        int32_t pushed = 0;
        while ((pushed < eventCount || sdlQueuedEvents() > 0) && std::chrono::steady_clock::now() < deadline)
        {
            for (size_t queued = sdlQueuedEvents(); pushed < eventCount && queued < sdlBacklog; queued++)
                pushEvent(pushed++);
            SDL_SetModState(pushed % 2 ? KMOD_LSHIFT : KMOD_NONE);
            manager.poll();
        }
        gameThread.join();

        ASSERT_EQ(calls.size(), size_t(eventCount));
        for (int32_t i = 0; i < eventCount; i++)
            ASSERT_EQ(calls[size_t(i)], expectedCall(i)) << "event " << i;
    }
}
