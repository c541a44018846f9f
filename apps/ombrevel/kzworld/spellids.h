#pragma once

#include <cstdint>

namespace DiabloExe
{
    struct SpellData;
}

namespace KzWorld
{
    /// A key of the executable's spell table.
    enum class SpellId : int32_t
    {
        none = 0,
    };

    /// A missile kind: a key of the executable's missile tables, and the
    /// selector of the missile's rules.
    enum class MissileId : int32_t
    {
        /// What ranged attacks fire.
        arrow = 0,
    };

    /// The spell's row of the engine's executable tables, found by the low 8
    /// bits of the id (the table's keys are bytes); null when there is no
    /// engine, no tables or no such row. Game thread.
    const DiabloExe::SpellData* findSpell(SpellId spell);

    /// Whether the spell can be cast: its row exists and every missile it lists
    /// (0 for none) can be made (Missile::isUsable). Every peer answers alike, so
    /// a cast it refuses is refused everywhere. Game thread.
    bool isSpellCastable(SpellId spell);
}
