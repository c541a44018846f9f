#pragma once

#include <cstdint>
#include <string>

namespace DiabloExe
{
    class ExeReader;

    /// One prefix or suffix of magic items: a 48-byte record of the affix
    /// table with its name read through the stored pointer. A plain value,
    /// read-only once the tables are built.
    class Affix
    {
    public:
        static constexpr uint64_t recordSize = 48;

        Affix() = default;
        /// Reads the numbers at the reader's position, then the name.
        Affix(ExeReader& file, uint64_t codeOffset);

        std::string dump() const;

        std::string mName;
        uint32_t mEffect = 0;
        uint32_t mMinEffect = 0;
        uint32_t mMaxEffect = 0;
        uint32_t mQualEffect = 0;
        uint8_t mBowjewelProb = 0;
        uint8_t mWSProb = 0;
        uint8_t mASProb = 0;
        uint8_t mUnknown = 0;
        uint32_t mExcludedCombination0 = 0;
        uint32_t mExcludedCombination1 = 0;
        uint32_t mCursed = 0;
        uint32_t mMinGold = 0;
        uint32_t mMaxGold = 0;
        uint32_t mMultiplier = 0;
    };
}
