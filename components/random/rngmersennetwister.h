#pragma once

#include <cstdint>

#include <components/random/mersennetwister.h>
#include <components/random/rng.h>

namespace Random
{
    /// The world's seeded generator: MT19937 outputs turned into ranges, with
    /// a saved state that continues exactly where it stopped. Owned by the
    /// world; game thread only.
    class RngMersenneTwister : public Rng
    {
    public:
        explicit RngMersenneTwister(uint32_t seed) : mEngine(seed) {}

        /// One output v, c = v x 10000 / (2^32 - 1), then min + c^2 (max - min)
        /// / 10^8: reaches max only for the largest output. Draws even when
        /// min == max.
        int32_t squaredRand(int32_t min, int32_t max) override;
        /// min + v modulo the range; draws nothing when min == max.
        int32_t randomInRange(int32_t min, int32_t max) override;

        /// One STRING record holding the engine state as text. A state that
        /// is not exactly 624 words below 2^32 and an index of at most 624
        /// throws Serial::LoadError and leaves the generator as it was.
        void load(Serial::Loader& loader) override;
        void save(Serial::Saver& saver) const override;

    private:
        mersenne_twister_engine mEngine;
    };
}
