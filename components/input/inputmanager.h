#pragma once

#include <components/input/keys.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace Input
{
    /// The defaults of the seven callbacks: they do nothing.
    void doNothing_keyPress(Key key);
    void doNothing_keyRelease(Key key);
    void doNothing_mouseClick(unsigned x, unsigned y, Key button, bool doubleClick);
    void doNothing_mouseRelease(unsigned x, unsigned y, Key button);
    void doNothing_mouseMove(unsigned x, unsigned y, unsigned xrel, unsigned yrel);
    void doNothing_mouseWheel(int x, int y);
    void doNothing_textInput(std::string text);

    /// The window system's keyboard and mouse events as calls of seven
    /// callbacks. The thread that owns the window reads the events (poll); one
    /// consuming thread delivers them (processInput); a lock-free ring of at
    /// most 499 waiting events carries them between the two, so neither side
    /// takes a lock or waits for the other. The tools poll and deliver on one
    /// thread.
    ///
    /// One instance per process (get()), made by its owner before the window's
    /// loop first polls and destroyed after the last poll and delivery. It owns
    /// its callbacks and the events still queued. Window positions and motion
    /// reach the callbacks as the unsigned images of SDL's signed values (a
    /// drag out of the window gives negative ones): convert back to int32_t.
    ///
    /// A button let go of after another window took the focus is released
    /// there, not here: when the window loses the focus, each mouse button
    /// whose press was delivered and whose release was not yet is released
    /// at (-1, -1), outside the window, so that nothing under the pointer
    /// takes it for a click. Should the window system's own release of that
    /// button still come, it is dropped; the next event of that button,
    /// whichever it is, ends the dropping.
    class InputManager
    {
    public:
        using KeyPress = std::function<void(Key key)>;
        using KeyRelease = std::function<void(Key key)>;
        using MouseClick = std::function<void(unsigned x, unsigned y, Key button, bool doubleClick)>;
        using MouseRelease = std::function<void(unsigned x, unsigned y, Key button)>;
        using MouseMove = std::function<void(unsigned x, unsigned y, unsigned xrel, unsigned yrel)>;
        using MouseWheel = std::function<void(int x, int y)>;
        using TextInput = std::function<void(std::string text)>;
        using WindowResized = std::function<void(int32_t width, int32_t height)>;
        using DisplayChanged = std::function<void()>;

        /// At most this many events wait between a poll and the next delivery.
        static constexpr size_t maxQueuedEvents = 499;

        /// An empty callback gets its doNothing_ default. A second instance
        /// while one exists is a fatal programmer error.
        InputManager(KeyPress keyPress, KeyRelease keyRelease, MouseClick mouseClick, MouseRelease mouseRelease,
                     MouseMove mouseMove, MouseWheel mouseWheel, TextInput textInput);
        /// The events still queued are dropped.
        ~InputManager();
        InputManager(const InputManager&) = delete;
        InputManager& operator=(const InputManager&) = delete;

        /// The instance, null when there is none.
        static InputManager* get() { return instance; }

        /// Where a window resize goes: the renderer's resize, set by the program
        /// before the first poll. Called on the window's thread inside poll, at
        /// once, before any event of that poll is delivered. Unset: nothing.
        void setWindowResizedCallback(WindowResized windowResized);
        /// Where the news goes that the window is now on another display: the
        /// window's frame pacer, which reads that display's refresh rate again.
        /// Set by the owner of the pacer, and cleared before the pacer goes.
        /// Called as the resize is. Unset: nothing.
        void setDisplayChangedCallback(DisplayChanged displayChanged);

        /// Window thread, once per frame: moves SDL's events into the ring
        /// while it has room and then records the modifier state. A full ring
        /// leaves the rest in SDL's queue, in order, for the next poll; a
        /// request to close the window is still taken from it, so that a
        /// consumer that lags never keeps the window open. The second request
        /// to close the window ends the process here at once with status 0,
        /// without clean-up.
        void poll();

        /// Window thread, instead of a frame while nothing changes: blocks until
        /// the window system has an event for the next poll or `timeout` has
        /// passed, and leaves the event for that poll. True when one waits.
        bool waitForEvent(std::chrono::milliseconds timeout);
        /// Window thread, after it waited for something other than its window
        /// (a desktop dialog) with the window open: reads what the window
        /// system has queued since the last poll and drops the key and mouse
        /// button presses and the text they typed, which were made while the
        /// program could not answer. Releases and every other event stay for
        /// the next poll, so that nothing is left held; events the last poll
        /// took are delivered as ever.
        void dropWaitingPresses();
        /// Consuming thread: delivers every queued event to the callbacks, in
        /// order, and tells whether a request to close the window was among
        /// them or was taken past a full ring since the last call.
        bool processInput();

        /// The modifier state as of the end of the last poll, not as of the
        /// event being delivered. Any thread.
        KeyboardModifiers getModifiers() const;
        /// Inside a callback, on the consuming thread: the modifier state that
        /// came with the event being delivered. A key event has the state the
        /// window system recorded with it; any other event the state the key
        /// events before it left (those of its poll, else the end of the
        /// poll before). A quick Ctrl+Q thus stays Ctrl+Q however late the
        /// poll that reads it ends.
        KeyboardModifiers eventModifiers() const;

    private:
        /// One window-system event: its SDL2 event type and payload. A plain
        /// value, so that the ring owns nothing and queuing allocates nothing.
        struct Event
        {
            uint32_t type = 0;
            /// Keys: the keycode. Motion: x, y, xrel, yrel. Buttons: button,
            /// x, y, click count. Wheel: horizontal, vertical. Window: its
            /// SDL_WINDOWEVENT_* sub-event.
            std::array<int32_t, 4> values{};
            /// The modifier state that came with the event, as modifier bits.
            uint8_t modifiers = 0;
            /// Text input only: the UTF-8 text, as long as SDL's (at most 31 bytes).
            uint8_t textLength = 0;
            std::array<char, 31> text{};
        };

        void deliver(const Event& event, bool& closeRequested);
        /// The window lost the focus: releases the held buttons, as the class says.
        void releaseHeldButtons();
        /// A request to close the window, as the first one is kept and the
        /// second ends the process.
        void closeRequest();

        static InputManager* instance;

        /// Set by the first close request, never cleared. Window thread only.
        bool mQuitRequested = false;
        boost::lockfree::spsc_queue<Event, boost::lockfree::capacity<maxQueuedEvents>> mQueue;
        /// The events of one poll before they are queued. Window thread only.
        std::array<Event, maxQueuedEvents> mPolled;

        KeyPress mKeyPress;
        KeyRelease mKeyRelease;
        MouseClick mMouseClick;
        MouseRelease mMouseRelease;
        MouseMove mMouseMove;
        MouseWheel mMouseWheel;
        TextInput mTextInput;
        WindowResized mWindowResized;
        DisplayChanged mDisplayChanged;

        /// ctrl, alt and shift as three bits, written together by poll so that
        /// a reader never mixes two polls' states.
        std::atomic<uint8_t> mModifiers{0};
        /// A close request taken from SDL's queue past a full ring, waiting
        /// for the consumer: set by poll, cleared by processInput.
        std::atomic<bool> mCloseRequestPastRing{false};
        /// The modifier bits of the event being delivered. Consuming thread only.
        uint8_t mEventModifiers = 0;
        /// SDL's buttons 1 to 3 (left, middle, right), the only ones whose
        /// presses are delivered, at index button - 1. Consuming thread only,
        /// kept from the events as they are delivered: SDL's own button state
        /// runs ahead of them by the events still queued, and misses events
        /// put into its queue by hand.
        static constexpr size_t pressedButtons = 3;
        /// A press delivered, its release not yet.
        std::array<bool, pressedButtons> mButtonHeld{};
        /// Released when the window lost the focus; the next event of the
        /// button clears it, and is dropped if it is a release.
        std::array<bool, pressedButtons> mReleasedOnFocusLoss{};
    };
}
