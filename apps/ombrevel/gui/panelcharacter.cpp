/*
 * Turns a player's statistics into the positioned, coloured text fields of the character panel. It
 * also keeps one process-wide recorder callback for those fields. characterFields reads the
 * calculated and base statistics, the level table and the inventory, and returns the fields in the
 * order they are added. The recorder sits in a function-local static that
 * setCharacterFieldRecorder replaces and characterFieldRecorder returns.
 */
#include <apps/ombrevel/gui/panelcharacter.h>

#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerclass.h>

namespace KzGui
{
    namespace
    {
        CharacterFieldRecorder& recorderSlot()
        {
            // Built on first use and empty until a recorder is set.
            static CharacterFieldRecorder recorder;
            return recorder;
        }
    }

    void setCharacterFieldRecorder(CharacterFieldRecorder recorder)
    {
        recorderSlot() = std::move(recorder);
    }

    const CharacterFieldRecorder& characterFieldRecorder()
    {
        return recorderSlot();
    }

    std::vector<CharacterField> characterFields(const KzWorld::Player& player)
    {
        const KzWorld::ActorStats& stats = player.mStats;
        const KzWorld::LiveActorStats& now = stats.getCalculatedStats();
        const KzWorld::BaseStats& base = stats.mBaseStats;

        std::vector<CharacterField> fields;
        auto add = [&](float x, float y, float width, std::string text, TextColor color = TextColor::white) {
            fields.push_back({x, y, width, std::move(text), color});
        };
        auto number = [](int64_t value) { return std::to_string(value); };

        add(168, 21, 131, KzWorld::playerClassToString(player.getClass()));

        const std::pair<int32_t, int32_t> statistics[] = {
            {base.strength, now.strength},
            {base.magic, now.magic},
            {base.dexterity, now.dexterity},
            {base.vitality, now.vitality},
        };
        for (size_t i = 0; i < std::size(statistics); i++)
        {
            // Rows are 28 pixels apart: strength at 144, magic at 172, dexterity at 200, vitality
            // at 228, with the base value at x 95 and the current one at x 142.
            const float y = 144.0f + 28.0f * float(i);
            add(95, y, 31, number(statistics[i].first));
            add(142, y, 31, number(statistics[i].second));
        }

        add(73, 59, 31, number(stats.mLevel));
        add(216, 59, 84, number(stats.mExperience));
        // A level past the table's end (a save can hold one) has no next level.
        const int64_t next = int64_t(stats.mLevel) - 1;
        const bool hasNext = next >= 0 && next < int64_t(stats.mExperienceTable.size());
        add(216, 87, 84, hasNext ? number(stats.mExperienceTable[size_t(next)]) : "--");
        add(216, 135, 84, number(player.mInventory.getTotalGold()));

        // A value below its maximum is red; one that equals or exceeds it is white.
        auto current = [](int32_t value, int32_t maximum)
        { return value < maximum ? TextColor::red : TextColor::white; };
        add(95, 293, 31, number(stats.mHp.max));
        add(143, 293, 31, number(stats.mHp.current), current(stats.mHp.current, stats.mHp.max));
        add(95, 321, 31, number(stats.mMana.max));
        add(143, 321, 31, number(stats.mMana.current), current(stats.mMana.current, stats.mMana.max));

        add(257, 172, 43, number(now.armorClass));
        add(257, 200, 43, number(now.meleeToHit) + "%");
        const bool ranged = player.mInventory.isRangedWeaponEquipped();
        // The bonus of the equipped weapon kind goes on both ends: a minimum of 2, a maximum of 5
        // and a bonus of 3 show "5-8".
        const int64_t bonus = ranged ? now.rangedDamageBonus : now.meleeDamageBonus;
        const int64_t low = (ranged ? now.rangedDamageMin : now.meleeDamageMin) + bonus;
        const int64_t high = (ranged ? now.rangedDamageMax : now.meleeDamageMax) + bonus;
        add(257, 228, 43, number(low) + "-" + number(high));
        return fields;
    }
}
