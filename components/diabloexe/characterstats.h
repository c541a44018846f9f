#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DiabloExe
{
    /// The table of one hero class: animation frame counts and speeds, the
    /// starting, maximum and blocking statistics and the experience per level.
    /// A plain value; the tables hand out copies.
    class CharacterStats
    {
    public:
        /// The nine statistics first, then the eleven animation bytes; the
        /// experience list is not dumped.
        std::string dump() const;

        uint8_t mIdleInDungeonFrameset = 0;
        uint8_t mAttackFrameset = 0;
        uint8_t mWalkInDungeonFrameset = 0;
        uint8_t mBlockingSpeed = 0;
        uint8_t mDeathFrameset = 0;
        uint8_t mMagicCastFrameset = 0;
        uint8_t mHitRecoverySpeed = 0;
        uint8_t mIdleInTownFrameset = 0;
        uint8_t mWalkInTownFrameset = 0;
        uint8_t mSingleHandedAttackSpeed = 0;
        uint8_t mSpellCastSpeed = 0;
        uint32_t mStrength = 0;
        uint32_t mMagic = 0;
        uint32_t mDexterity = 0;
        uint32_t mVitality = 0;
        uint32_t mBlockingBonus = 0;
        uint32_t mMaxStrength = 0;
        uint32_t mMaxMagic = 0;
        uint32_t mMaxDexterity = 0;
        uint32_t mMaxVitality = 0;
        /// Experience needed for each level, entry 0 first.
        std::vector<uint32_t> mNextLevelExp;
    };
}
