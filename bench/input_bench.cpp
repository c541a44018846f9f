// 100,000 keyboard, text, motion and click events on the road the game gives
// them: this thread puts them into SDL's queue (1,000 at a time) and polls
// them into the event ring, a second thread delivers them. Per event: the
// nanoseconds of the whole road (SDL's queue, the ring, the callbacks) and
// the heap allocations on both threads.
//
// BM_SdlQueueOnly is SDL's own share of that road: the same events put into
// SDL's queue and taken out again on one thread. BM_DeviceOneThread is the
// tools' road, polling and delivering on one thread. BM_DeviceAcrossThreads
// delivers to counting callbacks; BM_EngineAcrossThreads delivers through the
// engine input manager to a keyboard and a mouse observer. The goal is no
// allocation except the text of text events: typed characters are short and
// need none; the "long_text" runs send 24-byte texts, whose string for the
// callback is allocated.

#include <apps/ombrevel/engine/engineinputmanager.h>
#include <bench/allocationcounter.h>
#include <components/input/inputmanager.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/sdlevents.h>

#include <SDL.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr size_t eventCount = 100000;
    static_assert((eventCount - 1) % 6 == 3, "the last event is a move");
    constexpr size_t chunk = 1000;

    Fixtures::SdlEventSession& sdl()
    {
        static Fixtures::SdlEventSession session;
        return session;
    }

    /// Key presses and releases, texts, moves, button presses and releases in turn.
    std::vector<SDL_Event> makeEvents(bool longText)
    {
        std::vector<SDL_Event> events(eventCount);
        for (size_t i = 0; i < eventCount; i++)
        {
            SDL_Event& event = events[i];
            std::memset(&event, 0, sizeof(event));
            int32_t n = static_cast<int32_t>(i);
            switch (i % 6)
            {
                case 0:
                case 1:
                    event.type = i % 6 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
                    event.key.keysym.sym = SDLK_a + n % 26;
                    break;
                case 2:
                {
                    event.type = SDL_TEXTINPUT;
                    const char* text = longText ? "twenty-four bytes of txt" : "e";
                    std::memcpy(event.text.text, text, std::strlen(text));
                    break;
                }
                case 3:
                    event.type = SDL_MOUSEMOTION;
                    event.motion.x = n % 1280;
                    event.motion.y = n % 960;
                    event.motion.xrel = 1;
                    break;
                default:
                    event.type = i % 6 == 4 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                    event.button.button = SDL_BUTTON_LEFT;
                    event.button.clicks = 1;
                    event.button.x = n % 1280;
                    break;
            }
        }
        return events;
    }

    /// Puts the events into SDL's queue a chunk at a time and polls each chunk
    /// into the ring, which a poll leaves behind when it fills.
    void pushAndPoll(std::vector<SDL_Event>& events, Input::InputManager& manager)
    {
        for (size_t next = 0; next < events.size();)
        {
            size_t end = std::min(next + chunk, events.size());
            for (; next < end; next++)
                SDL_PushEvent(&events[next]);
            do
                manager.poll();
            while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
        }
    }

    void report(benchmark::State& state, std::chrono::nanoseconds elapsed, uint64_t allocations)
    {
        double events = double(eventCount) * double(state.iterations());
        state.counters["ns_per_event"] = double(elapsed.count()) / events;
        state.counters["allocs_per_event"] = double(allocations) / events;
    }

    /// A second thread that delivers until stopped, counting what arrives.
    class Deliverer
    {
    public:
        template <typename Deliver> explicit Deliverer(Deliver deliver)
        {
            mThread = std::thread(
                [this, deliver]
                {
                    while (!mStop.load(std::memory_order_relaxed))
                        deliver();
                });
        }
        ~Deliverer()
        {
            mStop = true;
            mThread.join();
        }

        void count() { mDelivered.fetch_add(1, std::memory_order_relaxed); }
        void waitFor(uint64_t total) const
        {
            while (mDelivered.load(std::memory_order_relaxed) < total)
                std::this_thread::yield();
        }

    private:
        std::atomic<bool> mStop{false};
        std::atomic<uint64_t> mDelivered{0};
        std::thread mThread;
    };

    void BM_SdlQueueOnly(benchmark::State& state)
    {
        sdl();
        std::vector<SDL_Event> events = makeEvents(state.range(0) != 0);
        std::chrono::nanoseconds elapsed{0};
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            uint64_t allocationsBefore = Bench::allocationCount();
            auto start = std::chrono::steady_clock::now();
            SDL_Event event;
            for (size_t next = 0; next < events.size();)
            {
                size_t end = std::min(next + chunk, events.size());
                for (; next < end; next++)
                    SDL_PushEvent(&events[next]);
                // A poll cycle ends at the end of what SDL had when it began.
                do
                {
                    while (SDL_PollEvent(&event))
                        benchmark::DoNotOptimize(event);
                } while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
            }
            elapsed += std::chrono::steady_clock::now() - start;
            allocations += Bench::allocationCount() - allocationsBefore;
        }
        report(state, elapsed, allocations);
    }

    void BM_DeviceAcrossThreads(benchmark::State& state)
    {
        sdl();
        std::vector<SDL_Event> events = makeEvents(state.range(0) != 0);
        Deliverer* deliverer = nullptr;
        Input::InputManager manager([&](Input::Key) { deliverer->count(); }, [&](Input::Key) { deliverer->count(); },
                                    [&](unsigned, unsigned, Input::Key, bool) { deliverer->count(); },
                                    [&](unsigned, unsigned, Input::Key) { deliverer->count(); },
                                    [&](unsigned, unsigned, unsigned, unsigned) { deliverer->count(); }, nullptr,
                                    [&](std::string text)
                                    {
                                        benchmark::DoNotOptimize(text.data());
                                        deliverer->count();
                                    });
        Deliverer gameThread([&] { manager.processInput(); });
        deliverer = &gameThread;

        std::chrono::nanoseconds elapsed{0};
        uint64_t allocations = 0;
        uint64_t delivered = 0;
        for (auto _ : state)
        {
            uint64_t allocationsBefore = Bench::allocationCount();
            auto start = std::chrono::steady_clock::now();
            pushAndPoll(events, manager);
            delivered += eventCount;
            gameThread.waitFor(delivered);
            elapsed += std::chrono::steady_clock::now() - start;
            allocations += Bench::allocationCount() - allocationsBefore;
        }
        report(state, elapsed, allocations);
    }

    /// The tools' road: poll and deliver on this one thread, a ring's worth at a time.
    void BM_DeviceOneThread(benchmark::State& state)
    {
        sdl();
        std::vector<SDL_Event> events = makeEvents(state.range(0) != 0);
        uint64_t delivered = 0;
        Input::InputManager manager([&](Input::Key) { delivered++; }, [&](Input::Key) { delivered++; },
                                    [&](unsigned, unsigned, Input::Key, bool) { delivered++; },
                                    [&](unsigned, unsigned, Input::Key) { delivered++; },
                                    [&](unsigned, unsigned, unsigned, unsigned) { delivered++; }, nullptr,
                                    [&](std::string text) { delivered += text.empty() ? 0 : 1; });

        std::chrono::nanoseconds elapsed{0};
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            uint64_t allocationsBefore = Bench::allocationCount();
            auto start = std::chrono::steady_clock::now();
            for (size_t next = 0; next < events.size();)
            {
                size_t end = std::min(next + Input::InputManager::maxQueuedEvents, events.size());
                for (; next < end; next++)
                    SDL_PushEvent(&events[next]);
                // A poll stops at the end of what SDL had when it began.
                do
                {
                    manager.poll();
                    manager.processInput();
                } while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
            }
            elapsed += std::chrono::steady_clock::now() - start;
            allocations += Bench::allocationCount() - allocationsBefore;
        }
        if (delivered != eventCount * state.iterations())
            state.SkipWithError(("events were lost: " + std::to_string(delivered) + " of " +
                                 std::to_string(eventCount * state.iterations()))
                                    .c_str());
        report(state, elapsed, allocations);
    }

    /// Counts the key presses and moves the engine announces: one per key-down
    /// and one per motion event, whichever tick they fall in.
    class CountingObserver : public Engine::KeyboardInputObserverInterface, public Engine::MouseInputObserverInterface
    {
    public:
        void notify(Engine::KeyboardInputAction) override {}
        void keyPress(const Input::Hotkey&) override { deliverer->count(); }
        void notify(Engine::MouseInputAction action, Vec2<int>, bool, const Input::KeyboardModifiers&) override
        {
            if (action == Engine::MouseInputAction::MouseMoved)
                deliverer->count();
        }

        Deliverer* deliverer = nullptr;
    };

    void BM_EngineAcrossThreads(benchmark::State& state)
    {
        sdl();
        // A and M are bound: one key press in thirteen also announces an action.
        Fixtures::processResources().write("hotkeys.ini", "[ToggleInventory]\nkey = 97\n\n[ToggleQuests]\nkey = 109\n");
        std::vector<SDL_Event> events = makeEvents(state.range(0) != 0);
        // The last event is a move, so once all of these are counted every event is delivered.
        const uint64_t counted = uint64_t(std::count_if(
            events.begin(), events.end(),
            [](const SDL_Event& event) { return event.type == SDL_KEYDOWN || event.type == SDL_MOUSEMOTION; }));
        CountingObserver observer;
        Engine::EngineInputManager manager(std::make_unique<Engine::GuiInput>());
        manager.registerKeyboardObserver(&observer);
        manager.registerMouseObserver(&observer);
        Deliverer gameThread([&] { manager.update(false); });
        observer.deliverer = &gameThread;

        uint64_t expected = 0;
        std::chrono::nanoseconds elapsed{0};
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            uint64_t allocationsBefore = Bench::allocationCount();
            auto start = std::chrono::steady_clock::now();
            pushAndPoll(events, *Input::InputManager::get());
            expected += counted;
            gameThread.waitFor(expected);
            elapsed += std::chrono::steady_clock::now() - start;
            allocations += Bench::allocationCount() - allocationsBefore;
        }
        report(state, elapsed, allocations);
    }

    BENCHMARK(BM_SdlQueueOnly)->ArgName("long_text")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_DeviceOneThread)->ArgName("long_text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_DeviceAcrossThreads)
        ->ArgName("long_text")
        ->Arg(0)
        ->Arg(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_EngineAcrossThreads)
        ->ArgName("long_text")
        ->Arg(0)
        ->Arg(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
