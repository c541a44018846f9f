#pragma once

#include <cstdint>

#include <components/serial/loader.h>

namespace Random
{
    /// The source of every chance in the simulation, passed by reference to
    /// whatever draws. The number and order of draws are part of the game's
    /// behaviour, since all peers must draw alike. Owners may delete a
    /// generator through this interface; a generator belongs to one thread.
    class Rng
    {
    public:
        virtual ~Rng() = default;

        /// In [min, max], biased toward min; min <= max.
        virtual int32_t squaredRand(int32_t min, int32_t max) = 0;
        /// Uniform in [min, max], both included; min <= max.
        virtual int32_t randomInRange(int32_t min, int32_t max) = 0;

        virtual void load(Serial::Loader& loader) = 0;
        virtual void save(Serial::Saver& saver) const = 0;
    };
}
