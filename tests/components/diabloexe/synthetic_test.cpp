/*
 * Loads the fixture's full synthetic executable once for the whole suite and checks each table the
 * loader builds against what the fixture wrote. The FakeExe is kept next to the loaded DiabloExe
 * because every test compares the two. The tests only read the shared objects and never change
 * them, so their order does not matter. Derived fields are checked too: one-based animation frames
 * become zero-based, gossip texts lose their last character, base items get their index as id, and
 * the inventory sizes and file paths are filled in.
 */
#include <tests/components/diabloexe/loadimage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
    using DiabloExeTest::load;

    class SyntheticExe : public testing::Test
    {
    protected:
        // Runs once before the suite's first test. A throw from load leaves sExe null, and
        // deleting null in TearDownTestSuite does nothing.
        static void SetUpTestSuite()
        {
            sFake = new Fixtures::FakeExe(Fixtures::syntheticExe());
            // release moves ownership into the raw static pointer, which TearDownTestSuite
            // deletes.
            sExe = load(*sFake).release();
        }
        static void TearDownTestSuite()
        {
            delete sExe;
            delete sFake;
        }

        static const Fixtures::FakeExe& fake() { return *sFake; }
        static const DiabloExe::DiabloExe& exe() { return *sExe; }

    private:
        static inline Fixtures::FakeExe* sFake = nullptr;
        static inline DiabloExe::DiabloExe* sExe = nullptr;
    };

    TEST_F(SyntheticExe, loads)
    {
        EXPECT_TRUE(exe().isLoaded());
    }

    TEST_F(SyntheticExe, holdsEveryMonsterAsWritten)
    {
        for (const DiabloExe::Monster& written : fake().monsters)
            EXPECT_EQ(exe().getMonster(written.monsterName).dump(), written.dump());
        // The dump must start with the monster count line, at position 0.
        EXPECT_EQ(exe().dump().find("Monsters: " + std::to_string(fake().monsters.size()) + "\n"), 0u);
    }

    TEST_F(SyntheticExe, populatesEveryDungeonLevel)
    {
        // Dungeon levels run from 1 to 16, and each must offer at least one monster.
        for (uint64_t level = 1; level <= 16; ++level)
            EXPECT_FALSE(exe().getMonstersInLevel(level).empty()) << "level " << level;
    }

    TEST_F(SyntheticExe, holdsTheTownNpcsWithTextsAndAnimations)
    {
        std::vector<const DiabloExe::Npc*> npcs = exe().getNpcs();
        ASSERT_EQ(npcs.size(), fake().npcs.size());
        for (const Fixtures::FakeNpc& written : fake().npcs)
        {
            const DiabloExe::Npc* npc = exe().getNpc(written.id);
            ASSERT_NE(npc, nullptr) << written.id;
            EXPECT_EQ(npc->name, written.name);
            EXPECT_EQ(npc->celPath, written.celPath);
            EXPECT_EQ(npc->x, written.x);
            EXPECT_EQ(npc->y, written.y);
            EXPECT_EQ(npc->rotation, written.rotation);
            ASSERT_TRUE(npc->animationSequenceId.has_value());
            EXPECT_EQ(*npc->animationSequenceId, written.animationId);
            EXPECT_EQ(npc->talkData.size(), written.talk.size());
            for (const auto& [key, text] : written.talk)
                EXPECT_EQ(npc->talkData.at(key), text);
            for (const auto& [key, text] : written.gossip)
            {
                // Loaded gossip drops the written text's last character, so "Hello!" becomes
                // "Hello". No talk audio is set.
                EXPECT_EQ(npc->gossipData.at(key).text, text.substr(0, text.size() - 1));
                EXPECT_EQ(npc->gossipData.at(key).talkAudio, "");
            }
            // The text before the dungeon is cut the same way.
            EXPECT_EQ(npc->beforeDungeonTalkData.text,
                      written.beforeDungeon.substr(0, written.beforeDungeon.size() - 1));
        }
        const auto& sequences = exe().getTownerAnimation();
        ASSERT_EQ(sequences.size(), fake().townerAnimations.size());
        for (size_t i = 0; i < sequences.size(); ++i)
        {
            std::vector<int32_t> expected;
            for (uint8_t frame : fake().townerAnimations[i])
                expected.push_back(frame - 1);
            EXPECT_EQ(sequences[i], expected);
        }
    }

    TEST_F(SyntheticExe, holdsTheThreeClassesWithTheirExperience)
    {
        const char* names[] = {"Warrior", "Rogue", "Sorceror"};
        for (size_t c = 0; c < 3; ++c)
        {
            DiabloExe::CharacterStats stats = exe().getCharacterStat(names[c]);
            EXPECT_EQ(stats.dump(), fake().classes[c].dump()) << names[c];
            // Every class gets the same experience list, the one the fixture wrote.
            EXPECT_EQ(stats.mNextLevelExp, fake().experience) << names[c];
        }
    }

    TEST_F(SyntheticExe, holdsBothFonts)
    {
        // Both fonts share one charToFontIndex table, and each has its own frame, count and width
        // data.
        for (const auto& [name, written] :
             {std::pair<const char*, const Fixtures::FakeFont&>{"smaltext", fake().smaltext},
              std::pair<const char*, const Fixtures::FakeFont&>{"bigtgold", fake().bigtgold}})
        {
            const DiabloExe::FontData& font = exe().getFontData(name);
            EXPECT_EQ(font.charToFontIndex, fake().charToFontIndex) << name;
            EXPECT_EQ(font.fontIndexToFrame, written.fontIndexToFrame) << name;
            EXPECT_EQ(font.frameCount, written.frameCount) << name;
            EXPECT_EQ(font.frameToWidth, written.frameToWidth) << name;
        }
    }

    TEST_F(SyntheticExe, holdsTheItemTablesWithTheirDerivedFields)
    {
        const auto& items = exe().getBaseItems();
        ASSERT_EQ(items.size(), fake().baseItems.size());
        // At least 157 items are required because the stocking test below indexes items 0 to 156
        // without checking the size.
        EXPECT_GE(items.size(), 157u);
        for (size_t i = 0; i < items.size(); ++i)
        {
            DiabloExe::BaseItem expected = fake().baseItems[i];
            // The fixture's items carry no id, and the loader sets each id to the item's index.
            expected.id = int32_t(i);
            EXPECT_EQ(items[i].dump(), expected.dump());
            // unknown2 is compared on its own because the item dump has no line for it.
            EXPECT_EQ(items[i].unknown2, expected.unknown2);
            EXPECT_GE(items[i].invWidth, 1);
            EXPECT_GE(items[i].invHeight, 1);
            EXPECT_NE(items[i].dropItemGraphicsPath, "");
            EXPECT_NE(items[i].dropItemSoundPath, "");
            EXPECT_NE(items[i].invPlaceItemSoundPath, "");
        }
        // Item 1 is where the fixture places known lookup values, so its derived size and paths
        // are checked exactly.
        EXPECT_EQ(items[1].invWidth, 1);
        EXPECT_EQ(items[1].invHeight, 3);
        EXPECT_EQ(items[1].dropItemGraphicsPath, "items/sword.cel");
        EXPECT_EQ(items[1].dropItemSoundPath, "sfx/items/sworddrop.wav");
        EXPECT_EQ(items[1].invPlaceItemSoundPath, "sfx/items/swordplace.wav");
        EXPECT_EQ(items[24].invWidth, 1);
        EXPECT_EQ(items[24].invHeight, 1);

        ASSERT_EQ(exe().getUniqueItems().size(), fake().uniqueItems.size());
        for (size_t i = 0; i < fake().uniqueItems.size(); ++i)
            EXPECT_EQ(exe().getUniqueItems()[i].dump(), fake().uniqueItems[i].dump());
        ASSERT_EQ(exe().getAffixes().size(), fake().affixes.size());
        for (size_t i = 0; i < fake().affixes.size(); ++i)
            EXPECT_EQ(exe().getAffixes()[i].dump(), fake().affixes[i].dump());
    }

    TEST_F(SyntheticExe, isStockedForTheSmithAndForMonsterDrops)
    {
        // What the item factory and the smith's filter ask of the first 157 items.
        const auto& items = exe().getBaseItems();
        int droppable = 0;
        int sellable = 0;
        for (size_t i = 0; i < 157; ++i)
        {
            // An item counts as droppable when its drop rate is above zero and its quality level
            // is at most 10. The casts make both tests signed.
            if (int32_t(items[i].dropRate) > 0 && int32_t(items[i].qualityLevel) <= 10)
            {
                ++droppable;
                uint8_t type = items[i].type;
                // Among the droppable items, types 0, 10, 11, 12 and 13 are not counted as
                // sellable.
                if (type != 0 && type != 10 && type != 11 && type != 12 && type != 13)
                    ++sellable;
            }
        }
        EXPECT_GT(droppable, 20);
        EXPECT_GT(sellable, 10);
    }

    TEST_F(SyntheticExe, holdsMissilesAndSpellsThatTheWorldHasRulesFor)
    {
        // Only these missile ids may appear in the data table, and each must appear once, because
        // the size is compared below.
        const std::set<int32_t> missilesWithRules = {0, 1, 5, 13, 27, 29, 38, 56};
        const auto& data = exe().getMissileDataTable();
        const auto& graphics = exe().getMissileGraphicsTable();
        EXPECT_EQ(data.size(), missilesWithRules.size());
        for (const auto& [id, row] : data)
        {
            EXPECT_TRUE(missilesWithRules.count(id)) << int(id);
            // Every data row must point at a graphics row that was loaded.
            EXPECT_TRUE(graphics.count(row.mMissileGraphicsId)) << int(id);
        }
        // Ids 1, 27 and 56 use graphics with 16 animation files, and ids 5, 29 and 38 use graphics
        // with 2.
        for (int id : {1, 27, 56})
            EXPECT_EQ(graphics.at(data.at(uint8_t(id)).mMissileGraphicsId).mNumAnimationFiles, 16) << id;
        for (int id : {5, 29, 38})
            EXPECT_EQ(graphics.at(data.at(uint8_t(id)).mMissileGraphicsId).mNumAnimationFiles, 2) << id;
        EXPECT_EQ(graphics.at(1).mFilename, "firebolt");
        EXPECT_EQ(data.at(0).mCastSound, "sfx/misc/arrowfly.wav");
        EXPECT_EQ(data.at(0).mImpactSound, "sfx/misc/arrowhit.wav");
        // Missile 5 has no impact sound and gets the empty string.
        EXPECT_EQ(data.at(5).mImpactSound, "");

        const auto& spells = exe().getSpellsTable();
        // Spells 26, 27 and 28 must be present.
        for (int classSkill : {26, 27, 28})
            EXPECT_TRUE(spells.count(uint8_t(classSkill))) << classSkill;
        for (const auto& [id, spell] : spells)
            for (int32_t missile : spell.mMissiles)
                EXPECT_TRUE(missile == 0 || missilesWithRules.count(missile)) << int(id) << " uses " << missile;
        EXPECT_EQ(spells.at(1).mName, "Firebolt");
        EXPECT_EQ(spells.at(1).mSecondName, "Firebolt scroll");
        EXPECT_EQ(spells.at(1).mSoundEffect, "sfx/misc/spellstart.wav");
    }
}
