#pragma once

// Keeps a frame loop to at most one frame per display refresh.

#include <chrono>
#include <functional>

namespace Render
{
    /// Paces a loop that presents one frame per round so that it draws no more
    /// frames than the window's display can show. The window asks for a swap
    /// interval of 1 (init), but a driver without a display to wait for (Xvfb,
    /// software GL, the offscreen driver) presents at once, and a loop that
    /// never waits then burns a core to draw frames nobody sees.
    ///
    /// SDL gives a display's rate as a whole number R, rounded (a back-end may
    /// truncate), so a mode reported as R Hz can refresh a little faster than
    /// R times a second. Sleeping to 1/R past the previous round would then end
    /// each round a little after the refresh the swap waited for; the lag
    /// grows until a frame misses its refresh and shows twice. The pacer keeps
    /// to 1/(R+1) s instead, shorter than any such mode's refresh: a loop whose
    /// swap (or later drawing) waits for the display takes longer than that
    /// per round and is never held here, and a loop whose swap never waits
    /// draws at most R+1 frames a second. A driver that queues frames returns
    /// from the swap at once and waits later, so neither case can be told from
    /// the swap itself.
    ///
    /// Owned by its frame loop and used by the thread that presents only; the
    /// one that reads the window's display is made after Render::init.
    class FramePacer
    {
    public:
        using Clock = std::chrono::steady_clock;
        /// The display's refresh rate as SDL reports it, in whole Hz; 0 or less
        /// when unknown.
        using ReportedRate = std::function<int()>;
        using Now = std::function<Clock::time_point()>;
        /// Returns once the clock has reached the point.
        using SleepUntil = std::function<void(Clock::time_point)>;

        /// The steady clock, and the rate of the display showing the window.
        FramePacer();
        /// Time and rate from the caller: tests run it on a clock they move.
        FramePacer(ReportedRate rate, Now now, SleepUntil sleepUntil);
        /// A fixed interval on the steady clock, kept across displayChanged.
        explicit FramePacer(Clock::duration interval);

        /// Sleeps until one interval has passed since the previous round's end
        /// (its deadline when it slept to one). A round that took longer than
        /// the interval, as one that waited for the display does, ends without
        /// sleeping, and the next is timed from it: late frames are not made up
        /// with a burst.
        void wait();

        /// The window is on another display: reads the rate again. The next
        /// round is timed from the previous one's end with the new interval.
        void displayChanged();

        Clock::duration interval() const { return mInterval; }

    private:
        /// Empty for a fixed interval.
        ReportedRate mRate;
        Now mNow;
        SleepUntil mSleepUntil;
        Clock::duration mInterval;
        Clock::time_point mNext;
        bool mStarted = false;
    };

    /// The interval a pacer keeps for a display reported at `reportedRate` Hz:
    /// 1/(R+1) s, a rate below 24 Hz or above 1,000 Hz counting as unknown
    /// (60 Hz).
    FramePacer::Clock::duration pacingInterval(int reportedRate);

    /// The refresh rate SDL reports for the display showing the window, in
    /// whole Hz; 0 when there is no window or its display reports none.
    int reportedRefreshRate();

    /// The refresh interval of the display showing the window, 1/60 s when
    /// there is no window or its display reports no refresh rate (or one
    /// below 24 Hz or above 1,000 Hz).
    FramePacer::Clock::duration displayRefreshInterval();
}
