/*
 * Works out pacing intervals from the refresh rate SDL reports and sleeps the frame loop to them.
 * believedRate replaces a rate outside 24 to 1,000 Hz with 60. pacingInterval inverts that rate
 * plus one, and displayRefreshInterval inverts it as it is. wait() keeps a deadline mNext that
 * advances one interval for each round it sleeps and restarts from the clock after a late round.
 */
#include <components/render/framepacer.h>

#include <components/render/render.h>

#include <SDL.h>

#include <thread>
#include <utility>

namespace Render
{
    namespace
    {
        /// Rates outside these are taken for a back-end's mistake: no display
        /// a game is played on refreshes that slowly or that fast, and pacing
        /// to a mistaken rate in the millions would spin a core.
        constexpr int lowestBelievedRate = 24;
        constexpr int highestBelievedRate = 1000;
        constexpr int unknownRate = 60;

        int believedRate(int reportedRate)
        {
            return reportedRate < lowestBelievedRate || reportedRate > highestBelievedRate ? unknownRate : reportedRate;
        }

        FramePacer::Clock::duration secondsOver(int rate)
        {
            // 1.0 / rate seconds truncated to the clock's tick; a rate of 61 gives about 16.39 ms.
            return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        }

        void sleepOnSteadyClock(FramePacer::Clock::time_point until)
        {
            std::this_thread::sleep_until(until);
        }
    }

    FramePacer::FramePacer() : FramePacer(reportedRefreshRate, Clock::now, sleepOnSteadyClock) {}

    FramePacer::FramePacer(ReportedRate rate, Now now, SleepUntil sleepUntil)
        : mRate(std::move(rate)), mNow(std::move(now)), mSleepUntil(std::move(sleepUntil)),
          mInterval(pacingInterval(mRate()))
    {
    }

    FramePacer::FramePacer(Clock::duration interval)
        : mNow(Clock::now), mSleepUntil(sleepOnSteadyClock), mInterval(interval)
    {
    }

    void FramePacer::wait()
    {
        const Clock::time_point now = mNow();
        // The first round, and any round already past its deadline, start a new schedule from now
        // instead of sleeping.
        if (!mStarted || now >= mNext)
        {
            mStarted = true;
            mNext = now + mInterval;
            return;
        }
        mSleepUntil(mNext);
        // The deadline advances from itself rather than from the wake-up time, so a sleep's
        // overshoot does not accumulate.
        mNext += mInterval;
    }

    void FramePacer::displayChanged()
    {
        // A pacer built with a fixed interval has no rate source and keeps its interval.
        if (!mRate)
            return;
        const Clock::duration previous = mInterval;
        mInterval = pacingInterval(mRate());
        // Shifts the pending deadline by the change in interval; going from 1/61 s to 1/145 s
        // moves it about 9.5 ms earlier. Before the first round the shift is harmless, since
        // wait() then resets mNext.
        mNext += mInterval - previous;
    }

    FramePacer::Clock::duration pacingInterval(int reportedRate)
    {
        return secondsOver(believedRate(reportedRate) + 1);
    }

    int reportedRefreshRate()
    {
        if (!screen)
            return 0;
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(screen.get());
        // A negative display index or a failed mode query both count as no known rate.
        if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
            return 0;
        return mode.refresh_rate;
    }

    FramePacer::Clock::duration displayRefreshInterval()
    {
        return secondsOver(believedRate(reportedRefreshRate()));
    }
}
