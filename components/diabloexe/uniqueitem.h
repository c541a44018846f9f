#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace DiabloExe
{
    class ExeReader;

    /// One effect of a unique item: its kind and the bounds of its value.
    struct UniqueItemEffect
    {
        uint32_t mEffect = 0;
        uint32_t mMinRange = 0;
        uint32_t mMaxRange = 0;
    };

    /// One unique item: an 84-byte record of the unique item table, its name
    /// read through the stored pointer (which is kept as well). A plain value,
    /// read-only once the tables are built.
    class UniqueItem
    {
    public:
        static constexpr uint64_t recordSize = 84;

        UniqueItem() = default;
        /// Reads the numbers at the reader's position, then the name.
        UniqueItem(ExeReader& file, uint64_t codeOffset);

        std::string dump() const;

        /// The stored pointer of the name, as read.
        uint32_t mNameAddress = 0;
        std::string mName;
        /// The base item kind: the uniqCode of the base items it is made from.
        uint8_t mItemType = 0;
        uint8_t mQualityLevel = 0;
        /// How many of the six effects apply.
        uint16_t mNumEffects = 0;
        uint32_t mGoldValue = 0;
        std::array<UniqueItemEffect, 6> mEffects;
    };
}
