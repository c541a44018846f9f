#include <components/render/framepacer.h>

#include <gtest/gtest.h>

#include <chrono>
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
}
