/*
 * Turns MT19937 outputs into the Rng ranges and stores the engine's state as one string record.
 */
#include <components/random/rngmersennetwister.h>

#include <string>

#include <components/misc/assert.h>

namespace Random
{
    int32_t RngMersenneTwister::squaredRand(int32_t min, int32_t max)
    {
        release_assert(min <= max);
        uint64_t v = mEngine();
        // c runs from 0 to 10000; v = 2^31 gives c = 5000, so c^2 span / 10^8 is a quarter of the
        // span. The product stays below 2^64 for any 32-bit span.
        uint64_t c = (v * 10000) / 4294967295u;
        uint64_t span = static_cast<uint64_t>(int64_t(max) - int64_t(min));
        return static_cast<int32_t>(int64_t(min) + int64_t((c * c * span) / 100000000));
    }

    int32_t RngMersenneTwister::randomInRange(int32_t min, int32_t max)
    {
        release_assert(min <= max);
        if (min == max)
            return max;
        uint64_t v = mEngine();
        // Computed in 64 bits, because max - min + 1 reaches 2^32 for the full int32_t range.
        int64_t range = int64_t(max) - int64_t(min) + 1;
        return static_cast<int32_t>(int64_t(min) + int64_t(v % uint64_t(range)));
    }

    void RngMersenneTwister::load(Serial::Loader& loader)
    {
        mEngine.load(loader.load<std::string>());
    }

    void RngMersenneTwister::save(Serial::Saver& saver) const
    {
        saver.save(mEngine.str());
    }
}
