#include <components/render/framepacer.h>

#include <components/render/render.h>

#include <SDL.h>

#include <thread>

namespace Render
{
    FramePacer::FramePacer() : mInterval(displayRefreshInterval()) {}

    void FramePacer::wait()
    {
        const Clock::time_point now = Clock::now();
        if (!mStarted || now >= mNext)
        {
            mStarted = true;
            mNext = now + mInterval;
            return;
        }
        std::this_thread::sleep_until(mNext);
        mNext += mInterval;
    }

    FramePacer::Clock::duration displayRefreshInterval()
    {
        int rate = 0;
        if (screen)
        {
            SDL_DisplayMode mode{};
            const int display = SDL_GetWindowDisplayIndex(screen.get());
            if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0)
                rate = mode.refresh_rate;
        }
        if (rate <= 0)
            rate = 60;
        return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    }
}
