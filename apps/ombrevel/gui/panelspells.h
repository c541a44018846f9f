#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <apps/ombrevel/kzworld/spellids.h>

namespace DiabloExe
{
    struct SpellData;
}

namespace KzGui
{
    /// What the spell book, the spell-selection menu and the control panel
    /// show for one spell id.
    struct SpellEntry
    {
        /// Frame of both spell icon sprites.
        int32_t iconFrame = 0;
        /// The name from the executable's spell table.
        std::string name;
        /// The id has an icon and a row in the executable's spell table. An id
        /// from a save, a peer or the tables may lack either; such an entry is
        /// drawn with the "no spell" icon, named "?", and cannot be chosen.
        bool known = false;
        /// Whether choosing the spell in the book or the menu takes effect.
        bool enabled = false;
    };

    /// The icon frame drawn where a spell is missing, also the "no spell" icon.
    constexpr int32_t missingSpellIconFrame = 26;

    /// Whether the spell can be chosen in this build: the spells below 12 whose
    /// bit is set in 0x842 (1, 6 and 11).
    bool isSpellEnabled(KzWorld::SpellId spell);

    /// Looks a spell up for drawing. An unknown id is named on standard error
    /// once per program run and drawn as missing; nothing reads out of range.
    /// Game thread (the record of reported ids is not shared).
    SpellEntry lookupSpell(const std::map<uint8_t, DiabloExe::SpellData>& table, KzWorld::SpellId spell);
}
