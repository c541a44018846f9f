#pragma once

#include <cstdint>
#include <string>

namespace DiabloExe
{
    class ExeReader;

    /// One kind of item: a 76-byte record of the base item table with its two
    /// stored name pointers read as texts, followed by the fields that the
    /// loader derives from the lookup tables (id, inventory size, drop sprite
    /// and sounds). A plain value, read-only once the tables are built.
    class BaseItem
    {
    public:
        static constexpr uint64_t recordSize = 76;

        BaseItem() = default;
        /// Reads the stored fields at the reader's position, then the two names
        /// through their pointers. The derived fields stay at their defaults.
        BaseItem(ExeReader& file, uint64_t codeOffset);

        std::string dump() const;

        uint32_t dropRate = 0;
        uint8_t itemClass = 0;
        /// Where the item is worn.
        uint8_t equipType = 0;
        uint16_t unknown0 = 0;
        /// Item graphics id: selects the cursor frame (this + 11) and the drop graphics.
        uint32_t invGraphicsId = 0;
        /// 11 is gold.
        uint8_t type = 0;
        /// The code that unique items name as their mItemType.
        uint8_t uniqCode = 0;
        uint16_t unknown1 = 0;
        std::string name;
        std::string shortName;
        uint32_t qualityLevel = 0;
        uint32_t durability = 0;
        uint32_t minAttackDamage = 0;
        uint32_t maxAttackDamage = 0;
        uint32_t minArmourClass = 0;
        uint32_t maxArmourClass = 0;
        uint8_t reqStr = 0;
        uint8_t reqMagic = 0;
        uint8_t reqDex = 0;
        uint8_t unknown2 = 0;
        uint32_t specialEffect = 0;
        uint32_t magicCode = 0;
        uint32_t spellCode = 0;
        /// Non-zero for items that can be used.
        uint32_t isUsable = 0;
        uint32_t price = 0;
        uint32_t unusedPrice = 0;

        /// Index in the base item table, from 0.
        int32_t id = 0;
        /// Size in inventory cells of 28 by 28 pixels.
        int32_t invWidth = 0;
        int32_t invHeight = 0;
        /// Empty when the item's graphics id has no drop graphics.
        std::string dropItemGraphicsPath;
        /// Empty when the item's graphics id names no sound.
        std::string dropItemSoundPath;
        std::string invPlaceItemSoundPath;
    };
}
