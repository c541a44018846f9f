#pragma once

#include <cstdint>

#include <components/random/rng.h>

namespace Random
{
    /// A fixed choice where chance is not wanted (the starting equipment of new
    /// players): every draw answers the middle of the range. No state, so any
    /// thread may use it; never saved or loaded.
    class DummyRng : public Rng
    {
    public:
        /// The one instance, alive for the whole run.
        static DummyRng instance;

        int32_t squaredRand(int32_t min, int32_t max) override { return middle(min, max); }
        int32_t randomInRange(int32_t min, int32_t max) override { return middle(min, max); }

        /// Programming errors: there is nothing to save, so both end the program.
        void load(Serial::Loader& loader) override;
        void save(Serial::Saver& saver) const override;

    private:
        /// min + (max - min) / 2, truncated toward zero, without overflowing.
        static int32_t middle(int32_t min, int32_t max)
        {
            return static_cast<int32_t>(int64_t(min) + (int64_t(max) - int64_t(min)) / 2);
        }
    };
}
