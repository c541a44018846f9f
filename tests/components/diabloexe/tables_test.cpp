/*
 * Loads small FakeExe images, often one table at a time, and checks how DiabloExe keys, filters
 * and derives each table. It also checks how the loader handles version INI values that are not
 * numbers or that lead outside the image. Most tests build the files, change one INI value or
 * patch image bytes, then load through loadImage. Bad counts, sizes and offsets must leave that
 * table empty. A value that holds no number must instead stop the whole load with one stderr line.
 */
#include <tests/components/diabloexe/loadimage.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    using DiabloExeTest::load;
    using DiabloExeTest::loadImage;
    using Fixtures::FakeExe;
    using Fixtures::FakeExeFiles;

    // Builds a record that has only a name, a level range (default 1 to 1) and an attack kind
    // (default 0). Every other field keeps its default.
    DiabloExe::Monster monster(const std::string& name, uint8_t minLevel = 1, uint8_t maxLevel = 1,
                               uint8_t attackType = 0)
    {
        DiabloExe::Monster m;
        m.monsterName = name;
        m.minDunLevel = minLevel;
        m.maxDunLevel = maxLevel;
        m.attackType = DiabloExe::MonsterAttackType(attackType);
        return m;
    }

    // Returns the candidates that getMonster accepts, in candidate order. A key is counted as
    // absent when the lookup throws out_of_range.
    std::vector<std::string> keys(const DiabloExe::DiabloExe& exe, const std::vector<std::string>& candidates)
    {
        std::vector<std::string> found;
        for (const std::string& key : candidates)
        {
            try
            {
                exe.getMonster(key);
                found.push_back(key);
            }
            catch (const std::out_of_range&)
            {
            }
        }
        return found;
    }

    uint64_t iniOffset(const FakeExeFiles& files, const std::string& section, const std::string& key)
    {
        // Base 0 takes decimal, "0x" hex and leading-zero octal, the way the version INI values
        // are written.
        return std::strtoull(files.versionIni.get(section, key).c_str(), nullptr, 0);
    }

    // Overwrites image bytes in place. The offset plus the byte count must lie within the image,
    // because std::string's operator[] does not check bounds.
    void patch(FakeExeFiles& files, uint64_t offset, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            files.image[offset + i] = char(bytes[i]);
    }

    // Turns a brace list into a vector<int32_t>, so the nested expected vectors can be written
    // inline.
    std::vector<int32_t> frames(std::initializer_list<int32_t> values)
    {
        return values;
    }

    // Monsters

    TEST(MonsterTable, storesRepeatedNamesUnderNumberedKeys)
    {
        FakeExe fake;
        // Three identical names are stored under "Brute", "Brute_1" and "Brute_2". A fourth key,
        // "Brute_3", must not exist, and each record keeps its own name.
        fake.monsters = {monster("Brute"), monster("Brute"), monster("Brute")};
        auto exe = load(fake);
        EXPECT_EQ(keys(*exe, {"Brute", "Brute_1", "Brute_2", "Brute_3"}),
                  (std::vector<std::string>{"Brute", "Brute_1", "Brute_2"}));
        EXPECT_EQ(exe->getMonster("Brute_2").monsterName, "Brute");
    }

    TEST(MonsterTable, skipsASuffixThatARecordAlreadyTakesAsItsName)
    {
        FakeExe fake;
        // The second record takes "Brute_1" as its own name, so the third record skips that suffix
        // and lands on "Brute_2". Its exp of 7 identifies it there.
        fake.monsters = {monster("Brute"), monster("Brute_1"), monster("Brute")};
        fake.monsters[2].exp = 7;
        auto exe = load(fake);
        EXPECT_EQ(exe->getMonster("Brute_1").monsterName, "Brute_1");
        EXPECT_EQ(exe->getMonster("Brute_2").exp, 7u);
    }

    TEST(MonsterTable, storesNamelessRecordsUnderTheEmptyKey)
    {
        FakeExe fake;
        fake.monsters = {monster(""), monster("")};
        auto exe = load(fake);
        // Records without a name are keyed like any other, as "" and then "_1".
        EXPECT_EQ(keys(*exe, {"", "_1"}), (std::vector<std::string>{"", "_1"}));
    }

    TEST(MonsterTable, skipsARecordOfAnUnknownAttackKindWithOneLine)
    {
        FakeExe fake;
        // 27 is the last valid kind. 28 and 255 are skipped, and each one writes a single stderr
        // line with its record index and its name.
        fake.monsters = {monster("Imp", 1, 1, 27), monster("Wrong", 1, 1, 28), monster("Ghast", 1, 1, 255)};
        testing::internal::CaptureStderr();
        auto exe = load(fake);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(keys(*exe, {"Imp", "Wrong", "Ghast"}), std::vector<std::string>{"Imp"});
        EXPECT_EQ(errors, "Skipping monster record 1 \"Wrong\": unknown attack type 28\n"
                          "Skipping monster record 2 \"Ghast\": unknown attack type 255\n");
    }

    TEST(MonsterTable, listsTheMonstersOfALevelInKeyOrderWithoutTheFourExcludedKinds)
    {
        FakeExe fake;
        // Zombie is on level 1 only, Bat on 2 to 4, and Acid and Wyrm on 1 to 16. The four
        // excluded kinds (Wyrm, Cave Slug, Devil Wyrm and Devourer) never appear in a level list,
        // not even the second Devourer.
        fake.monsters = {monster("Zombie", 1, 1),   monster("Bat", 2, 4),       monster("Acid", 1, 16),
                         monster("Wyrm", 1, 16),    monster("Cave Slug", 1, 1), monster("Devil Wyrm", 1, 1),
                         monster("Devourer", 1, 1), monster("Devourer", 1, 1)};
        auto exe = load(fake);
        auto names = [&](uint64_t level)
        {
            std::vector<std::string> result;
            for (const DiabloExe::Monster* m : exe->getMonstersInLevel(level))
                result.push_back(m->monsterName);
            return result;
        };
        // Level 1 lists Acid before Zombie, the order of their keys. Level 4 drops Zombie and adds
        // Bat. No record reaches level 17.
        EXPECT_EQ(names(1), (std::vector<std::string>{"Acid", "Zombie"}));
        EXPECT_EQ(names(4), (std::vector<std::string>{"Acid", "Bat"}));
        EXPECT_EQ(names(17), std::vector<std::string>{});
    }

    TEST(MonsterTable, thatReachesBeyondTheImageStaysEmpty)
    {
        FakeExe fake;
        fake.monsters = {monster("Imp")};
        // 100000 records lie past the end of the image. 18446744073709551615 is the largest 64-bit
        // value, and 144115188075855872 is 2^57. Each count must leave the monsters empty and the
        // object not loaded.
        for (const char* count : {"100000", "18446744073709551615", "144115188075855872"})
        {
            FakeExeFiles files = fake.build();
            files.versionIni.set("Monsters", "count", count);
            auto exe = loadImage(files);
            EXPECT_EQ(exe->getMonstersInLevel(1).size(), 0u) << count;
            EXPECT_FALSE(exe->isLoaded());
        }
    }

    // Towner animations

    TEST(TownerAnimation, endsEachSequenceAtTheFirstEndByteAndKeepsTheirSpacing)
    {
        FakeExe fake;
        // Each sequence starts 8 bytes after the one before, wherever the previous one ended. A
        // 255 byte ends a sequence, as {1, 2, 3, 255} gives {0, 1, 2}. A 0 byte is an ordinary
        // frame and becomes -1.
        fake.townerAnimationSize = 8;
        fake.townerAnimations = {{1, 2, 3, 255, 9, 9, 9, 9}, {5, 6, 7, 8, 9, 10, 11, 0}, {1}};
        auto exe = load(fake);
        EXPECT_EQ(exe->getTownerAnimation(), (std::vector<std::vector<int32_t>>{
                                                 frames({0, 1, 2}), frames({4, 5, 6, 7, 8, 9, 10, -1}), frames({0})}));
    }

    TEST(TownerAnimation, withNegativeOrImpossibleSizesIsEmpty)
    {
        FakeExe fake;
        fake.townerAnimationSize = 4;
        fake.townerAnimations = {{1, 2}, {3, 4}};
        // Negative values are refused. So is a zero count, and so are a count or an offset that
        // lead past the image (1000000 four-byte sequences, or offset 0x7fffffff).
        const std::vector<std::pair<const char*, const char*>> cases = {{"size", "-1"},       {"count", "-3"},
                                                                        {"count", "0"},       {"offset", "-8"},
                                                                        {"count", "1000000"}, {"offset", "0x7fffffff"}};
        for (const auto& [key, value] : cases)
        {
            FakeExeFiles files = fake.build();
            files.versionIni.set("TownerAnimation", key, value);
            EXPECT_TRUE(loadImage(files)->getTownerAnimation().empty()) << key << " = " << value;
        }
        // A size of 0 with a count of 2^31-1 still gives no sequences, rather than that many empty
        // ones.
        FakeExeFiles zeroSize = fake.build();
        zeroSize.versionIni.set("TownerAnimation", "size", "0");
        zeroSize.versionIni.set("TownerAnimation", "count", "2147483647");
        EXPECT_TRUE(loadImage(zeroSize)->getTownerAnimation().empty());
    }

    // NPCs

    Fixtures::FakeNpc npc(const std::string& id)
    {
        Fixtures::FakeNpc result;
        result.id = id;
        result.name = "npc " + id;
        return result;
    }

    TEST(NpcTable, takesTheSectionsBeginningWithNpcInIdOrder)
    {
        FakeExe fake;
        // The NPC with the empty id has the section "NPC". It is listed first, because the ids are
        // in string order.
        fake.npcs = {npc("1"), npc("10"), npc("2"), npc("")};
        FakeExeFiles files = fake.build();
        // A section whose name starts with the lower-case "npc" is not taken, even with a valid
        // name entry, so neither "3" nor "npc3" finds an NPC.
        files.versionIni.set("npc3", "name", files.versionIni.get("NPC1", "name"));
        auto exe = loadImage(files);
        std::vector<std::string> ids;
        for (const DiabloExe::Npc* n : exe->getNpcs())
            ids.push_back(n->id);
        EXPECT_EQ(ids, (std::vector<std::string>{"", "1", "10", "2"}));
        EXPECT_EQ(exe->getNpc("10")->name, "npc 10");
        EXPECT_EQ(exe->getNpc("3"), nullptr);
        EXPECT_EQ(exe->getNpc("npc3"), nullptr);
    }

    TEST(NpcTable, readsTalkGossipAndTheSpeechBeforeTheDungeon)
    {
        FakeExe fake;
        Fixtures::FakeNpc smith = npc("smith");
        // Talk texts are kept exactly, including an empty one.
        smith.talk = {{"a", "Menu text"}, {"empty", ""}};
        // Gossip texts lose their last character: "Hello!" becomes "Hello" and "x" becomes "". An
        // empty text stays empty.
        smith.gossip = {{"a", "Hello!"}, {"b", "x"}, {"none", ""}};
        smith.beforeDungeon = "Beware.";
        fake.npcs = {smith};
        FakeExeFiles files = fake.build();
        // A quest entry whose value holds no number still lets the NPC load, and questTalkData
        // stays empty.
        files.versionIni.set("NPCsmith", "quest#1", "not a number either");
        auto exe = loadImage(files);
        const DiabloExe::Npc* loaded = exe->getNpc("smith");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->talkData, (std::unordered_map<std::string, std::string>{{"a", "Menu text"}, {"empty", ""}}));
        ASSERT_EQ(loaded->gossipData.size(), 3u);
        EXPECT_EQ(loaded->gossipData.at("a").text, "Hello");
        EXPECT_EQ(loaded->gossipData.at("b").text, "");
        EXPECT_EQ(loaded->gossipData.at("none").text, "");
        EXPECT_EQ(loaded->beforeDungeonTalkData.text, "Beware");
        EXPECT_EQ(loaded->beforeDungeonTalkData.talkAudio, "");
        EXPECT_TRUE(loaded->questTalkData.empty());
    }

    TEST(NpcTable, givesAnAnimationOnlyForAnIdOfALoadedSequence)
    {
        FakeExe fake;
        fake.townerAnimationSize = 2;
        // Only two sequences are loaded, so only the ids 0 and 1 refer to one.
        fake.townerAnimations = {{1}, {2}};
        fake.npcs = {npc("none"), npc("minus"), npc("zero"), npc("one"), npc("beyond")};
        // The NPCs in order have no id, -1, 0, 1 and 2. Only 0 and 1 give an animationSequenceId.
        fake.npcs[1].animationId = -1;
        fake.npcs[2].animationId = 0;
        fake.npcs[3].animationId = 1;
        fake.npcs[4].animationId = 2;
        auto exe = load(fake);
        EXPECT_FALSE(exe->getNpc("none")->animationSequenceId.has_value());
        EXPECT_FALSE(exe->getNpc("minus")->animationSequenceId.has_value());
        EXPECT_EQ(exe->getNpc("zero")->animationSequenceId, 0);
        EXPECT_EQ(exe->getNpc("one")->animationSequenceId, 1);
        EXPECT_FALSE(exe->getNpc("beyond")->animationSequenceId.has_value());
    }

    TEST(NpcTable, readsPositionBytesAtTheirOffsetsAndOffsetZeroAsTheFirstByte)
    {
        FakeExe fake;
        Fixtures::FakeNpc placed = npc("placed");
        placed.x = 200;
        placed.y = 7;
        // The rotation needs more than one byte, which shows it is read wider than x and y.
        placed.rotation = 0x1234;
        fake.npcs = {placed};
        FakeExeFiles files = fake.build();
        // A cel offset of 0 gives an empty celPath.
        files.versionIni.set("NPCplaced", "cel", "0");
        auto exe = loadImage(files);
        EXPECT_EQ(exe->getNpc("placed")->x, 200);
        EXPECT_EQ(exe->getNpc("placed")->y, 7);
        EXPECT_EQ(exe->getNpc("placed")->rotation, 0x1234u);
        EXPECT_EQ(exe->getNpc("placed")->celPath, "");

        // An x offset of 0 reads the first byte of the image, which is 'M' here.
        files.versionIni.set("NPCplaced", "x", "0");
        EXPECT_EQ(loadImage(files)->getNpc("placed")->x, 'M');
    }

    // Character statistics

    TEST(CharacterTable, storesOnlyStartingStatisticsAndBlockingMostSignificantByteFirst)
    {
        FakeExe fake;
        fake.classes[0].mStrength = 30;
        fake.classes[0].mBlockingBonus = 30;
        // All three values are written as the four bytes 00 00 00 1E, as the loop below checks.
        // The starting and blocking values read them most significant byte first, giving 30. The
        // maximum values read them least significant byte first, giving 30 << 24.
        fake.classes[0].mMaxStrength = 30u << 24;
        FakeExeFiles files = fake.build();
        const std::vector<uint8_t> bytes = {0, 0, 0, 0x1E};
        for (const char* key : {"startingStatsOffset", "blockingBonusOffset", "maxStatsOffset"})
        {
            uint64_t at = iniOffset(files, "CharacterStats", key);
            EXPECT_EQ(files.image.substr(at, 4), std::string(bytes.begin(), bytes.end())) << key;
        }
        DiabloExe::CharacterStats warrior = loadImage(files)->getCharacterStat("Warrior");
        EXPECT_EQ(warrior.mStrength, 30u);
        EXPECT_EQ(warrior.mBlockingBonus, 30u);
        EXPECT_EQ(warrior.mMaxStrength, 30u << 24);
    }

    TEST(CharacterTable, readsEachBlockOneValuePerClassInTurn)
    {
        FakeExeFiles files = FakeExe().build();
        std::vector<uint8_t> framesets;
        // 33 bytes cover 11 frameset fields for 3 classes. Each field takes three bytes in turn,
        // Warrior then Rogue then Sorceror. So the Warrior's second field is byte 4, and the
        // Sorceror's last field is byte 33.
        for (uint8_t b = 1; b <= 33; ++b)
            framesets.push_back(b);
        patch(files, iniOffset(files, "CharacterStats", "framesetOffset"), framesets);
        std::vector<uint8_t> maxStats;
        // 12 four-byte values cover 4 maximum stats for 3 classes in the same interleaved way. The
        // Sorceror's max magic is value 1·3+2+1 = 6, and the Rogue's max dexterity is 2·3+1+1 = 8.
        for (uint8_t v = 1; v <= 12; ++v)
            maxStats.insert(maxStats.end(), {v, 0, 0, 0});
        patch(files, iniOffset(files, "CharacterStats", "maxStatsOffset"), maxStats);

        auto exe = loadImage(files);
        DiabloExe::CharacterStats warrior = exe->getCharacterStat("Warrior");
        DiabloExe::CharacterStats rogue = exe->getCharacterStat("Rogue");
        DiabloExe::CharacterStats sorceror = exe->getCharacterStat("Sorceror");
        EXPECT_EQ(warrior.mIdleInDungeonFrameset, 1);
        EXPECT_EQ(warrior.mAttackFrameset, 4);
        EXPECT_EQ(warrior.mSpellCastSpeed, 31);
        EXPECT_EQ(rogue.mIdleInDungeonFrameset, 2);
        EXPECT_EQ(rogue.mAttackFrameset, 5);
        EXPECT_EQ(sorceror.mIdleInDungeonFrameset, 3);
        EXPECT_EQ(sorceror.mSpellCastSpeed, 33);
        EXPECT_EQ(sorceror.mMaxMagic, 6u);
        EXPECT_EQ(rogue.mMaxDexterity, 8u);
        EXPECT_EQ(sorceror.mMaxVitality, 12u);
    }

    TEST(CharacterTable, givesEveryClassTheSameExperienceList)
    {
        FakeExe fake;
        // With no experience written, every class gets an empty list.
        auto none = load(fake);
        for (const char* name : {"Warrior", "Rogue", "Sorceror"})
            EXPECT_TRUE(none->getCharacterStat(name).mNextLevelExp.empty());

        for (uint32_t level = 0; level < 50; ++level)
            fake.experience.push_back(level * 1000 + 7);
        auto fifty = load(fake);
        for (const char* name : {"Warrior", "Rogue", "Sorceror"})
            EXPECT_EQ(fifty->getCharacterStat(name).mNextLevelExp, fake.experience);

        FakeExeFiles files = fake.build();
        // A maxLevel of 2^62 cannot fit in the image, so the list stays empty instead of failing
        // the load.
        files.versionIni.set("CharacterStats", "maxLevel", "4611686018427387904");
        EXPECT_TRUE(loadImage(files)->getCharacterStat("Rogue").mNextLevelExp.empty());
    }

    TEST(CharacterTable, comparesClassNamesExactly)
    {
        auto exe = load(FakeExe());
        // Class names match case-sensitively, so "warrior" throws out_of_range.
        EXPECT_THROW(exe->getCharacterStat("warrior"), std::out_of_range);
        EXPECT_NO_THROW(exe->getCharacterStat("Sorceror"));
    }

    // Fonts

    TEST(FontTable, holdsFrameCountPlusOneWidthsOrNoneWhenTheCountCannotBe)
    {
        FakeExe fake;
        // A frame count of 0 still keeps one width, and a count of 2 keeps three.
        fake.smaltext.frameCount = 0;
        fake.smaltext.frameToWidth = {9};
        fake.bigtgold.frameCount = 2;
        fake.bigtgold.frameToWidth = {4, 5, 6};
        auto exe = load(fake);
        EXPECT_EQ(exe->getFontData("smaltext").frameToWidth, std::vector<uint8_t>{9});
        EXPECT_EQ(exe->getFontData("bigtgold").frameToWidth, (std::vector<uint8_t>{4, 5, 6}));
        EXPECT_THROW(exe->getFontData("other"), std::out_of_range);

        // A negative count, or one too large for the image, leaves that font with no widths.
        for (const char* count : {"-1", "-5", "2147483647", "100000000"})
        {
            FakeExeFiles files = fake.build();
            files.versionIni.set("Fonts", "bigtgoldFrameCount", count);
            auto changed = loadImage(files);
            EXPECT_TRUE(changed->getFontData("bigtgold").frameToWidth.empty()) << count;
        }
    }

    // Sounds, missiles and spells

    TEST(SoundTable, writesNamesInLowerCaseWithSlashes)
    {
        FakeExe fake;
        // Only ASCII letters are lowered and backslashes become slashes. The non-ASCII bytes of
        // "Ä" pass through unchanged, giving "Äb/c".
        fake.soundFilenames = {"Sfx\\Misc\\Click.WAV", "ÄB\\C"};
        // The row reads as id 1 with cast sound index 0 and impact sound index 1, so it names both
        // files.
        fake.missileData = {Fixtures::FakeMissileData{1, 0, 0, 0, 0, 0, 1}};
        auto exe = load(fake);
        EXPECT_EQ(exe->getMissileDataTable().at(1).mCastSound, "sfx/misc/click.wav");
        EXPECT_EQ(exe->getMissileDataTable().at(1).mImpactSound, "Äb/c");
    }

    TEST(MissileDataTable, givesNoSoundForMinusOneOrAnIndexBeyondTheNames)
    {
        FakeExe fake;
        fake.soundFilenames = {"a.wav", "b.wav"};
        // In order: id, flag, two unknowns, graphics id, cast sound index and impact sound index.
        // Row 3 has sound indexes -1 and 2, and only indexes 0 and 1 exist, so both of its sounds
        // are empty. A flag of 7 reads as true.
        fake.missileData = {Fixtures::FakeMissileData{3, 7, 1, 2, 9, -1, 2},
                            Fixtures::FakeMissileData{4, 0, 0, 0, 0, -5, 1}};
        auto exe = load(fake);
        const DiabloExe::MissileData& row = exe->getMissileDataTable().at(3);
        EXPECT_TRUE(row.mFlag);
        EXPECT_EQ(row.mUnknown1, 1);
        EXPECT_EQ(row.mUnknown2, 2);
        EXPECT_EQ(row.mMissileGraphicsId, 9);
        EXPECT_EQ(row.mCastSound, "");
        EXPECT_EQ(row.mImpactSound, "");
        EXPECT_FALSE(exe->getMissileDataTable().at(4).mFlag);
        EXPECT_EQ(exe->getMissileDataTable().at(4).mCastSound, "");
        EXPECT_EQ(exe->getMissileDataTable().at(4).mImpactSound, "b.wav");

        FakeExeFiles files = fake.build();
        // A negative name-table size leaves no names, so even index 1 gives an empty sound.
        files.versionIni.set("Sounds", "filenameTableSize", "-2");
        EXPECT_EQ(loadImage(files)->getMissileDataTable().at(4).mImpactSound, "");
    }

    TEST(MissileGraphicsTable, keepsTheLaterOfTwoRowsWithTheSameId)
    {
        FakeExe fake;
        // Both rows use id 7. The later row replaces the earlier, and its name is lowered from
        // "SeCoNd" to "second".
        Fixtures::FakeMissileGraphics first{7, 1, "First", 1, {}};
        Fixtures::FakeMissileGraphics second{7, 16, "SeCoNd", 2, {}};
        for (uint8_t i = 0; i < 16; ++i)
            second.animationValues[i] = uint8_t(200 + i);
        fake.missileGraphics = {first, second};
        auto exe = load(fake);
        ASSERT_EQ(exe->getMissileGraphicsTable().size(), 1u);
        const DiabloExe::MissileGraphics& row = exe->getMissileGraphicsTable().at(7);
        EXPECT_EQ(row.mNumAnimationFiles, 16);
        EXPECT_EQ(row.mFilename, "second");
        EXPECT_EQ(row.mFlags, 2u);
        EXPECT_EQ(row.mAnimationValues[0], 200);
        EXPECT_EQ(row.mAnimationValues[15], 215);
    }

    TEST(RowTables, withImpossibleCountsOrRowSizesAreEmpty)
    {
        FakeExe fake;
        fake.missileGraphics = {Fixtures::FakeMissileGraphics{1, 1, "a", 0, {}}};
        fake.missileData = {Fixtures::FakeMissileData{1, 0, 0, 0, 1, -1, -1}};
        fake.spells = {Fixtures::FakeSpell{}};
        const std::vector<std::pair<std::string, std::string>> tables = {
            {"missileGraphicsTableLen", "missileGraphicsRowSize"},
            {"missileDataTableLen", "missileDataRowSize"},
            {"spellsTableLen", "spellsRowSize"}};
        // The true entries change the count and the false entries change the row size.
        // 4294967297000 is 1000·2^32 + 1000, so it reads as 1000 if cut to 32 bits. Row sizes of
        // -1, 20 and 0 are all refused.
        const std::vector<std::pair<bool, const char*>> changes = {
            {true, "-1"}, {true, "2147483647"}, {true, "4294967297000"}, {false, "-1"}, {false, "20"}, {false, "0"}};
        for (const auto& [countKey, sizeKey] : tables)
        {
            // rfind at position 0 tests for the "spells" prefix, which selects the INI section.
            const std::string section = countKey.rfind("spells", 0) == 0 ? "Spells" : "Missiles";
            for (const auto& [isCount, value] : changes)
            {
                FakeExeFiles files = fake.build();
                files.versionIni.set(section, isCount ? countKey : sizeKey, value);
                auto exe = loadImage(files);
                // Counts the rows of the table that this change targets.
                size_t rows = countKey == "missileGraphicsTableLen" ? exe->getMissileGraphicsTable().size()
                              : countKey == "missileDataTableLen"   ? exe->getMissileDataTable().size()
                                                                    : exe->getSpellsTable().size();
                EXPECT_EQ(rows, 0u) << (isCount ? countKey : sizeKey) << " = " << value;
            }
        }
    }

    TEST(SpellTable, mapsTheTypeByteAndTheSignedSoundIndex)
    {
        FakeExe fake;
        fake.soundFilenames = {"zero.wav", "one.wav"};
        Fixtures::FakeSpell spell;
        spell.id = 1;
        spell.manaCost = 200;
        spell.name = "Bolt";
        spell.secondName = "Second";
        // Any non-zero flag byte reads as true.
        spell.unknownFlag0 = 5;
        spell.sound = 1;
        // 255 stays 255 in the int32 missile list; it is not taken as -1.
        spell.missiles = {1, 2, 255};
        spell.unknown3 = 250;
        spell.unknown5to8 = {5, 6, 7, 8};
        fake.spells = {spell, spell, spell};
        fake.spells[1].id = 2;
        // Type bytes 0, 1 and 7 become types 0, 1 and 2.
        fake.spells[1].type = 1;
        // A sound of -1, and index 2 past the two names, both give no sound effect.
        fake.spells[1].sound = -1;
        fake.spells[2].id = 3;
        fake.spells[2].type = 7;
        fake.spells[2].sound = 2;
        auto exe = load(fake);
        const auto& spells = exe->getSpellsTable();
        ASSERT_EQ(spells.size(), 3u);
        const DiabloExe::SpellData& first = spells.at(1);
        EXPECT_EQ(first.mType, 0);
        EXPECT_EQ(first.mManaCost, 200);
        EXPECT_EQ(first.mName, "Bolt");
        EXPECT_EQ(first.mSecondName, "Second");
        EXPECT_TRUE(first.mUnknownFlag0);
        EXPECT_FALSE(first.mUnknownFlag1);
        EXPECT_EQ(first.mSoundEffect, "one.wav");
        EXPECT_EQ(first.mMissiles, (std::array<int32_t, 3>{1, 2, 255}));
        EXPECT_EQ(first.mUnknown3, 250);
        EXPECT_EQ(first.mUnknown8, 8u);
        EXPECT_EQ(spells.at(2).mType, 1);
        EXPECT_EQ(spells.at(2).mSoundEffect, "");
        EXPECT_EQ(spells.at(3).mType, 2);
        EXPECT_EQ(spells.at(3).mSoundEffect, "");
    }

    // Base items

    FakeExe itemExe()
    {
        FakeExe fake;
        fake.soundFilenames = {"drop.wav", "place.wav"};
        // invGraphicsId 10 maps through dropGraphicsIds to 3. Entry 3 names "sword", and sound ids
        // 0 and 1 name "drop.wav" and "place.wav".
        fake.dropGraphicsFilenames[3] = "sword";
        fake.dropGraphicsIds[10] = 3;
        fake.dropGraphicsIds[11] = 4; // a drop graphics id without a name
        fake.dropGraphicsIds[12] = 35;
        fake.dropSoundIds[3] = 0;
        fake.invPlaceSoundIds[3] = 1;
        // Drop id 4 has no name, and its sound ids 2 and 4000000000 are past the two names.
        fake.dropSoundIds[4] = 2;
        fake.invPlaceSoundIds[4] = 4000000000u;
        // The expected sizes put graphics id 10 on cursor frame 21 and id 168 on frame 179. With
        // 28-pixel cells, 56×84 gives 2×3 and 84×84 gives 3×3, and 55×55 gives 1×1.
        fake.cursorFrameWidths[21] = 56;
        fake.cursorFrameHeights[21] = 84;
        fake.cursorFrameWidths[22] = 55;
        fake.cursorFrameHeights[22] = 55;
        fake.cursorFrameWidths[179] = 84;
        fake.cursorFrameHeights[179] = 84;
        auto withGraphics = [](uint32_t id)
        {
            DiabloExe::BaseItem item;
            item.invGraphicsId = id;
            item.name = "item " + std::to_string(id);
            item.shortName = "short";
            return item;
        };
        // The first item has frame 21's size, but it is always one cell.
        fake.baseItems = {withGraphics(10),  withGraphics(10),  withGraphics(11),  withGraphics(12),
                          withGraphics(168), withGraphics(169), withGraphics(172), withGraphics(4294967295u)};
        fake.baseItems[2].shortName = "";
        return fake;
    }

    TEST(BaseItemTable, derivesTheInventorySizeFromTheCursorFrame)
    {
        auto exe = load(itemExe());
        const auto& items = exe->getBaseItems();
        ASSERT_EQ(items.size(), 8u);
        // Item 3 lands on a cursor frame of zero size, which gives 0×0. Ids 169, 172 and
        // 4294967295 fall back to one cell.
        const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 1}, {2, 3}, {1, 1}, {0, 0},
                                                                   {3, 3}, {1, 1}, {1, 1}, {1, 1}};
        for (size_t i = 0; i < items.size(); ++i)
        {
            // Each id is the item's index.
            EXPECT_EQ(items[i].id, int32_t(i));
            EXPECT_EQ(std::make_pair(items[i].invWidth, items[i].invHeight), expected[i]) << "item " << i;
        }
    }

    TEST(BaseItemTable, derivesTheDropSpriteAndSoundsThroughTheDropGraphicsId)
    {
        auto exe = load(itemExe());
        const auto& items = exe->getBaseItems();
        EXPECT_EQ(items[1].dropItemGraphicsPath, "items/sword.cel");
        EXPECT_EQ(items[1].dropItemSoundPath, "drop.wav");
        EXPECT_EQ(items[1].invPlaceItemSoundPath, "place.wav");
        // A drop graphics id without a name, and sound ids beyond the names.
        EXPECT_EQ(items[2].dropItemGraphicsPath, "items/.cel");
        // Sound ids past the name table give empty paths.
        EXPECT_EQ(items[2].dropItemSoundPath, "");
        EXPECT_EQ(items[2].invPlaceItemSoundPath, "");
        EXPECT_EQ(items[2].shortName, "");
        // Ids beyond the lookup tables.
        for (size_t i : {3, 6, 7})
        {
            EXPECT_EQ(items[i].dropItemGraphicsPath, "") << i;
            EXPECT_EQ(items[i].dropItemSoundPath, "") << i;
        }
    }

    TEST(UniqueItemTable, keepsKnownItemKindsWithPrintableNames)
    {
        auto unique = [](const std::string& name, uint8_t type)
        {
            DiabloExe::UniqueItem item;
            item.mName = name;
            item.mItemType = type;
            return item;
        };
        FakeExe fake;
        // Only item types 1 to 68 are kept, so 0 and 69 are dropped. Names with a tab or 0x7f are
        // dropped too, but an empty name is kept.
        fake.uniqueItems = {unique("None", 0),     unique("First", 1),    unique("Last", 68), unique("Beyond", 69),
                            unique("Tab\tbed", 5), unique("High\x7f", 5), unique("", 5)};
        auto exe = load(fake);
        std::vector<std::string> names;
        for (const DiabloExe::UniqueItem& item : exe->getUniqueItems())
            names.push_back(item.mName);
        EXPECT_EQ(names, (std::vector<std::string>{"First", "Last", ""}));
        // The kept empty name has name address 0, while a real name has a non-zero address.
        EXPECT_EQ(exe->getUniqueItems()[2].mNameAddress, 0u);
        EXPECT_NE(exe->getUniqueItems()[0].mNameAddress, 0u);
    }

    TEST(AffixTable, dropsEmptyAndUnprintableNames)
    {
        auto affix = [](const std::string& name, uint32_t effect)
        {
            DiabloExe::Affix result;
            result.mName = name;
            result.mEffect = effect;
            return result;
        };
        FakeExe fake;
        // Unlike unique items, an affix with an empty name is dropped, as is one with a control
        // byte.
        fake.affixes = {affix("", 1), affix("Keen", 2), affix("Bad\x01", 3), affix("Of Fire", 4)};
        auto exe = load(fake);
        ASSERT_EQ(exe->getAffixes().size(), 2u);
        EXPECT_EQ(exe->getAffixes()[0].mEffect, 2u);
        EXPECT_EQ(exe->getAffixes()[1].mName, "Of Fire");
    }

    // Texts and INI values

    TEST(TextPointers, thatLeadOutsideTheImageGiveEmptyTexts)
    {
        FakeExe fake;
        fake.monsters = {monster("Imp")};
        FakeExeFiles files = fake.build();
        // Point the monster's name below the code offset, then beyond the image.
        uint64_t record = iniOffset(files, "Monsters", "monsterOffset");
        // record + 80 holds the monster's name pointer. 0x10 points below the code offset and
        // 0x7fffffff points past the image. Either way the name reads as empty, so the record is
        // keyed "".
        patch(files, record + 80, {0x10, 0, 0, 0});
        EXPECT_EQ(keys(*loadImage(files), {""}), std::vector<std::string>{""});
        patch(files, record + 80, {0xff, 0xff, 0xff, 0x7f});
        EXPECT_EQ(keys(*loadImage(files), {""}), std::vector<std::string>{""});
    }

    TEST(VersionIni, withoutMonstersLeavesTheTablesNotLoaded)
    {
        FakeExeFiles files = Fixtures::syntheticExe().build();
        // Without the Monsters section the object does not count as loaded, yet the NPC and item
        // tables are still read.
        files.versionIni.removeSection("Monsters");
        auto exe = loadImage(files);
        EXPECT_FALSE(exe->isLoaded());
        EXPECT_FALSE(exe->getNpcs().empty());
        EXPECT_FALSE(exe->getBaseItems().empty());
    }

    TEST(VersionIni, withAValueThatHoldsNoNumberIsReportedAndLoadsNothing)
    {
        // A non-number in any one of these keys, from any section, gives one stderr line naming
        // the section and key. Nothing is loaded then: no NPCs, no spells and no fonts.
        const std::vector<std::pair<std::string, std::string>> keys = {
            {"Common", "codeOffset"},     {"Monsters", "count"},        {"TownerAnimation", "size"},
            {"NPCNPCsmith", "talk#quit"}, {"NPCNPCboy", "animationId"}, {"Spells", "spellsRowSize"}};
        for (const auto& [section, key] : keys)
        {
            FakeExeFiles files = Fixtures::syntheticExe().build();
            files.versionIni.set(section, key, "twelve");
            testing::internal::CaptureStderr();
            auto exe = loadImage(files);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "Invalid number for [" + section + "] " + key + " in the version INI file of Diablo.exe\n");
            EXPECT_FALSE(exe->isLoaded());
            EXPECT_TRUE(exe->getNpcs().empty());
            EXPECT_TRUE(exe->getSpellsTable().empty());
            EXPECT_THROW(exe->getFontData("smaltext"), std::out_of_range);
        }
    }

    TEST(VersionIni, withANumberBeyondSixtyFourBitsIsReportedAsWell)
    {
        FakeExeFiles files = Fixtures::syntheticExe().build();
        // A value past 64 bits is rejected with the same message as one that holds no number.
        files.versionIni.set("Affix", "count", "99999999999999999999999");
        testing::internal::CaptureStderr();
        auto exe = loadImage(files);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Invalid number for [Affix] count in the version INI file of Diablo.exe\n");
        EXPECT_FALSE(exe->isLoaded());
    }
}
