/*
 * Tests ActorStats through a TestOwner that supplies the derived statistics each time ActorStats
 * asks for a calculation, and counts those requests. The tests cover three paths. One is
 * initialising from base statistics. Another is recalculating, where the owner's maximum decides
 * the new life and mana. The last is saving through a GameSaver into text, then rebuilding through
 * the GameLoader constructor, which must reject values out of range or missing.
 */
#include <apps/ombrevel/kzworld/actorstats.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    using KzWorld::ActorStats;
    using KzWorld::BaseStats;
    using KzWorld::LiveActorStats;

    // Stands in for an actor's rule; the default is the plain actor's (10 life,
    // no mana).
    struct TestOwner : KzWorld::ActorStatsOwner
    {
        // Each call starts from a default LiveActorStats with 10 life, so fields the rule leaves
        // alone never carry over from an earlier call.
        void calculateStats(LiveActorStats& out, const ActorStats& stats) const override
        {
            calls++;
            out = LiveActorStats();
            out.maxLife = 10;
            if (rule)
                rule(out, stats);
        }

        // Optional and run after the 10-life baseline, so a rule can override maxLife or leave it
        // as it is.
        std::function<void(LiveActorStats&, const ActorStats&)> rule;
        // Mutable because calculateStats is const; tests read it to count how many calculations a
        // step caused.
        mutable int calls = 0;
    };

    // Writes the stats through a GameSaver into a text stream, then copies the stream's bytes into
    // a string so that whole saves can be compared.
    std::string saveToText(const ActorStats& stats)
    {
        Serial::TextWriteStream stream;
        KzSaveGame::GameSaver saver(stream);
        stats.save(saver);
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    // A default LiveActorStats has a hit chance ceiling of 100, while the floor, life and attack
    // time checked here are 0.
    TEST(LiveActorStats, startsAtZeroButTheHitChanceCeiling)
    {
        LiveActorStats stats;
        EXPECT_EQ(stats.maxHitChance, 100);
        EXPECT_EQ(stats.minHitChance, 0);
        EXPECT_EQ(stats.maxLife, 0);
        EXPECT_EQ(stats.attackTime, 0);
    }

    // Initialising is expected to ask the owner four times and to fill current life and mana up to
    // their new maxima, starting at level 1.
    TEST(ActorStats, initialiseOnAPlainActorFillsTenLifeAndNoManaInFourCalculations)
    {
        TestOwner owner;
        ActorStats stats(owner);
        stats.initialise(BaseStats{1, 2, 3, 4});
        EXPECT_EQ(owner.calls, 4);
        EXPECT_EQ(stats.mHp.max, 10);
        EXPECT_EQ(stats.mHp.current, 10);
        EXPECT_EQ(stats.mMana.max, 0);
        EXPECT_EQ(stats.mMana.current, 0);
        EXPECT_EQ(stats.mBaseStats, (BaseStats{1, 2, 3, 4}));
        EXPECT_EQ(stats.mLevel, 1);
    }

    // Maximum life is twice vitality, so it is 10 after initialising with 5. Setting vitality to 7
    // is expected to give a maximum of 14 before any explicit recalculation, while current life
    // stays at 10.
    TEST(ActorStats, derivedValuesFollowTheBaseStatisticsAtOnce)
    {
        TestOwner owner;
        owner.rule = [](LiveActorStats& out, const ActorStats& stats)
        {
            out.vitality = stats.mBaseStats.vitality;
            out.maxLife = 2 * stats.mBaseStats.vitality;
        };
        ActorStats stats(owner);
        stats.initialise(BaseStats{0, 0, 0, 5});
        stats.mBaseStats.vitality = 7;
        EXPECT_EQ(stats.getCalculatedStats().vitality, 7);
        EXPECT_EQ(stats.mHp.max, 14);
        EXPECT_EQ(stats.mHp.current, 10) << "raising the maximum leaves the current life";
    }

    // A maximum of -1 keeps the previous maxima of 30 and current life of 25. A real maximum of 20
    // then pulls current life down from 25 to 20.
    TEST(ActorStats, maximaOfMinusOneLeaveLifeAndManaAlone)
    {
        TestOwner owner;
        int32_t maxLife = 30;
        owner.rule = [&maxLife](LiveActorStats& out, const ActorStats&)
        {
            out.maxLife = maxLife;
            out.maxMana = maxLife;
        };
        ActorStats stats(owner);
        stats.initialise(BaseStats{});
        stats.mHp.current = 25;

        maxLife = -1;
        stats.recalculateStats();
        EXPECT_EQ(stats.mHp.max, 30);
        EXPECT_EQ(stats.mHp.current, 25);
        EXPECT_EQ(stats.mMana.max, 30);

        maxLife = 20;
        stats.recalculateStats();
        EXPECT_EQ(stats.mHp.max, 20);
        EXPECT_EQ(stats.mHp.current, 20) << "a lower maximum lowers the current life with it";
    }

    // Unlike -1, a maximum of -12 is a real value: it is clamped to 0 and current life goes to 0
    // with it.
    TEST(ActorStats, aNegativeCalculatedMaximumEmptiesLifeInsteadOfEndingTheGame)
    {
        TestOwner owner;
        int32_t maxLife = 30;
        owner.rule = [&maxLife](LiveActorStats& out, const ActorStats&) { out.maxLife = maxLife; };
        ActorStats stats(owner);
        stats.initialise(BaseStats{});
        maxLife = -12;
        stats.recalculateStats();
        EXPECT_EQ(stats.mHp.max, 0);
        EXPECT_EQ(stats.mHp.current, 0);
    }

    // With an empty table every amount of experience gives level 0.
    TEST(ActorStats, experienceReachesTheLevelOfTheFirstEntryAboveItCappedAtTheTableSize)
    {
        TestOwner owner;
        ActorStats stats(owner);
        EXPECT_EQ(stats.experiencePointsToLevel(0), 0) << "empty table";
        EXPECT_EQ(stats.experiencePointsToLevel(1000), 0) << "empty table";

        // Level is 1 plus the number of entries at or below the experience, capped at the table
        // size. For example, 250 passes 100 and 250 and gives 3, while 500 passes all three and
        // still gives 3.
        stats.mExperienceTable = {100, 250, 500};
        struct
        {
            uint32_t exp;
            int32_t level;
        } cases[] = {{0, 1}, {99, 1}, {100, 2}, {249, 2}, {250, 3}, {499, 3}, {500, 3}, {UINT32_MAX, 3}};
        for (const auto& c : cases)
            EXPECT_EQ(stats.experiencePointsToLevel(c.exp), c.level) << c.exp;
    }

    // The expected order is a leading U32 value, then current life 33, current mana 15, the four
    // base statistics, level, experience, the table count and then each entry as U32. Maximum life
    // and mana are not written.
    TEST(ActorStats, savesLifeManaBaseLevelExperienceAndTableInOrder)
    {
        TestOwner owner;
        owner.rule = [](LiveActorStats& out, const ActorStats&)
        {
            out.maxLife = 40;
            out.maxMana = 15;
        };
        ActorStats stats(owner);
        stats.initialise(BaseStats{20, 15, 30, 25});
        stats.mHp.current = 33;
        stats.mLevel = 2;
        stats.mExperience = 150;
        stats.mExperienceTable = {100, 250};

        EXPECT_EQ(saveToText(stats), "U32 3\n"
                                     "CATEGORY ActorStats\n"
                                     "  I32 33\n"
                                     "  I32 15\n"
                                     "  I32 20\n"
                                     "  I32 15\n"
                                     "  I32 30\n"
                                     "  I32 25\n"
                                     "  I32 2\n"
                                     "  I32 150\n"
                                     "  I32 2\n"
                                     "  U32 100\n"
                                     "  U32 250\n"
                                     "CATEGORY_END ActorStats\n");
    }

    // Since maxima are not saved, a loaded actor takes its saved current life of 33 as its
    // maximum. One recalculation restores 40 without touching current life, and a second save
    // matches the first.
    TEST(ActorStats, aLoadedActorReportsTheSavedLifeAsMaximumUntilTheNextRefresh)
    {
        TestOwner owner;
        owner.rule = [](LiveActorStats& out, const ActorStats&)
        {
            out.maxLife = 40;
            out.maxMana = 15;
        };
        ActorStats original(owner);
        original.initialise(BaseStats{20, 15, 30, 25});
        original.mHp.current = 33;
        original.mLevel = 2;
        original.mExperience = 150;
        original.mExperienceTable = {100, 250};

        Serial::TextReadStream stream(saveToText(original));
        KzSaveGame::GameLoader loader(stream);
        ActorStats loaded(owner, loader);
        EXPECT_EQ(loaded.mHp.max, 33);
        EXPECT_EQ(loaded.mHp.current, 33);
        EXPECT_EQ(loaded.mMana.max, 15);
        EXPECT_EQ(loaded.mBaseStats, original.mBaseStats);
        EXPECT_EQ(loaded.mLevel, 2);
        EXPECT_EQ(loaded.mExperience, 150);
        EXPECT_EQ(loaded.mExperienceTable, original.mExperienceTable);

        loaded.recalculateStats();
        EXPECT_EQ(loaded.mHp.max, 40);
        EXPECT_EQ(loaded.mHp.current, 33);
        EXPECT_EQ(saveToText(loaded), saveToText(original));
    }

    // Each body follows the layout after the leading value and must throw Serial::LoadError. The
    // errors include negatives, statistics or a level above 65536, a level of 0 or past a
    // non-empty table, a table count larger than the entries present, and a truncated save.
    TEST(ActorStats, refusesDamagedSaves)
    {
        // life, mana, four base statistics, level, experience, table size, entries
        struct
        {
            const char* what;
            std::string body;
        } cases[] = {
            {"negative life", "I32 -1\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 1\nI32 0\nI32 0\n"},
            {"negative mana", "I32 5\nI32 -3\nI32 1\nI32 1\nI32 1\nI32 1\nI32 1\nI32 0\nI32 0\n"},
            {"negative strength", "I32 5\nI32 0\nI32 -1\nI32 1\nI32 1\nI32 1\nI32 1\nI32 0\nI32 0\n"},
            {"negative vitality", "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 -8\nI32 1\nI32 0\nI32 0\n"},
            {"dexterity of 2^31 - 1", "I32 5\nI32 0\nI32 1\nI32 1\nI32 2147483647\nI32 1\nI32 1\nI32 0\nI32 0\n"},
            {"magic above 2^16", "I32 5\nI32 0\nI32 1\nI32 65537\nI32 1\nI32 1\nI32 1\nI32 0\nI32 0\n"},
            {"level above 2^16 without a table", "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 65537\nI32 0\nI32 0\n"},
            {"negative level without a table", "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 -1\nI32 0\nI32 0\n"},
            {"negative table size", "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 1\nI32 0\nI32 -1\n"},
            {"level past the table", "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 3\nI32 0\nI32 2\nU32 1\nU32 2\n"},
            {"level 0 with a table", "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 0\nI32 0\nI32 1\nU32 1\n"},
            {"table shorter than its count",
             "I32 5\nI32 0\nI32 1\nI32 1\nI32 1\nI32 1\nI32 1\nI32 0\nI32 2000000000\nU32 1\n"},
            {"truncated", "I32 5\nI32 0\nI32 1\n"},
        };
        TestOwner owner;
        for (const auto& c : cases)
        {
            // The same leading value a real save writes, so only the body is at fault.
            Serial::TextReadStream stream("U32 3\n" + c.body);
            KzSaveGame::GameLoader loader(stream);
            EXPECT_THROW(ActorStats(owner, loader), Serial::LoadError) << c.what;
        }
    }

    // With an empty table, any level up to the limit loads as it is, so level 30 is accepted.
    TEST(ActorStats, aMonsterLevelNeedsNoTable)
    {
        TestOwner owner;
        Serial::TextReadStream stream("U32 3\nI32 5\nI32 0\nI32 0\nI32 0\nI32 0\nI32 0\nI32 30\nI32 0\nI32 0\n");
        KzSaveGame::GameLoader loader(stream);
        ActorStats stats(owner, loader);
        EXPECT_EQ(stats.mLevel, 30);
    }

    // 65536 is an inclusive upper bound: every base statistic and the level load at exactly 65536,
    // while 65537 is refused.
    TEST(ActorStats, statisticsAndALevelOf2To16LoadAsTheyAre)
    {
        TestOwner owner;
        Serial::TextReadStream stream(
            "U32 3\nI32 5\nI32 0\nI32 65536\nI32 65536\nI32 65536\nI32 65536\nI32 65536\nI32 0\nI32 0\n");
        KzSaveGame::GameLoader loader(stream);
        ActorStats stats(owner, loader);
        EXPECT_EQ(stats.mBaseStats, (KzWorld::BaseStats{65536, 65536, 65536, 65536}));
        EXPECT_EQ(stats.mLevel, 65536);
    }
}
