/*
 * Gives each of the 28 monster attack kinds a duration factor and turns it into a speed as its
 * reciprocal. The factors are parsed from decimal text on every call, and every case yields a
 * nonzero factor, so the division never divides by zero.
 */
#include <components/diabloexe/monsterattacktype.h>

#include <components/misc/assert.h>

namespace DiabloExe
{
    namespace
    {
        FixedPoint attackDurationFactor(MonsterAttackType type)
        {
            // Switching on the int rather than the enum lets a byte of 28 or more, kept as read,
            // reach the default case.
            switch (static_cast<int>(type))
            {
                case 0: return FixedPoint("1.2");
                case 1:
                case 9: return FixedPoint("0.5");
                case 8:
                case 24: return FixedPoint("0.55");
                case 11: return FixedPoint("0.65");
                case 12: return FixedPoint("0.7");
                case 21: return FixedPoint("0.8");
                case 25: return FixedPoint("0.05");
                case 26: return FixedPoint("0.35");
                case 27: return FixedPoint("0.3");
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                case 7:
                case 10:
                case 13:
                case 14:
                case 15:
                case 16:
                case 17:
                case 18:
                case 19:
                case 20:
                case 22:
                case 23: return FixedPoint("0.4");
                default: invalid_enum(MonsterAttackType, static_cast<int>(type));
            }
        }
    }

    FixedPoint getSpeedByMonsterAttackType(MonsterAttackType type)
    {
        // Type 25 gives 1 / 0.05 = 20; type 0 gives 1 / 1.2, about 0.83.
        return FixedPoint(1) / attackDurationFactor(type);
    }
}
