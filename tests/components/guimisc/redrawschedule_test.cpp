/*
 * Tests RedrawSchedule, which decides after each drawn frame whether the host may stop drawing and
 * wait for input. Each case feeds its frames in order to a fresh schedule through frameDrawn and
 * checks waitForInput after every one. In the cases, the GUI waits from the third frame without
 * input, animation or a held button. Input resets this count, while animation or a held button
 * keeps frames coming.
 */
#include <components/guimisc/redrawschedule.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using GuiMisc::RedrawSchedule;

    /// One frame the host draws: what reached it, and whether the host should
    /// then wait for input.
    struct Frame
    {
        // The first three fields are the arguments of frameDrawn; `waits` is the answer expected
        // after that frame.
        bool input;
        bool animating;
        bool buttonHeld;
        bool waits;
    };

    struct Case
    {
        std::string name;
        std::vector<Frame> frames;
    };

    TEST(RedrawSchedule, drawsWhileTheGuiSettlesOrTheToolAnimatesAndOtherwiseWaitsForInput)
    {
        // quiet and idle get the same arguments and differ only in the expected answer, which
        // depends on the frames before.
        constexpr Frame quiet{false, false, false, false};
        constexpr Frame idle{false, false, false, true};
        constexpr Frame input{true, false, false, false};
        constexpr Frame animated{false, true, false, false};
        constexpr Frame held{false, false, true, false};
        const std::vector<Case> cases = {
            {"a new window settles, then waits", {quiet, quiet, idle, idle, idle}},
            {"input draws the frames after it", {quiet, quiet, idle, input, quiet, quiet, idle}},
            {"input while settling starts the settling again", {input, quiet, input, quiet, quiet, idle}},
            {"an animation never waits", {animated, animated, animated, animated, animated}},
            {"after an animation the GUI settles", {animated, quiet, quiet, idle}},
            {"a held button never waits", {input, held, held, held, held, held}},
            {"after the button is let go the GUI settles", {held, input, quiet, quiet, idle}},
        };
        for (const Case& c : cases)
        {
            // A fresh schedule per case, so no case sees the frames of another.
            RedrawSchedule schedule;
            for (size_t i = 0; i < c.frames.size(); i++)
            {
                const Frame& frame = c.frames[i];
                schedule.frameDrawn(frame.input, frame.animating, frame.buttonHeld);
                // Failure messages name the case and the index of the frame.
                EXPECT_EQ(schedule.waitForInput(), frame.waits) << c.name << ", after frame " << i;
            }
        }
    }
}
