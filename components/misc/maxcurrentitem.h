#pragma once

#include <algorithm>
#include <cstdint>

#include <components/misc/assert.h>
#include <components/serial/loader.h>

namespace Misc
{
    /// A quantity with a maximum and a current value kept in [0, max]: hit
    /// points and mana. A plain value owned by an actor's statistics; game thread.
    template <typename T> class MaxCurrentItem
    {
    public:
        explicit MaxCurrentItem(T value) : max(value), current(value) {}

        /// Refuses a saved current value outside [0, max]: every operation keeps
        /// it inside, so anything else is a damaged or forged save.
        explicit MaxCurrentItem(Serial::Loader& loader)
        {
            max = loader.load<T>();
            current = loader.load<T>();
            if (current < 0 || current > max)
                throw Serial::LoadError("current >= 0 && current <= max");
        }

        void save(Serial::Saver& saver) const
        {
            saver.save(max);
            saver.save(current);
        }

        void add(T delta) { current = std::max(T(0), std::min(T(current + delta), max)); }
        void reclamp() { current = std::max(T(0), std::min(current, max)); }

        void setMax(T newMax)
        {
            release_assert(newMax >= 0);
            max = newMax;
            reclamp();
        }

        T max = 0;
        T current = 0;
    };
}
