#include <components/input/inputmanager.h>

#include <components/misc/assert.h>

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include <unistd.h>

namespace Input
{
    namespace
    {
        constexpr uint8_t ctrlBit = 1;
        constexpr uint8_t altBit = 2;
        constexpr uint8_t shiftBit = 4;

        uint8_t modifierBits(uint16_t state)
        {
            uint8_t modifiers = 0;
            if (state & KMOD_CTRL)
                modifiers |= ctrlBit;
            if (state & KMOD_ALT)
                modifiers |= altBit;
            if (state & KMOD_SHIFT)
                modifiers |= shiftBit;
            return modifiers;
        }

        KeyboardModifiers modifiersOf(uint8_t modifiers)
        {
            return {(modifiers & ctrlBit) != 0, (modifiers & altBit) != 0, (modifiers & shiftBit) != 0};
        }

        template <typename Callback> Callback orDefault(Callback callback, Callback fallback)
        {
            return callback ? std::move(callback) : std::move(fallback);
        }

        /// The second close request is how a game that ignores the quit action
        /// (while paused) is still closed. std::exit would run static destructors
        /// under the other thread's feet, so only the output is flushed.
        [[noreturn]] void endProcessAtOnce()
        {
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(0);
        }
    }

    void doNothing_keyPress(Key) {}
    void doNothing_keyRelease(Key) {}
    void doNothing_mouseClick(unsigned, unsigned, Key, bool) {}
    void doNothing_mouseRelease(unsigned, unsigned, Key) {}
    void doNothing_mouseMove(unsigned, unsigned, unsigned, unsigned) {}
    void doNothing_mouseWheel(int, int) {}
    void doNothing_textInput(std::string) {}

    InputManager* InputManager::instance = nullptr;

    InputManager::InputManager(KeyPress keyPress, KeyRelease keyRelease, MouseClick mouseClick,
                               MouseRelease mouseRelease, MouseMove mouseMove, MouseWheel mouseWheel,
                               TextInput textInput)
        : mKeyPress(orDefault<KeyPress>(std::move(keyPress), doNothing_keyPress)),
          mKeyRelease(orDefault<KeyRelease>(std::move(keyRelease), doNothing_keyRelease)),
          mMouseClick(orDefault<MouseClick>(std::move(mouseClick), doNothing_mouseClick)),
          mMouseRelease(orDefault<MouseRelease>(std::move(mouseRelease), doNothing_mouseRelease)),
          mMouseMove(orDefault<MouseMove>(std::move(mouseMove), doNothing_mouseMove)),
          mMouseWheel(orDefault<MouseWheel>(std::move(mouseWheel), doNothing_mouseWheel)),
          mTextInput(orDefault<TextInput>(std::move(textInput), doNothing_textInput))
    {
        release_assert(!instance);
        instance = this;
    }

    InputManager::~InputManager()
    {
        instance = nullptr;
    }

    void InputManager::setWindowResizedCallback(WindowResized windowResized)
    {
        mWindowResized = std::move(windowResized);
    }

    void InputManager::setDisplayChangedCallback(DisplayChanged displayChanged)
    {
        mDisplayChanged = std::move(displayChanged);
    }

    void InputManager::poll()
    {
        // Never wait for the consumer: the tools poll and deliver on one
        // thread, and the game thread may itself be waiting for this thread.
        SDL_Event event;
        static_assert(sizeof(event.text.text) <= sizeof(Event::text) + 1, "a text event fits in its slot");
        // The ring's storage never destroys what it holds, so its events must own nothing.
        static_assert(std::is_trivially_destructible_v<Event>);
        // Published in one go at the end: the ring's write index then crosses
        // to the consumer's core once per poll, not once per event.
        const size_t room = mQueue.write_available();
        size_t polled = 0;
        // SDL records the modifiers with key events only; the others get what
        // the keys before them left.
        uint8_t modifiers = mModifiers.load(std::memory_order_relaxed);
        while (polled < room && SDL_PollEvent(&event) == 1)
        {
            Event& queued = mPolled[polled++];
            queued = Event{};
            queued.type = event.type;
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
                modifiers = modifierBits(event.key.keysym.mod);
            queued.modifiers = modifiers;
            switch (event.type)
            {
                case SDL_QUIT: closeRequest(); break;
                case SDL_WINDOWEVENT:
                    queued.values[0] = event.window.event;
                    if (event.window.event == SDL_WINDOWEVENT_RESIZED && mWindowResized)
                        mWindowResized(event.window.data1, event.window.data2);
                    else if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED && mDisplayChanged)
                        mDisplayChanged();
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: queued.values[0] = event.key.keysym.sym; break;
                case SDL_TEXTINPUT:
                    queued.textLength = static_cast<uint8_t>(::strnlen(event.text.text, queued.text.size()));
                    std::memcpy(queued.text.data(), event.text.text, queued.textLength);
                    break;
                case SDL_MOUSEMOTION:
                    queued.values = {event.motion.x, event.motion.y, event.motion.xrel, event.motion.yrel};
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    queued.values = {event.button.button, event.button.x, event.button.y, event.button.clicks};
                    break;
                case SDL_MOUSEWHEEL: queued.values = {event.wheel.x, event.wheel.y, 0, 0}; break;
                default: break;
            }
        }
        // All fit: there was room, and this thread is the only producer.
        size_t queued = mQueue.push(mPolled.data(), polled);
        release_assert(queued == polled);

        if (polled == room)
        {
            // The ring is full: the rest stays in SDL's queue in order, but a
            // close request must not wait behind events a lagging consumer
            // has not taken yet. SDL_PollEvent read the window system's
            // events only if it was called at all.
            SDL_PumpEvents();
            while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1)
            {
                closeRequest();
                mCloseRequestPastRing.store(true, std::memory_order_release);
            }
        }

        mModifiers.store(modifierBits(SDL_GetModState()), std::memory_order_release);
    }

    void InputManager::closeRequest()
    {
        if (mQuitRequested)
            endProcessAtOnce();
        mQuitRequested = true;
    }

    bool InputManager::waitForEvent(std::chrono::milliseconds timeout)
    {
        // Without an event to fill SDL only looks: the event stays queued.
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
        return SDL_WaitEventTimeout(nullptr, int(ms)) == 1;
    }

    void InputManager::dropWaitingPresses()
    {
        // Nothing read the window system's events while the thread waited:
        // they are in its connection still, not in SDL's queue.
        SDL_PumpEvents();
        for (uint32_t type : {SDL_KEYDOWN, SDL_TEXTEDITING, SDL_TEXTINPUT, SDL_MOUSEBUTTONDOWN})
            SDL_FlushEvent(type);
    }

    bool InputManager::processInput()
    {
        bool closeRequested = false;
        // Whatever is there at once: the ring's indices then cross between the
        // threads once per batch, not once per event.
        while (mQueue.consume_all([&](const Event& event) { deliver(event, closeRequested); }) > 0)
        {
        }
        if (mCloseRequestPastRing.exchange(false, std::memory_order_acq_rel))
            closeRequested = true;
        return closeRequested;
    }

    void InputManager::deliver(const Event& event, bool& closeRequested)
    {
        const std::array<int32_t, 4>& v = event.values;
        mEventModifiers = event.modifiers;
        switch (event.type)
        {
            case SDL_QUIT: closeRequested = true; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                Key key = getKey(v[0]);
                if (key == Key::undefined)
                    break;
                if (event.type == SDL_KEYDOWN)
                    mKeyPress(key);
                else
                    mKeyRelease(key);
                break;
            }
            case SDL_TEXTINPUT: mTextInput(std::string(event.text.data(), event.textLength)); break;
            case SDL_MOUSEMOTION:
                mMouseMove(static_cast<unsigned>(v[0]), static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]),
                           static_cast<unsigned>(v[3]));
                break;
            case SDL_WINDOWEVENT:
                // The window system sends the releases of the buttons held
                // now to the window that has the focus from here on.
                if (v[0] == SDL_WINDOWEVENT_FOCUS_LOST)
                    releaseHeldButtons();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (v[0] >= SDL_BUTTON_LEFT && v[0] <= SDL_BUTTON_RIGHT)
                {
                    const auto index = size_t(v[0] - SDL_BUTTON_LEFT);
                    mReleasedOnFocusLoss[index] = false;
                    mButtonHeld[index] = true;
                    mMouseClick(static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]), getMouseKey(v[0]), v[3] > 1);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (v[0] >= SDL_BUTTON_LEFT && v[0] <= SDL_BUTTON_RIGHT)
                {
                    const auto index = size_t(v[0] - SDL_BUTTON_LEFT);
                    mButtonHeld[index] = false;
                    // Released already, when the focus went.
                    if (std::exchange(mReleasedOnFocusLoss[index], false))
                        break;
                }
                mMouseRelease(static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]), getMouseKey(v[0]));
                break;
            case SDL_MOUSEWHEEL: mMouseWheel(v[0], v[1]); break;
            default: break;
        }
    }

    void InputManager::releaseHeldButtons()
    {
        constexpr auto outside = static_cast<unsigned>(int32_t{-1});
        for (size_t index = 0; index < pressedButtons; index++)
        {
            if (!std::exchange(mButtonHeld[index], false))
                continue;
            mReleasedOnFocusLoss[index] = true;
            mMouseRelease(outside, outside, getMouseKey(int(index) + SDL_BUTTON_LEFT));
        }
    }

    KeyboardModifiers InputManager::getModifiers() const
    {
        return modifiersOf(mModifiers.load(std::memory_order_acquire));
    }

    KeyboardModifiers InputManager::eventModifiers() const
    {
        return modifiersOf(mEventModifiers);
    }
}
