#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace DiabloExe
{
    /// One row of the spell table. A plain value, read-only once the tables
    /// are built.
    struct SpellData
    {
        static constexpr uint64_t rowBytes = 56;

        /// Mana taken when the spell's effect starts.
        int32_t mManaCost = 0;
        /// Kind of cast, 0, 1 or 2: selects the casting animation.
        int32_t mType = 0;
        /// Shown in the spell book.
        std::string mName;
        std::string mSecondName;
        uint32_t mUnknown0 = 0;
        uint32_t mUnknown1 = 0;
        bool mUnknownFlag0 = false;
        bool mUnknownFlag1 = false;
        uint32_t mUnknown2 = 0;
        /// Sound file played when the effect starts; empty when the row names
        /// no sound file.
        std::string mSoundEffect;
        /// Missile ids created by the spell; 0 means none.
        std::array<int32_t, 3> mMissiles{};
        int32_t mUnknown3 = 0;
        int32_t mUnknown4 = 0;
        uint32_t mUnknown5 = 0;
        uint32_t mUnknown6 = 0;
        uint32_t mUnknown7 = 0;
        uint32_t mUnknown8 = 0;
    };
}
