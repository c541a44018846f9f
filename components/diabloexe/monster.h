#pragma once

#include <cstdint>
#include <string>

#include <components/diabloexe/monsterattacktype.h>

namespace DiabloExe
{
    class ExeReader;

    /// One monster type of the executable's monster table: a 128-byte record,
    /// held field for field with its four stored text pointers read as texts.
    /// A plain value, read-only once the tables are built; any thread may read it.
    class Monster
    {
    public:
        /// On-disk size of one record.
        static constexpr uint64_t recordSize = 128;

        Monster() = default;
        /// Reads one record at the reader's position: the numbers first, then
        /// the four texts through their pointers. The caller checks the attack
        /// type before handing the record on (see isKnownMonsterAttackType).
        Monster(ExeReader& file, uint64_t codeOffset);

        std::string dump() const;

        uint32_t animSize = 0;
        uint32_t seedSize = 0;
        /// Sprite path template; "%c" stands for the animation letter.
        std::string cl2Path;
        uint32_t secondAttack = 0;
        /// Sound path template: "%c" for the sound kind, "%i" for the variant.
        std::string soundPath;
        uint32_t specialSound = 0;
        uint32_t usesTrn = 0;
        std::string trnPath;
        uint32_t idleFrameSet = 0;
        uint32_t walkFrameSet = 0;
        uint32_t attackFrameSet = 0;
        uint32_t recoveryFrameSet = 0;
        uint32_t deathFrameSet = 0;
        uint32_t secondAttackFrameSet = 0;
        uint32_t idlePlayback = 0;
        uint32_t walkPlayback = 0;
        uint32_t attackPlayback = 0;
        uint32_t recoveryPlayback = 0;
        uint32_t deathPlayback = 0;
        uint32_t secondAttackPlayback = 0;
        std::string monsterName;
        /// Dungeon levels (1 to 16) that hold the monster, both inclusive.
        uint8_t minDunLevel = 0;
        uint8_t maxDunLevel = 0;
        uint16_t level = 0;
        uint32_t minHp = 0;
        uint32_t maxHp = 0;
        /// The stored byte; the table keeps only records of a known kind.
        MonsterAttackType attackType = MonsterAttackType(0);
        uint8_t unknown1 = 0;
        uint8_t unknown2 = 0;
        uint8_t unknown3 = 0;
        uint8_t unknown4 = 0;
        uint8_t intelligence = 0;
        uint8_t unknown5 = 0;
        uint8_t unknown6 = 0;
        uint8_t subType = 0;
        uint8_t toHit = 0;
        uint8_t hitFrame = 0;
        uint8_t minDamage = 0;
        uint8_t maxDamage = 0;
        uint8_t toHitSecond = 0;
        uint8_t hitFrameSecond = 0;
        uint8_t minDamageSecond = 0;
        uint8_t maxDamageSecond = 0;
        uint8_t armourClass = 0;
        uint16_t type = 0;
        uint16_t normalResistanceImmunitiesFlags = 0;
        uint16_t hellResistanceImmunitiesFlags = 0;
        uint16_t drops = 0;
        uint16_t selectionOutline = 0;
        uint32_t exp = 0;
    };
}
