#pragma once

#include <cstdint>
#include <vector>

#include <components/misc/maxcurrentitem.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class ActorStats;

    /// The largest base statistic or level a save may hold: far above any hero
    /// (a few hundred) or monster (levels are 16-bit in the tables), and small
    /// enough that every class formula, a level times a sum of two statistics
    /// included, stays inside int32.
    constexpr int32_t maxSavedStatistic = 1 << 16;

    /// The four statistics a character builds up; never negative.
    struct BaseStats
    {
        int32_t strength = 0;
        int32_t magic = 0;
        int32_t dexterity = 0;
        int32_t vitality = 0;

        void save(KzSaveGame::GameSaver& saver) const;
        /// Refuses a value outside [0, maxSavedStatistic]: no play produces one;
        /// a negative one would turn into a negative maximum life, a huge one
        /// overflow the class formulas.
        void load(KzSaveGame::GameLoader& loader);

        bool operator==(const BaseStats&) const = default;
    };

    /// The statistics derived from base statistics, level and equipment. Never
    /// stored on its own: ActorStats recomputes it through its owner on every read.
    struct LiveActorStats
    {
        int32_t strength = 0;
        int32_t magic = 0;
        int32_t dexterity = 0;
        int32_t vitality = 0;
        /// -1 leaves the stored maximum alone.
        int32_t maxLife = 0;
        /// -1 leaves the stored maximum alone.
        int32_t maxMana = 0;
        int32_t armorClass = 0;
        int32_t meleeToHit = 0;
        int32_t meleeToHitBonus = 0;
        /// Clamp of the hit chance, in percent.
        int32_t minHitChance = 0;
        int32_t maxHitChance = 100;
        int32_t rangedToHit = 0;
        int32_t rangedToHitBonus = 0;
        int32_t spellToHit = 0;
        int32_t spellToHitBonus = 0;
        int32_t meleeDamageBonus = 0;
        int32_t rangedDamageBonus = 0;
        /// Inclusive roll ranges.
        int32_t meleeDamageMin = 0;
        int32_t meleeDamageMax = 0;
        int32_t rangedDamageMin = 0;
        int32_t rangedDamageMax = 0;
        /// Durations in ticks.
        int64_t attackTime = 0;
        int64_t rangedAttackTime = 0;
        int64_t hitRecoveryTime = 0;
        /// A single hit of at least this much damage interrupts the victim.
        int32_t hitRecoveryDamage = 0;
        /// In percent.
        int32_t blockChance = 0;
    };

    /// What ActorStats asks of the actor that owns it: the class-specific rule
    /// that turns the statistics into derived values. The actor implements it;
    /// the rule must depend only on the simulation's state.
    class ActorStatsOwner
    {
    public:
        virtual void calculateStats(LiveActorStats& out, const ActorStats& stats) const = 0;

    protected:
        ~ActorStatsOwner() = default;
    };

    /// An actor's statistics: base values, level, experience and its table, life
    /// and mana, and a cache of the derived values. Owned by its actor, which must
    /// outlive it; game thread only. Every read of derived values, life or mana
    /// goes through a refresh so equipment and level changes show at once.
    class ActorStats
    {
    public:
        explicit ActorStats(const ActorStatsOwner& owner) : mActor(owner) {}
        /// Life and mana read become both maximum and current until the first
        /// refresh sets the maxima. Refuses base statistics or a level outside
        /// [0, maxSavedStatistic], negative life or mana, a negative table size,
        /// and a level outside a table.
        ActorStats(const ActorStatsOwner& owner, KzSaveGame::GameLoader& loader);

        ActorStats(const ActorStats&) = delete;
        ActorStats& operator=(const ActorStats&) = delete;

        /// Refills the cache through the owner and applies its maxima (unless -1)
        /// to life and mana, clamping the current values. Only the cache, the
        /// maxima and the clamped current values change.
        void recalculateStats() const;
        const LiveActorStats& getCalculatedStats() const;

        /// Sets the base statistics and fills life and mana to their maxima.
        void initialise(const BaseStats& base);

        /// The level that `exp` experience points reach, never above the table's
        /// size; the table's size (0) when the table is empty.
        int32_t experiencePointsToLevel(uint32_t exp) const;

        void save(KzSaveGame::GameSaver& saver) const;

        BaseStats mBaseStats;
        /// Experience needed for each level (players only).
        std::vector<uint32_t> mExperienceTable;
        int32_t mLevel = 1;
        int32_t mExperience = 0;
        const ActorStatsOwner& mActor;
        mutable Misc::MaxCurrentItem<int32_t> mHp{0};
        mutable Misc::MaxCurrentItem<int32_t> mMana{0};

    private:
        mutable LiveActorStats mCalculatedStats;
    };
}
