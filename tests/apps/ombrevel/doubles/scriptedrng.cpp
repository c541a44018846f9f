/*
 * Serves scripted draws in order, checking each against its range.
 */
#include <tests/apps/ombrevel/doubles/scriptedrng.h>

#include <gtest/gtest.h>

namespace TestDoubles
{
    int32_t ScriptedRng::draw(int32_t min, int32_t max)
    {
        draws.emplace_back(min, max);
        if (values.empty())
        {
            ADD_FAILURE() << "no scripted draw left for [" << min << ", " << max << "]";
            // Answers min so the run can go on after the failure is recorded.
            return min;
        }
        int32_t value = values.front();
        values.pop_front();
        EXPECT_TRUE(value >= min && value <= max) << value << " is outside [" << min << ", " << max << "]";
        return value;
    }
}
