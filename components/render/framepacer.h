#pragma once

// Keeps a frame loop to at most one frame per display refresh.

#include <chrono>

namespace Render
{
    /// Paces a loop that presents one frame per round to the refresh rate of
    /// the window's display (60 Hz when the display does not say). The window
    /// asks for a swap interval of 1 (init), but a driver without a display to
    /// wait for (Xvfb, software GL, the offscreen driver) presents at once, and
    /// a loop that never waits then burns a core to draw frames nobody sees.
    /// Where the driver does wait, the swap has already taken the time and
    /// wait() returns at once. Made after Render::init; used by the thread
    /// that presents.
    class FramePacer
    {
    public:
        using Clock = std::chrono::steady_clock;

        FramePacer();
        explicit FramePacer(Clock::duration interval) : mInterval(interval) {}

        /// Sleeps until one refresh interval has passed since the previous
        /// round's end (its deadline when it slept to one). A round that
        /// took longer than the interval ends without sleeping, and the next
        /// is timed from it: late frames are not made up with a burst.
        void wait();

        Clock::duration interval() const { return mInterval; }

    private:
        Clock::duration mInterval;
        Clock::time_point mNext;
        bool mStarted = false;
    };

    /// The refresh interval of the display showing the window, 1/60 s when
    /// there is no window or its display reports no refresh rate.
    FramePacer::Clock::duration displayRefreshInterval();
}
