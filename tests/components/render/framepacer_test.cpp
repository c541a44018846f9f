#include <components/render/framepacer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>

namespace
{
    using namespace std::chrono_literals;
    using Clock = Render::FramePacer::Clock;

    // Only lower bounds on time: a busy machine makes rounds longer, never shorter.

    TEST(FramePacerTest, roundsNeverComeFasterThanOnePerInterval)
    {
        Render::FramePacer pacer(20ms);
        pacer.wait();
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < 5; round++)
            pacer.wait();
        EXPECT_GE(Clock::now() - start, 5 * 20ms - 1ms);
    }

    TEST(FramePacerTest, aLateRoundIsNotMadeUpWithABurst)
    {
        Render::FramePacer pacer(20ms);
        pacer.wait();
        std::this_thread::sleep_for(70ms);
        // Late: returns at once and times the next rounds from now.
        const Clock::time_point late = Clock::now();
        pacer.wait();
        for (int round = 0; round < 3; round++)
            pacer.wait();
        EXPECT_GE(Clock::now() - late, 3 * 20ms - 1ms);
    }

    TEST(FramePacerTest, withoutAWindowTheRefreshIsSixtyHertz)
    {
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(Render::displayRefreshInterval()).count(),
                  16666);
    }

    /// A loop drawing on a modelled display, on a clock that only the model
    /// moves. Each round works for `work`, then swaps: a swap that waits
    /// returns at the first refresh (of the true rate) at or after the frame
    /// is ready, one that does not returns at once. Then the pacer, told the
    /// rate SDL would report, takes its turn.
    struct ModelledLoop
    {
        int reportedHz;
        double trueHz;
        Clock::duration work;
        bool swapWaits;

        /// Refreshes that showed no new frame, between the first frame shown
        /// and the last.
        int64_t missedRefreshes = 0;
        /// The least time between two rounds' starts (the pacer's returns).
        Clock::duration closestStarts = Clock::duration::max();

        void run(int frames)
        {
            const double period = 1e9 / trueHz; // in clock ticks (nanoseconds)
            const Clock::time_point origin = Clock::time_point{} + 1h;
            auto refresh = [&](int64_t n) { return origin + Clock::duration(std::llround(double(n) * period)); };
            auto firstRefreshFrom = [&](Clock::time_point t)
            {
                auto n = int64_t(std::ceil(double((t - origin).count()) / period));
                while (refresh(n) < t)
                    n++;
                while (refresh(n - 1) >= t)
                    n--;
                return n;
            };

            Clock::time_point now = origin + Clock::duration(int64_t(period / 4));
            Render::FramePacer pacer([this] { return reportedHz; }, [&] { return now; },
                                     [&](Clock::time_point until) { now = std::max(now, until); });
            std::optional<int64_t> shown;
            std::optional<Clock::time_point> started;
            for (int frame = 0; frame < frames; frame++)
            {
                now += work;
                if (swapWaits)
                {
                    const int64_t n = firstRefreshFrom(now);
                    now = refresh(n);
                    if (shown)
                        missedRefreshes += n - *shown - 1;
                    shown = n;
                }
                pacer.wait();
                if (started)
                    closestStarts = std::min(closestStarts, now - *started);
                started = now;
            }
        }
    };

    TEST(FramePacerTest, neverCostsARefreshTheSwapWouldHaveMetNorLetsALoopThatNeverWaitsOutrunTheDisplay)
    {
        // SDL rounds a mode's rate to whole Hz: the modes a little faster than
        // the figure it reports are those a pacer can fall behind.
        const struct
        {
            int reportedHz;
            double trueHz;
        } displays[] = {{60, 59.5}, {60, 60.0}, {60, 60.02}, {60, 60.05}, {60, 60.49}, {144, 144.4}};
        for (const auto& display : displays)
        {
            SCOPED_TRACE(testing::Message() << display.reportedHz << " Hz reported, " << display.trueHz << " Hz true");
            const auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / display.trueHz));
            for (const Clock::duration work : {Clock::duration(1ms), period / 2, period - 300us})
            {
                ModelledLoop loop{display.reportedHz, display.trueHz, work, true};
                loop.run(10000);
                EXPECT_EQ(loop.missedRefreshes, 0)
                    << std::chrono::duration<double, std::milli>(work).count() << " ms of work";
            }

            ModelledLoop freeLoop{display.reportedHz, display.trueHz, 1ms, false};
            freeLoop.run(10000);
            EXPECT_GE(freeLoop.closestStarts.count(), int64_t(1e9 / (display.reportedHz + 1)))
                << "a swap that never waits";
        }
    }

    TEST(FramePacerTest, readsTheRateAgainWhenTheWindowChangesDisplayAndTakesImplausibleRatesForSixtyHertz)
    {
        int reportedHz = 144;
        Clock::time_point now = Clock::time_point{} + 1h;
        Render::FramePacer pacer([&] { return reportedHz; }, [&] { return now; },
                                 [&](Clock::time_point until) { now = std::max(now, until); });
        auto hertz = [&] { return 1e9 / double(pacer.interval().count()); };
        EXPECT_NEAR(hertz(), 145, 0.01);

        // Dragged onto a 60 Hz display in the middle of a round: that round
        // already ends one 61 Hz interval after the previous one.
        pacer.wait();
        const Clock::time_point roundStart = now;
        now += 1ms;
        reportedHz = 60;
        pacer.displayChanged();
        pacer.wait();
        EXPECT_NEAR(double((now - roundStart).count()), 1e9 / 61, 1);

        const struct
        {
            int reportedHz;
            double pacedHz;
        } rates[] = {{10, 61},   {0, 61},    {-1, 61},     {23, 61},   {24, 25},     {60, 61},
                     {144, 145}, {240, 241}, {1000, 1001}, {1001, 61}, {100000, 61}, {INT_MAX, 61}};
        for (const auto& rate : rates)
        {
            reportedHz = rate.reportedHz;
            pacer.displayChanged();
            EXPECT_NEAR(hertz(), rate.pacedHz, 0.01) << rate.reportedHz << " Hz reported";
        }
    }
}
