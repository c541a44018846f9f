#pragma once

#include <cstdint>

#include <components/fixedpoint/fixedpoint.h>

namespace DiabloExe
{
    /// A monster's attack kind, the byte of its record; the tables name the
    /// kinds only by number. A value may hold any byte as read, so check it
    /// with isKnownMonsterAttackType before relying on it.
    enum class MonsterAttackType : uint8_t
    {
        type0,
        type1,
        type2,
        type3,
        type4,
        type5,
        type6,
        type7,
        type8,
        type9,
        type10,
        type11,
        type12,
        type13,
        type14,
        type15,
        type16,
        type17,
        type18,
        type19,
        type20,
        type21,
        type22,
        type23,
        type24,
        type25,
        type26,
        type27,
    };

    constexpr int monsterAttackTypeCount = 28;

    constexpr bool isKnownMonsterAttackType(MonsterAttackType type)
    {
        return static_cast<int>(type) < monsterAttackTypeCount;
    }

    /// The speed factor of an attack kind: 1 divided by the kind's attack
    /// duration factor (0.4 for most kinds, so 2.5). A kind of 28 or more is a
    /// programming error (the tables keep no record of such a kind).
    FixedPoint getSpeedByMonsterAttackType(MonsterAttackType type);
}
