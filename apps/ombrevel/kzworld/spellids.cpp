/*
 * Looks up a spell's row in the loaded executable's spell table through the engine singleton, and
 * decides castability from that row. isSpellCastable builds on findSpell, so before an engine or
 * executable exists the lookup yields null and no spell is castable.
 */
#include <apps/ombrevel/kzworld/spellids.h>

#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <components/diabloexe/diabloexe.h>

namespace KzWorld
{
    const DiabloExe::SpellData* findSpell(SpellId spell)
    {
        Engine::EngineMain* engine = Engine::EngineMain::get();
        const DiabloExe::DiabloExe* exe = engine ? engine->exe() : nullptr;
        if (!exe)
            return nullptr;
        // The table's keys are single bytes: an id names the row of its low
        // eight bits.
        const auto key = static_cast<uint8_t>(static_cast<uint32_t>(spell) & 0xFF);
        const auto& table = exe->getSpellsTable();
        auto it = table.find(key);
        return it == table.end() ? nullptr : &it->second;
    }

    bool isSpellCastable(SpellId spell)
    {
        const DiabloExe::SpellData* data = findSpell(spell);
        if (!data)
            return false;
        for (int32_t missile : data->mMissiles)
        {
            // A zero entry is an empty missile slot and is skipped, so a spell with no missiles is
            // castable as soon as its row exists.
            if (missile != 0 && !Missile::Missile::isUsable(MissileId(missile)))
                return false;
        }
        return true;
    }
}
