/*
 * Loads, saves and refreshes an actor's statistics. Loading checks each saved number against the
 * ranges the rest of the code relies on, and throws Serial::LoadError with the condition's text
 * when one fails. A refresh asks the owning actor for the derived values and copies their life and
 * mana maxima onto the stored life and mana. Saving refreshes before writing life and mana, so the
 * current values written are already clamped to the present maxima.
 */
#include <apps/ombrevel/kzworld/actorstats.h>

#include <algorithm>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>

namespace KzWorld
{
    namespace
    {
        int32_t loadNonNegative(KzSaveGame::GameLoader& loader, const char* condition)
        {
            int32_t value = loader.load<int32_t>();
            if (value < 0)
                throw Serial::LoadError(condition);
            return value;
        }

        // The range is inclusive: 65536 is accepted, 65537 refused.
        int32_t loadStatistic(KzSaveGame::GameLoader& loader, const char* condition)
        {
            int32_t value = loader.load<int32_t>();
            if (value < 0 || value > maxSavedStatistic)
                throw Serial::LoadError(condition);
            return value;
        }

        // A maximum can only come out negative through item penalties; a
        // quantity with no room left is the sound reading of that, and ending
        // the game over a worn item is not.
        int32_t nonNegativeMaximum(int32_t value)
        {
            return std::max(value, int32_t(0));
        }
    }

    void BaseStats::save(KzSaveGame::GameSaver& saver) const
    {
        saver.save(strength);
        saver.save(magic);
        saver.save(dexterity);
        saver.save(vitality);
    }

    void BaseStats::load(KzSaveGame::GameLoader& loader)
    {
        strength = loadStatistic(loader, "strength in [0, 65536]");
        magic = loadStatistic(loader, "magic in [0, 65536]");
        dexterity = loadStatistic(loader, "dexterity in [0, 65536]");
        vitality = loadStatistic(loader, "vitality in [0, 65536]");
    }

    ActorStats::ActorStats(const ActorStatsOwner& owner, KzSaveGame::GameLoader& loader) : mActor(owner)
    {
        mHp = Misc::MaxCurrentItem<int32_t>(loadNonNegative(loader, "life >= 0"));
        mMana = Misc::MaxCurrentItem<int32_t>(loadNonNegative(loader, "mana >= 0"));
        mBaseStats.load(loader);
        mLevel = loadStatistic(loader, "level in [0, 65536]");
        mExperience = loader.load<int32_t>();

        int32_t count = loadNonNegative(loader, "experience table size >= 0");
        // Read entry by entry: a forged count runs out of stream, never of memory.
        for (int32_t i = 0; i < count; i++)
            mExperienceTable.push_back(loader.load<uint32_t>());

        // The interface shows the table's entry for the level; a level past the
        // table exists only in a damaged save.
        if (!mExperienceTable.empty() && (mLevel < 1 || mLevel > int32_t(mExperienceTable.size())))
            throw Serial::LoadError("mLevel >= 1 && mLevel <= experience table size");
    }

    // A maximum of -1 from the owner leaves that maximum as it is.
    void ActorStats::recalculateStats() const
    {
        mActor.calculateStats(mCalculatedStats, *this);
        if (mCalculatedStats.maxLife != -1)
            mHp.setMax(nonNegativeMaximum(mCalculatedStats.maxLife));
        if (mCalculatedStats.maxMana != -1)
            mMana.setMax(nonNegativeMaximum(mCalculatedStats.maxMana));
    }

    const LiveActorStats& ActorStats::getCalculatedStats() const
    {
        recalculateStats();
        return mCalculatedStats;
    }

    // Life is filled from the maximum of a refresh taken with the new base statistics, then mana
    // the same way; a maximum life of 70 leaves 70 current life.
    void ActorStats::initialise(const BaseStats& base)
    {
        mBaseStats = base;
        recalculateStats();
        int32_t life = mHp.max;
        recalculateStats();
        mHp.current = life;
        recalculateStats();
        int32_t mana = mMana.max;
        recalculateStats();
        mMana.current = mana;
    }

    // Finds the first entry above exp and adds one to its index, capped at the table's size. With
    // the table {2000, 4620, 8040}, exp 2500 stops at 4620 (index 1) and gives level 2; exp 9000
    // finds no entry above, gives 4, and is capped to 3.
    int32_t ActorStats::experiencePointsToLevel(uint32_t exp) const
    {
        int32_t size = int32_t(mExperienceTable.size());
        if (size <= 0)
            return size;
        auto above = std::find_if(mExperienceTable.begin(), mExperienceTable.end(),
                                  [exp](uint32_t needed) { return needed > exp; });
        int32_t level = int32_t(above - mExperienceTable.begin()) + 1;
        return std::min(level, size);
    }

    // Written in the order the loading constructor reads: current life, current mana, base
    // statistics, level, experience, table size, then each entry.
    void ActorStats::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("ActorStats", saver);
        recalculateStats();
        saver.save(mHp.current);
        recalculateStats();
        saver.save(mMana.current);
        mBaseStats.save(saver);
        saver.save(mLevel);
        saver.save(mExperience);
        saver.save(int32_t(mExperienceTable.size()));
        for (uint32_t needed : mExperienceTable)
            saver.save(needed);
    }
}
