/*
 * Implements the MT19937 engine: the seeding recurrence, the twist that regenerates all 624 state
 * words in one pass, and the state's text form. operator() in the header calls twist() whenever
 * the read index has reached 624. str() writes the words and index in decimal. load() parses that
 * form with a strict reader into a local array and assigns it only once the whole text has been
 * accepted.
 */
#include <components/random/mersennetwister.h>

#include <components/serial/loader.h>

namespace Random
{
    namespace
    {
        constexpr size_t shift = 397;
        constexpr uint32_t matrix = 0x9908b0dfu;
        constexpr uint32_t upperMask = 0x80000000u;
        constexpr uint32_t lowerMask = 0x7fffffffu;

        // Takes the top bit of one word and the low 31 bits of the next, shifts the pair right by
        // one, XORs in the matrix when the dropped bit was 1, and XORs with the word shift places
        // ahead.
        constexpr uint32_t mix(uint32_t upper, uint32_t lower, uint32_t shifted)
        {
            uint32_t y = (upper & upperMask) | (lower & lowerMask);
            return shifted ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
        }

        // White space as formatted input in the classic locale knows it.
        bool isSpace(char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        }

        class StateReader
        {
        public:
            explicit StateReader(std::string_view text) : mText(text) {}

            // Reads one run of decimal digits and throws as soon as the running value exceeds max.
            // Because value is at most max before each multiply, and max is at most 2^32 - 1, the
            // uint64_t never overflows however long the run is.
            uint64_t number(uint64_t max)
            {
                skipSpace();
                if (mPos == mText.size() || mText[mPos] < '0' || mText[mPos] > '9')
                    throw Serial::LoadError("generator state: expected a number");
                uint64_t value = 0;
                for (; mPos < mText.size() && mText[mPos] >= '0' && mText[mPos] <= '9'; mPos++)
                {
                    value = value * 10 + uint64_t(mText[mPos] - '0');
                    if (value > max)
                        throw Serial::LoadError("generator state: number out of range");
                }
                // A digit run glued to anything but white space, such as "12x", is refused rather
                // than split.
                if (mPos < mText.size() && !isSpace(mText[mPos]))
                    throw Serial::LoadError("generator state: expected a number");
                return value;
            }

            void end()
            {
                skipSpace();
                if (mPos != mText.size())
                    throw Serial::LoadError("generator state: text after the index");
            }

        private:
            void skipSpace()
            {
                while (mPos < mText.size() && isSpace(mText[mPos]))
                    mPos++;
            }

            std::string_view mText;
            size_t mPos = 0;
        };
    }

    mersenne_twister_engine::mersenne_twister_engine(uint32_t seed)
    {
        mState[0] = seed;
        for (size_t i = 1; i < stateSize; i++)
        {
            uint32_t previous = mState[i - 1];
            // Unsigned arithmetic wraps modulo 2^32, which the seeding recurrence relies on.
            mState[i] = 1812433253u * (previous ^ (previous >> 30)) + uint32_t(i);
        }
        mIndex = stateSize;
    }

    void mersenne_twister_engine::twist()
    {
        // Split so that no index wraps inside the loops.
        size_t i = 0;
        // Below 624 - 397 = 227 the word 397 ahead is inside the array; from 227 to 622 it wraps
        // to i - 227; word 623 pairs with words 0 and 396.
        for (; i < stateSize - shift; i++)
            mState[i] = mix(mState[i], mState[i + 1], mState[i + shift]);
        for (; i < stateSize - 1; i++)
            mState[i] = mix(mState[i], mState[i + 1], mState[i + shift - stateSize]);
        mState[stateSize - 1] = mix(mState[stateSize - 1], mState[0], mState[shift - 1]);
        mIndex = 0;
    }

    std::string mersenne_twister_engine::str() const
    {
        std::string text;
        // At most ten digits per word plus a space, and up to three digits for the index.
        text.reserve(stateSize * 11 + 4);
        for (uint32_t word : mState)
        {
            text += std::to_string(word);
            text += ' ';
        }
        text += std::to_string(mIndex);
        return text;
    }

    void mersenne_twister_engine::load(std::string_view text)
    {
        // Anything else would make this peer draw other numbers than the one
        // that saved the state, without a word; refuse it instead.
        StateReader reader(text);
        std::array<uint32_t, stateSize> state;
        for (uint32_t& word : state)
            word = static_cast<uint32_t>(reader.number(UINT32_MAX));
        // An index of 624 is accepted: it means the next draw twists first.
        size_t index = reader.number(stateSize);
        reader.end();
        // Assigned only after end() has accepted the rest of the text, so a throw anywhere above
        // leaves the engine unchanged.
        mState = state;
        mIndex = index;
    }
}
