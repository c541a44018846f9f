#pragma once

// The input component's events (keys and mouse buttons as Input::Key, the
// modifier state) passed to a GUI context. The GUI library reads its key and
// button state only when a frame begins, so a press and its release inside
// one frame would be lost, and it reads the modifiers once per frame. The
// bridge keeps the events in order and lets each frame take them up to the
// first that changes a key or button a second time, moves the pointer after
// a button changed, or changes a modifier key after another key went down;
// the rest wait for the next frames. So a tap within one tick counts,
// Shift+Home stays Shift+Home however quickly Shift is let go, and nothing
// is reordered.

#include <components/input/keys.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

struct ImGuiContext;

namespace GuiMisc
{
    /// One GUI context's input. Each frame: beginFrame, any number of events,
    /// endFrame, which begins the GUI frame; then the GUI is built and
    /// rendered. Owns the events not shown yet; does not own the context,
    /// which must outlive it. Only the thread that builds the GUI calls it.
    class GuiInputBridge
    {
    public:
        /// Maps the keys the GUI library names (text editing and moving) to
        /// their Input::Key numbers. Escape is left unmapped: the library's
        /// Escape would revert a text field.
        explicit GuiInputBridge(ImGuiContext* context);
        GuiInputBridge(const GuiInputBridge&) = delete;
        GuiInputBridge& operator=(const GuiInputBridge&) = delete;

        /// Opens the events of a frame.
        void beginFrame();
        /// Closes them and begins the GUI frame: `deltaTime` seconds since the
        /// last one (above 0), a display of width x height pixels.
        void endFrame(float deltaTime, int32_t width, int32_t height);

        /// A mouse button (400 left, 401 right, 402 middle; others are
        /// ignored) pressed or released at (x, y). A left press that the
        /// window system counts as a repeated click is a double click in the
        /// frame that shows it, however many clicks came before.
        void handleGuiMouseEvent(int32_t x, int32_t y, Input::Key button, bool isDown, bool isDoubleClick);
        /// The pointer at (x, y); the relative motion is not needed.
        void handleGuiMouseMoveEvent(int32_t x, int32_t y, int32_t xrel, int32_t yrel);
        /// Wheel steps, horizontal and vertical (away from the user is positive).
        void handleGuiMouseWheelEvent(int32_t x, int32_t y);
        /// A key below 512 pressed or released; shift is either shift key held,
        /// ctrl either ctrl key held or what the modifiers of the last key
        /// event say. Others are ignored.
        void handleGuiKeyboardEvent(bool isDown, Input::Key key, Input::KeyboardModifiers modifiers);
        /// Every character of the UTF-8 text.
        void handleGuiTextInputEvent(const std::string& text);

        /// Events given that the frames so far could not show: they wait for
        /// the next frames, which have to come without new input.
        bool hasWaitingEvents() const { return !mEvents.empty(); }
        /// Whether the GUI holds the mouse: an item is active (being clicked,
        /// dragged or edited), or the pointer (as the events so far left it)
        /// is over a window that takes mouse input, as the last frame laid
        /// the windows out.
        bool isAnyItemActive() const;

    private:
        struct Event
        {
            enum class Kind : uint8_t
            {
                key,
                button,
                pointer,
                wheel,
                text,
            };
            Kind kind = Kind::key;
            uint16_t index = 0; ///< key number, or button 0 to 2
            bool down = false;
            bool repeated = false; ///< a repeated left click
            bool ctrl = false;
            float x = 0; ///< pointer position or wheel steps
            float y = 0;
            std::string text;
        };

        /// Beyond this many events waiting, a frame takes them all: a GUI
        /// that stopped taking frames loses taps rather than memory.
        static constexpr size_t maxWaiting = 1024;
        static constexpr size_t keyCount = 512;
        static constexpr size_t buttonCount = 3;

        ImGuiContext* mContext;
        /// Shift, ctrl and alt of either side.
        std::bitset<keyCount> mModifierKeys;
        std::vector<Event> mEvents;
        float mPointerX;
        float mPointerY;
    };
}
