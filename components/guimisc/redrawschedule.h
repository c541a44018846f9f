#pragma once

// When the tools' host draws its next frame: at once, or after waiting for input.

#include <chrono>
#include <cstdint>

namespace GuiMisc
{
    /// Decides, after each frame the tools' host drew, whether the next one
    /// follows at the display's refresh or first waits for input. An
    /// immediate-mode GUI shows the effect of input a frame or two after it
    /// (a hover, a press, a window that fits its content), so the frames after
    /// any input are drawn, and while the tool animates every frame is. So is
    /// every frame while a mouse button is down: a button held still sends no
    /// event, yet the GUI repeats it on its own clock, frame by frame. After
    /// that nothing on screen changes and drawing again would only burn a
    /// core. A plain value owned by the host; the host's thread.
    class RedrawSchedule
    {
    public:
        /// Frames drawn after the last input, or the last animated frame,
        /// before the host waits: enough for the GUI to settle.
        static constexpr int32_t settleFrames = 3;
        /// The longest wait for input: the GUI still draws now and then,
        /// so that anything timed on its own clock (a caret's blink, a
        /// tooltip's delay) shows, late, without input.
        static constexpr std::chrono::milliseconds longestWait{500};

        /// After a frame was drawn: whether input reached it, whether the
        /// tool asked for the next frame (it animates), and whether a mouse
        /// button is down. An item that is merely active (a text field being
        /// edited) changes nothing without input, and is not asked about.
        void frameDrawn(bool input, bool animating, bool buttonHeld)
        {
            if (input || animating || buttonHeld)
                mFramesToSettle = settleFrames;
            else if (mFramesToSettle > 0)
                mFramesToSettle--;
        }

        /// True when the next frame should wait for input, up to longestWait.
        bool waitForInput() const { return mFramesToSettle == 0; }

    private:
        /// A new window settles too.
        int32_t mFramesToSettle = settleFrames;
    };
}
