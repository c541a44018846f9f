#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Random
{
    /// The 32-bit Mersenne Twister MT19937 with the published parameters, and
    /// its state as text. The simulation's own engine, so that draws never
    /// depend on a platform library. A plain value; one thread at a time.
    class mersenne_twister_engine
    {
    public:
        static constexpr size_t stateSize = 624;

        /// The standard MT19937 seeding; the first draw twists a new block.
        explicit mersenne_twister_engine(uint32_t seed);

        uint32_t operator()()
        {
            if (mIndex >= stateSize)
                twist();
            uint32_t y = mState[mIndex++];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            y ^= y >> 18;
            return y;
        }

        /// The 624 words in decimal, each followed by a space, then the index.
        std::string str() const;

        /// Reads the form str() writes: 624 words below 2^32 and an index of
        /// at most 624, separated by white space, nothing else. Throws
        /// Serial::LoadError on anything else and then leaves the engine as it was.
        void load(std::string_view text);

        friend bool operator==(const mersenne_twister_engine&, const mersenne_twister_engine&) = default;

    private:
        void twist();

        std::array<uint32_t, stateSize> mState;
        size_t mIndex;
    };
}
