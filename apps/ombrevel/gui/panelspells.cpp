/*
 * Turns a spell id into what the spell UI draws: lookupSpell takes the icon frame from the world's
 * spell data and the name from the executable's table, and isSpellEnabled tests a fixed bit mask.
 */
#include <apps/ombrevel/gui/panelspells.h>

#include <cstdio>
#include <set>

#include <apps/ombrevel/kzworld/spelldata.h>
#include <components/diabloexe/spelldata.h>

namespace KzGui
{
    bool isSpellEnabled(KzWorld::SpellId spell)
    {
        const auto id = static_cast<int32_t>(spell);
        // Bounding the id below 12 keeps the shift inside the mask; id 6 gives 0x842 >> 6 = 0x21,
        // whose low bit is 1, so it is enabled.
        return id >= 0 && id < 12 && ((0x842 >> id) & 1) != 0;
    }

    SpellEntry lookupSpell(const std::map<uint8_t, DiabloExe::SpellData>& table, KzWorld::SpellId spell)
    {
        const auto id = static_cast<int32_t>(spell);
        const std::optional<int32_t> frame = KzWorld::SpellData::getFrameIndex(spell);
        // Every id with an icon fits the table's byte keys.
        const auto row = frame ? table.find(static_cast<uint8_t>(id)) : table.end();
        if (!frame || row == table.end())
        {
            // Drawn every tick: say it once, not sixty times a second.
            static std::set<int32_t> reported;
            // The set lives for the whole run, so a second miss of the same id prints nothing.
            if (reported.insert(id).second)
                std::fprintf(stderr, "Spell %d is not in the spell table; drawn as unknown\n", id);
            return SpellEntry{missingSpellIconFrame, "?", false, false};
        }
        // The icon frame is one below the index getFrameIndex gives, e.g. 5 becomes 4.
        return SpellEntry{*frame - 1, row->second.mName, true, isSpellEnabled(spell)};
    }
}
