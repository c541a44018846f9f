#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include <components/random/rng.h>

namespace TestDoubles
{
    /// A generator whose draws the test gives in advance. Like the world's
    /// generator, randomInRange draws nothing for a range of one value (and
    /// squaredRand always draws); every real draw takes
    /// the next scripted value (which must lie in the range) and is recorded.
    /// Running out of values fails the test and answers the range's minimum.
    class ScriptedRng : public Random::Rng
    {
    public:
        ScriptedRng() = default;
        explicit ScriptedRng(std::deque<int32_t> values) : values(std::move(values)) {}

        int32_t squaredRand(int32_t min, int32_t max) override { return draw(min, max); }
        int32_t randomInRange(int32_t min, int32_t max) override { return min == max ? min : draw(min, max); }
        void load(Serial::Loader&) override {}
        void save(Serial::Saver&) const override {}

        std::deque<int32_t> values;
        /// (min, max) of every real draw, in order.
        std::vector<std::pair<int32_t, int32_t>> draws;

    private:
        int32_t draw(int32_t min, int32_t max);
    };
}
