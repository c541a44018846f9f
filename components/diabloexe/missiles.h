#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace DiabloExe
{
    /// One row of missile graphics. File i (from 0) of the missile is
    /// "missiles/" + mFilename + (i + 1 when there is more than one file) + ".cl2".
    /// A plain value, read-only once the tables are built.
    struct MissileGraphics
    {
        /// Bytes of a row that are read; the INI row size may be larger.
        static constexpr uint64_t rowBytes = 92;

        uint8_t mNumAnimationFiles = 0;
        /// Lower case.
        std::string mFilename;
        uint32_t mFlags = 0;
        /// One value per animation file.
        std::array<int32_t, 16> mAnimationValues{};
    };

    /// One row of missile data: its graphics row and its two sounds. A plain
    /// value, read-only once the tables are built.
    struct MissileData
    {
        static constexpr uint64_t rowBytes = 28;

        bool mFlag = false;
        uint8_t mUnknown1 = 0;
        uint8_t mUnknown2 = 0;
        /// Key of the missile's row in the missile graphics table.
        uint8_t mMissileGraphicsId = 0;
        /// Sound file played when the missile is created; empty for none.
        std::string mCastSound;
        /// Sound file played when the missile hits; empty for none.
        std::string mImpactSound;
    };
}
