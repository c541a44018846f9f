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
        // The table's keys are single bytes.
        int32_t id = static_cast<int32_t>(spell);
        if (id < 0 || id > 255)
            return nullptr;
        const auto& table = exe->getSpellsTable();
        auto it = table.find(static_cast<uint8_t>(id));
        return it == table.end() ? nullptr : &it->second;
    }

    bool isSpellCastable(SpellId spell)
    {
        const DiabloExe::SpellData* data = findSpell(spell);
        if (!data)
            return false;
        for (int32_t missile : data->mMissiles)
        {
            if (missile != 0 && !Missile::Missile::isUsable(MissileId(missile)))
                return false;
        }
        return true;
    }
}
