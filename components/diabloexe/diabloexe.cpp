/*
 * Builds the game's read-only data tables (fonts, monsters, NPC texts, hero classes, item names
 * and sizes, unique items, affixes, sounds, missiles and spells) from a byte copy of the
 * executable, at offsets that a per-version INI file gives. The path constructor hashes the file,
 * finds the digest among the values in versions.ini to learn the version and its INI, reads the
 * whole file into memory, then runs loadTables; the other constructor takes an image and an INI
 * directly. loadTables calls the loaders in a fixed order because base items, missiles and spells
 * look up names filled by earlier loaders. A non-numeric INI value throws BadIniValue, which
 * loadTables catches to empty every table.
 */
#include <components/diabloexe/diabloexe.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <components/diabloexe/exereader.h>
#include <components/io/kzfileobject.h>
#include <components/misc/md5.h>
#include <components/misc/programlocation.h>
#include <components/misc/stringutils.h>
#include <components/settings/settings.h>

namespace DiabloExe
{
    namespace
    {
        /// Bigger than any executable the tables can come from; a larger file
        /// is refused rather than read into memory.
        constexpr uint64_t maxImageSize = 64 * 1024 * 1024;

        // Sizes of lookup tables read from the image: 35 drop graphics names and 35 drop and place
        // sound ids, 172 entries from item graphics id to drop graphics id, and 180 cursor frame
        // widths and heights. Since a frame is the graphics id plus 11, ids 169 to 171 reach
        // frames 180 to 182, beyond the size tables, and such items take one cell.
        constexpr size_t dropGraphicsCount = 35;
        constexpr size_t itemGraphicsIdCount = 172;
        constexpr size_t cursorFrameCount = 180;
        /// Cursor frame of an item graphics id: the first frames are the cursors themselves.
        constexpr uint64_t firstItemCursorFrame = 11;
        /// Pixels per inventory cell.
        constexpr int32_t inventoryCellSize = 28;

        /// A per-version INI value that holds no number. The loaders let it
        /// through to the constructor, which reports it and keeps no tables.
        struct BadIniValue
        {
            std::string section;
            std::string key;
        };

        // A missing key gives 0. The two exceptions caught here, for text that holds no number or
        // a number too large, become BadIniValue naming the section and key, so that loadTables
        // can report it and clear every table.
        uint64_t readUnsigned(const Settings::Settings& ini, const std::string& section, const std::string& key)
        {
            try
            {
                return ini.get<unsigned long long>(section, key, 0ULL);
            }
            catch (const std::invalid_argument&)
            {
                throw BadIniValue{section, key};
            }
            catch (const std::out_of_range&)
            {
                throw BadIniValue{section, key};
            }
        }

        // Works like readUnsigned for a signed value, but the caller picks the result for a
        // missing key: 0 for sizes and counts, -1 for an NPC's animation id.
        int32_t readSigned(const Settings::Settings& ini, const std::string& section, const std::string& key,
                           int32_t defaultValue)
        {
            try
            {
                return ini.get<int>(section, key, defaultValue);
            }
            catch (const std::invalid_argument&)
            {
                throw BadIniValue{section, key};
            }
            catch (const std::out_of_range&)
            {
                throw BadIniValue{section, key};
            }
        }

        /// base + index * size, or the largest offset (beyond any image) when
        /// that does not fit in 64 bits.
        uint64_t recordOffset(uint64_t base, uint64_t index, uint64_t size)
        {
            constexpr uint64_t beyond = std::numeric_limits<uint64_t>::max();
            // Example: base 100, index 3 and size 48 give 244. A size of 0 puts every index on the
            // base.
            if (size != 0 && index > beyond / size)
                return beyond;
            uint64_t step = index * size;
            // Either overflow, of index * size or of the final addition, yields the maximum rather
            // than wrapping round to a small offset.
            return base > beyond - step ? beyond : base + step;
        }

        /// Whether `count` rows of `rowSize` bytes, of which the first `rowBytes`
        /// are read, lie inside the image. Rows smaller than what is read of
        /// them would overlap and are refused.
        bool rowsFit(const ExeReader& file, uint64_t offset, int32_t count, int32_t rowSize, uint64_t rowBytes)
        {
            // A count below 1 loads no table at all; a negative row size is refused before the
            // casts to unsigned.
            if (count < 1 || rowSize < 0 || uint64_t(rowSize) < rowBytes)
                return false;
            uint64_t last = uint64_t(count) - 1;
            // The first check covers the rows before the last as whole rows, the second only the
            // part of the last row that is read, so padding after the final row need not lie in
            // the image. Example: 3 rows of 56 bytes, 40 of them read, at offset 1000 need bytes
            // up to 1152, not 1168.
            return file.holds(offset, last, uint64_t(rowSize)) &&
                   file.holds(recordOffset(offset, last, uint64_t(rowSize)), 1, rowBytes);
        }

        bool isPrintable(const std::string& text)
        {
            // Accepts only bytes 32 to 126; an empty text passes, so the affix loader tests for
            // emptiness on its own.
            return std::all_of(text.begin(), text.end(),
                               [](char c)
                               {
                                   auto byte = static_cast<unsigned char>(c);
                                   return byte >= 32 && byte <= 126;
                               });
        }

        std::string asciiLowerCase(std::string text)
        {
            // Only A to Z change, whatever the locale; bytes above 127 stay as they are.
            for (char& c : text)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            return text;
        }

        std::string withoutLastCharacter(std::string text)
        {
            // An empty text comes back empty.
            if (!text.empty())
                text.pop_back();
            return text;
        }
    }

    DiabloExe::DiabloExe(const std::string& exePath)
    {
        // With no path there are no settings and no tables, and isLoaded is false.
        if (exePath.empty())
            return;

        // The settings object is made before the version check, so it exists whenever a path was
        // given, even when loading stops early.
        mSettings = std::make_unique<Settings::Settings>();
        std::tie(mVersion, mIniPath) = getVersion(exePath);
        if (mVersion.empty())
            return;

        // An INI that cannot be loaded leaves every table empty.
        if (!mSettings->loadFromFile(mIniPath))
        {
            std::cout << "Cannot load settings file." << std::flush;
            return;
        }

        KzIO::KzFileObject file(exePath);
        if (!file.isValid())
            return;
        uint64_t size = file.Kzsize();
        // The cap of 64 MiB keeps a wrong file from being read whole into memory.
        if (size > maxImageSize)
        {
            std::cerr << exePath << " is too large to be a supported Diablo.exe (" << size << " bytes)" << std::endl;
            return;
        }
        std::vector<uint8_t> image(size);
        // Fewer bytes than the size (a file that shrank) leave zeros, as reads
        // past the end do.
        file.Kzfread(image.data(), 1, image.size());
        // The image is a local vector, freed when the constructor returns after loadTables.
        loadTables(image, *mSettings);
    }

    DiabloExe::DiabloExe(std::span<const uint8_t> image, const Settings::Settings& versionIni)
    {
        // Here mSettings stays unset; the INI is only read during this call.
        loadTables(image, versionIni);
    }

    DiabloExe::~DiabloExe() = default;

    void DiabloExe::loadTables(std::span<const uint8_t> image, const Settings::Settings& ini)
    {
        ExeReader file(image);
        try
        {
            // codeOffset is handed to every loader that follows a stored pointer to a text.
            uint64_t codeOffset = readUnsigned(ini, "Common", "codeOffset");
            // The base items take drop graphics and sound names from the tables
            // before them, and the missiles and spells take sound names.
            loadFontData(file, ini);
            loadMonsters(file, ini, codeOffset);
            loadTownerAnimation(file, ini);
            loadNpcs(file, ini);
            loadCharacterStats(file, ini);
            loadDropGraphicsFilenames(file, ini, codeOffset);
            loadSoundFilenames(file, ini, codeOffset);
            loadBaseItems(file, ini, codeOffset);
            loadUniqueItems(file, ini, codeOffset);
            loadAffixes(file, ini, codeOffset);
            loadMissileGraphicsTable(file, ini, codeOffset);
            loadMissileDataTable(file, ini);
            loadSpellsTable(file, ini, codeOffset);
        }
        catch (const BadIniValue& bad)
        {
            std::cerr << "Invalid number for [" << bad.section << "] " << bad.key
                      << " in the version INI file of Diablo.exe" << std::endl;
            // Loaders that ran before the bad value may already have filled tables; emptying all
            // of them keeps the object from looking half loaded, and isLoaded turns false.
            clearTables();
        }
    }

    void DiabloExe::clearTables()
    {
        mMonsters.clear();
        mNpcs.clear();
        mCharacters.clear();
        mBaseItems.clear();
        mUniqueItems.clear();
        mAffixes.clear();
        mTownerAnimation.clear();
        mDropGraphicsFilenames.clear();
        mSoundFilenames.clear();
        mItemDropSoundIds.clear();
        mItemInvPlaceSoundIds.clear();
        mFonts.clear();
        mMissileGraphicsTable.clear();
        mMissileDataTable.clear();
        mSpellsTable.clear();
    }

    // Only these four tables are tested: a version INI with no NPC sections leaves isLoaded false,
    // while empty spell or missile tables do not.
    bool DiabloExe::isLoaded() const
    {
        return !mMonsters.empty() && !mNpcs.empty() && !mBaseItems.empty() && !mAffixes.empty();
    }

    std::string DiabloExe::getMD5(const std::string& path)
    {
        KzIO::KzFileObject file(path);
        if (!file.isValid())
            return {};
        // The callback returns how many bytes it read. An unopenable file or a failed hash yields
        // an empty string, which getVersion treats as unknown.
        auto digest = Misc::md5Chunks([&file](uint8_t* buffer, uint64_t capacity) -> int64_t
                                      { return int64_t(file.Kzfread(buffer, 1, capacity)); });
        return digest ? Misc::md5ToHex(*digest) : std::string();
    }

    std::pair<std::string, std::string> DiabloExe::getVersion(const std::string& exePath)
    {
        std::string digest = getMD5(exePath);
        if (digest.empty())
            return {};

        std::string exeVersionsPath = Misc::getResourcesPath().str() + "/exeversions/";
        Settings::Settings versions;
        versions.loadFromFile(exeVersionsPath + "versions.ini");

        std::string version;
        // versions.ini lists each version as a key of the unnamed section with a hex digest as its
        // value; the first key whose value equals this file's digest names the version.
        for (const std::string& key : versions.getPropertiesInSection(""))
        {
            if (versions.get<std::string>("", key, "") == digest)
            {
                version = key;
                break;
            }
        }
        if (version.empty())
        {
            std::cerr << "Unrecognised version of Diablo.exe" << std::endl;
            return {};
        }

        std::cout << "Diablo.exe " << version << " detected" << std::endl;
        // The INI file name comes from an ini_<version> key when there is one, else the version
        // plus ".ini": for a version X without that key the result is X and
        // <resources>/exeversions/X.ini.
        std::string iniName = versions.get<std::string>("", "ini_" + version, version + ".ini");
        return {version, exeVersionsPath + iniName};
    }

    uint32_t DiabloExe::swapEndian(uint32_t value)
    {
        // Reverses the four bytes: 0x11223344 becomes 0x44332211.
        return (value >> 24) | ((value >> 8) & 0x0000ff00u) | ((value << 8) & 0x00ff0000u) | (value << 24);
    }

    const Monster& DiabloExe::getMonster(const std::string& name) const
    {
        // at throws std::out_of_range for a name with no entry; later records with a repeated name
        // sit under keys ending in _1, _2 and so on.
        return mMonsters.at(name);
    }

    std::vector<const Monster*> DiabloExe::getMonstersInLevel(uint64_t levelIndex) const
    {
        std::vector<const Monster*> monsters;
        for (const auto& [key, monster] : mMonsters)
        {
            // Both level bounds are inclusive: a monster with levels 2 to 4 is listed for 2, 3 and
            // 4.
            if (monster.minDunLevel > levelIndex || monster.maxDunLevel < levelIndex)
                continue;
            // These never populate a level of their own.
            const std::string& name = monster.monsterName;
            if (name == "Wyrm" || name == "Cave Slug" || name == "Devil Wyrm" || name == "Devourer")
                continue;
            // The pointers lead into mMonsters and stay valid as long as its entries do.
            monsters.push_back(&monster);
        }
        return monsters;
    }

    const Npc* DiabloExe::getNpc(const std::string& id) const
    {
        auto found = mNpcs.find(id);
        // An unknown id gives nullptr, where getMonster throws.
        return found == mNpcs.end() ? nullptr : &found->second;
    }

    std::vector<const Npc*> DiabloExe::getNpcs() const
    {
        std::vector<const Npc*> npcs;
        for (const auto& [id, npc] : mNpcs)
            npcs.push_back(&npc);
        return npcs;
    }

    CharacterStats DiabloExe::getCharacterStat(std::string className) const
    {
        // Returns a copy; at throws for a class name with no entry, as after a failed load.
        return mCharacters.at(className);
    }

    const FontData& DiabloExe::getFontData(const char* name) const
    {
        // Only "smaltext" and "bigtgold" are loaded; any other name makes at throw.
        return mFonts.at(name);
    }

    std::string DiabloExe::dump() const
    {
        std::string text = "Monsters: " + std::to_string(mMonsters.size()) + "\n";
        for (const auto& [key, monster] : mMonsters)
            text += monster.dump();

        text += "Npcs: " + std::to_string(mNpcs.size()) + "\n";
        for (const auto& [id, npc] : mNpcs)
            text += id + "\n" + npc.dump();

        text += "Character Stats: " + std::to_string(mCharacters.size()) + "\n";
        // Needs all three hero classes: at throws std::out_of_range when they are absent.
        for (const char* className : {"Warrior", "Rogue", "Sorceror"})
            text += std::string(className) + "\n" + mCharacters.at(className).dump();

        text += "Base Items: " + std::to_string(mBaseItems.size()) + "\n";
        for (const BaseItem& item : mBaseItems)
            text += item.dump();
        text += "Unique Items: " + std::to_string(mUniqueItems.size()) + "\n";
        for (const UniqueItem& item : mUniqueItems)
            text += item.dump();
        text += "Affixes: " + std::to_string(mAffixes.size()) + "\n";
        for (const Affix& affix : mAffixes)
            text += affix.dump();
        return text;
    }

    std::string DiabloExe::soundName(int64_t index) const
    {
        // Negative or too large indices, such as -1 for no sound, give an empty name.
        if (index < 0 || uint64_t(index) >= mSoundFilenames.size())
            return {};
        return mSoundFilenames[size_t(index)];
    }

    void DiabloExe::loadFontData(ExeReader& file, const Settings::Settings& ini)
    {
        // One table of 256 bytes, from character to font index, shared by both fonts.
        std::array<uint8_t, 256> charToFontIndex;
        file.seek(readUnsigned(ini, "Fonts", "charToFontIndex"));
        for (uint8_t& index : charToFontIndex)
            index = file.read8();

        for (const std::string name : {"smaltext", "bigtgold"})
        {
            FontData& font = mFonts[name];
            font.charToFontIndex = charToFontIndex;

            file.seek(readUnsigned(ini, "Fonts", name + "FontIndexToFrame"));
            for (uint8_t& frame : font.fontIndexToFrame)
                frame = file.read8();

            // Stored as a signed number whatever the INI file says.
            font.frameCount = static_cast<int32_t>(readUnsigned(ini, "Fonts", name + "FrameCount"));

            // A frame count above the largest int32_t has turned negative through the cast above;
            // such a font keeps no widths.
            uint64_t widthsOffset = readUnsigned(ini, "Fonts", name + "FrameToWidth");
            font.frameToWidth.clear();
            // Computed in 64 bits so that adding one cannot overflow: 3 frames need 4 width bytes.
            int64_t widthCount = int64_t(font.frameCount) + 1;
            // A negative count or widths outside the image leave frameToWidth empty, although both
            // byte tables were already read.
            if (font.frameCount < 0 || !file.holds(widthsOffset, uint64_t(widthCount), 1))
                continue;
            font.frameToWidth.resize(size_t(widthCount));
            file.seek(widthsOffset);
            for (uint8_t& width : font.frameToWidth)
                width = file.read8();
        }
    }

    void DiabloExe::loadMonsters(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t offset = readUnsigned(ini, "Monsters", "monsterOffset");
        uint64_t count = readUnsigned(ini, "Monsters", "count");
        // All records must lie inside the image or none is loaded; the table then stays empty and
        // isLoaded is false.
        if (!file.holds(offset, count, Monster::recordSize))
            return;

        // Where the search for a free suffix of each name goes on: the smallest
        // free suffix of a name never shrinks, since keys are only ever added.
        std::map<std::string, uint64_t> nextSuffix;
        for (uint64_t i = 0; i < count; ++i)
        {
            file.seek(offset + Monster::recordSize * i);
            Monster monster(file, codeOffset);
            // A skipped record takes no key, so it never pushes later duplicates to higher
            // suffixes.
            if (!isKnownMonsterAttackType(monster.attackType))
            {
                std::cerr << "Skipping monster record " << i << " \"" << monster.monsterName
                          << "\": unknown attack type " << int(monster.attackType) << std::endl;
                continue;
            }

            std::string key = monster.monsterName;
            if (mMonsters.count(key))
            {
                uint64_t& suffix = nextSuffix.try_emplace(key, 1).first->second;
                // Example: the second and third records named A get keys A_1 and A_2; if a record
                // really named A_1 came earlier, the second A takes A_2 instead.
                while (mMonsters.count(monster.monsterName + "_" + std::to_string(suffix)))
                    ++suffix;
                key = monster.monsterName + "_" + std::to_string(suffix);
            }
            mMonsters.emplace(std::move(key), std::move(monster));
        }
    }

    void DiabloExe::loadTownerAnimation(ExeReader& file, const Settings::Settings& ini)
    {
        int32_t offset = readSigned(ini, "TownerAnimation", "offset", 0);
        int32_t size = readSigned(ini, "TownerAnimation", "size", 0);
        // Offset, size and count are signed INI values; a count below 1 or a negative size or
        // offset loads no sequences.
        int32_t count = readSigned(ini, "TownerAnimation", "count", 0);
        // Every sequence is taken to need at least one byte of the image, so a
        // size of 0 cannot ask for more sequences than the image could hold.
        if (count < 1 || size < 0 || offset < 0 ||
            !file.holds(uint64_t(offset), uint64_t(count), std::max<uint64_t>(uint64_t(size), 1)))
            return;

        file.seek(uint64_t(offset));
        mTownerAnimation.resize(size_t(count));
        for (std::vector<int32_t>& sequence : mTownerAnimation)
        {
            bool ended = false;
            // Each sequence consumes exactly size bytes even after its end marker, so the next one
            // starts at its own row.
            for (int32_t i = 0; i < size; ++i)
            {
                uint8_t frame = file.read8();
                // Byte 255 ends the sequence and frames are stored from 1 but kept from 0: bytes
                // 1, 2, 255, 7 give {0, 1}.
                ended = ended || frame == 255;
                if (!ended)
                    sequence.push_back(int32_t(frame) - 1);
            }
        }
    }

    void DiabloExe::loadNpcs(ExeReader& file, const Settings::Settings& ini)
    {
        for (const std::string& section : ini.getSections())
        {
            if (!Misc::StringUtils::startsWith(section, "NPC"))
                continue;

            uint64_t rotation = readUnsigned(ini, section, "rotation");
            uint64_t y = readUnsigned(ini, section, "y");
            uint64_t x = readUnsigned(ini, section, "x");
            uint64_t cel = readUnsigned(ini, section, "cel");
            uint64_t name = readUnsigned(ini, section, "name");
            // The id passed on is the section name without its leading "NPC".
            Npc npc(file, section.substr(3), name, cel, x, y, rotation);

            // Relies on loadTownerAnimation having run first; with no sequences loaded every NPC
            // stands without one.
            int32_t animationId = readSigned(ini, section, "animationId", -1);
            // An id beyond the sequences read would send the actor to a missing
            // sequence: such an NPC stands without one.
            if (animationId >= 0 && size_t(animationId) < mTownerAnimation.size())
                npc.animationSequenceId = animationId;

            for (const std::string& key : ini.getPropertiesInSection(section))
            {
                if (Misc::StringUtils::startsWith(key, "talk#"))
                {
                    // The part of the key after its prefix names the entry; a talk text is kept
                    // whole, while gossip and beforeDungeon texts lose their last character.
                    npc.talkData[key.substr(5)] = file.readCString(readUnsigned(ini, section, key));
                }
                else if (Misc::StringUtils::startsWith(key, "gossip#"))
                {
                    std::string text = withoutLastCharacter(file.readCString(readUnsigned(ini, section, key)));
                    npc.gossipData[key.substr(7)] = TalkData{std::move(text), {}};
                }
                else if (key == "beforeDungeon")
                {
                    std::string text = withoutLastCharacter(file.readCString(readUnsigned(ini, section, key)));
                    npc.beforeDungeonTalkData = TalkData{std::move(text), {}};
                }
            }
            // An id seen again replaces the earlier NPC wholesale.
            mNpcs.insert_or_assign(npc.id, std::move(npc));
        }
    }

    // Each table is interleaved: one value per class in turn, in the order Warrior, Rogue,
    // Sorceror.
    void DiabloExe::loadCharacterStats(ExeReader& file, const Settings::Settings& ini)
    {
        uint64_t startingStatsOffset = readUnsigned(ini, "CharacterStats", "startingStatsOffset");
        uint64_t maxStatsOffset = readUnsigned(ini, "CharacterStats", "maxStatsOffset");
        uint64_t blockingBonusOffset = readUnsigned(ini, "CharacterStats", "blockingBonusOffset");
        uint64_t framesetOffset = readUnsigned(ini, "CharacterStats", "framesetOffset");
        uint64_t expPerLevelOffset = readUnsigned(ini, "CharacterStats", "expPerLevelOffset");
        uint64_t maxLevel = readUnsigned(ini, "CharacterStats", "maxLevel");

        // Warrior, Rogue, Sorceror: every table holds one value per class in turn.
        std::array<CharacterStats, 3> classes;

        static constexpr std::array<uint8_t CharacterStats::*, 11> animationFields = {
            &CharacterStats::mIdleInDungeonFrameset, &CharacterStats::mAttackFrameset,
            &CharacterStats::mWalkInDungeonFrameset, &CharacterStats::mBlockingSpeed,
            &CharacterStats::mDeathFrameset,         &CharacterStats::mMagicCastFrameset,
            &CharacterStats::mHitRecoverySpeed,      &CharacterStats::mIdleInTownFrameset,
            &CharacterStats::mWalkInTownFrameset,    &CharacterStats::mSingleHandedAttackSpeed,
            &CharacterStats::mSpellCastSpeed,
        };
        file.seek(framesetOffset);
        // Example: the first three bytes at framesetOffset are the idle-in-dungeon counts of the
        // three classes, the next three their attack counts; 33 bytes in all.
        for (auto field : animationFields)
            for (CharacterStats& stats : classes)
                stats.*field = file.read8();

        static constexpr std::array<uint32_t CharacterStats::*, 4> startingFields = {
            &CharacterStats::mStrength, &CharacterStats::mMagic, &CharacterStats::mDexterity,
            &CharacterStats::mVitality};
        static constexpr std::array<uint32_t CharacterStats::*, 4> maxFields = {
            &CharacterStats::mMaxStrength, &CharacterStats::mMaxMagic, &CharacterStats::mMaxDexterity,
            &CharacterStats::mMaxVitality};

        // Only the starting statistics and the blocking bonus are stored most
        // significant byte first.
        file.seek(startingStatsOffset);
        // Twelve 4-byte values: the three strengths, then magic, dexterity and vitality, each
        // swapped after reading.
        for (auto field : startingFields)
            for (CharacterStats& stats : classes)
                stats.*field = swapEndian(file.read32());

        file.seek(blockingBonusOffset);
        // Three values, one per class.
        for (CharacterStats& stats : classes)
            stats.mBlockingBonus = swapEndian(file.read32());

        // Twelve 4-byte values in the same order, used as stored.
        file.seek(maxStatsOffset);
        for (auto field : maxFields)
            for (CharacterStats& stats : classes)
                stats.*field = file.read32();

        // Only the experience list is checked against the image. When maxLevel values of 4 bytes
        // do not fit, every class keeps an empty list; otherwise all three get the same values.
        if (file.holds(expPerLevelOffset, maxLevel, 4))
        {
            file.seek(expPerLevelOffset);
            for (uint64_t level = 0; level < maxLevel; ++level)
            {
                uint32_t experience = file.read32();
                for (CharacterStats& stats : classes)
                    stats.mNextLevelExp.push_back(experience);
            }
        }

        // The keys must match the names that callers of getCharacterStat and dump use, including
        // the spelling "Sorceror".
        mCharacters["Warrior"] = classes[0];
        mCharacters["Rogue"] = classes[1];
        mCharacters["Sorceror"] = classes[2];
    }

    void DiabloExe::loadDropGraphicsFilenames(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t filenames = readUnsigned(ini, "ItemDropGraphics", "filenames");
        // Always 35 entries, even when pointers lead nowhere; base items index this by drop
        // graphics id.
        mDropGraphicsFilenames.assign(dropGraphicsCount, {});
        for (size_t i = 0; i < dropGraphicsCount; ++i)
        {
            // Pointer i sits at filenames + 4 * i; recordOffset keeps a huge INI offset from
            // wrapping round.
            file.seek(recordOffset(filenames, i, 4));
            uint32_t pointer = file.read32();
            mDropGraphicsFilenames[i] = file.readCStringFromWin32Binary(pointer, codeOffset);
        }
    }

    void DiabloExe::loadSoundFilenames(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        constexpr uint64_t soundRecordSize = 9;
        uint64_t table = readUnsigned(ini, "Sounds", "filenameTable");
        int32_t tableSize = readSigned(ini, "Sounds", "filenameTableSize", 0);
        mSoundFilenames.clear();
        // With no table, or one outside the image, every sound lookup yields an empty name.
        if (tableSize > 0 && file.holds(table, uint64_t(tableSize), soundRecordSize))
        {
            mSoundFilenames.resize(size_t(tableSize));
            for (size_t i = 0; i < mSoundFilenames.size(); ++i)
            {
                // The name's pointer is at byte 1 of the record.
                file.seek(table + soundRecordSize * i + 1);
                uint32_t pointer = file.read32();
                // Example: a stored name SFX\ITEMS\A.WAV becomes sfx/items/a.wav.
                std::string name = asciiLowerCase(file.readCStringFromWin32Binary(pointer, codeOffset));
                std::replace(name.begin(), name.end(), '\\', '/');
                mSoundFilenames[i] = std::move(name);
            }
        }

        // Each id table has 35 values of 4 bytes and is read whether or not the name table loaded;
        // base items index it by drop graphics id.
        auto readIds = [&](const char* key, std::vector<uint32_t>& ids)
        {
            ids.assign(dropGraphicsCount, 0);
            file.seek(readUnsigned(ini, "Sounds", key));
            for (uint32_t& id : ids)
                id = file.read32();
        };
        readIds("itemGraphicsIdToDropSfxId", mItemDropSoundIds);
        readIds("itemGraphicsIdToInvPlaceSfxId", mItemInvPlaceSoundIds);
    }

    void DiabloExe::loadBaseItems(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t itemOffset = readUnsigned(ini, "BaseItems", "itemOffset");
        uint64_t count = readUnsigned(ini, "BaseItems", "count");

        std::array<uint8_t, itemGraphicsIdCount> dropGraphicsIds;
        // 172 bytes here, then 180 widths and 180 heights in pixels of 4 bytes each, one per
        // cursor frame.
        file.seek(readUnsigned(ini, "ItemDropGraphics", "itemGraphicsIdToDropGraphicsId"));
        for (uint8_t& id : dropGraphicsIds)
            id = file.read8();

        std::array<uint32_t, cursorFrameCount> frameWidths;
        file.seek(readUnsigned(ini, "BaseItems", "objCursFrameToWidth"));
        for (uint32_t& width : frameWidths)
            width = file.read32();
        std::array<uint32_t, cursorFrameCount> frameHeights;
        file.seek(readUnsigned(ini, "BaseItems", "objCursFrameToHeight"));
        for (uint32_t& height : frameHeights)
            height = file.read32();

        // The paths below index tables filled by loadDropGraphicsFilenames and loadSoundFilenames,
        // which must have run first.
        if (!file.holds(itemOffset, count, BaseItem::recordSize))
            return;
        mBaseItems.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i)
        {
            file.seek(itemOffset + BaseItem::recordSize * i);
            BaseItem item(file, codeOffset);
            item.id = int32_t(i);

            // Ids outside the lookup tables leave the drop sprite and sounds empty.
            if (item.invGraphicsId < itemGraphicsIdCount)
            {
                // Example: an item with graphics id 5 whose entry here is 3 gets items/<name
                // 3>.cel and the sound names of drop and place sound ids at index 3.
                uint8_t dropId = dropGraphicsIds[item.invGraphicsId];
                // Entry values of 35 and above name no drop graphics.
                if (dropId < dropGraphicsCount)
                {
                    item.dropItemGraphicsPath = "items/" + mDropGraphicsFilenames[dropId] + ".cel";
                    // soundName takes an int64_t, so a stored id of 0xFFFFFFFF stays positive and,
                    // being past the table, gives an empty name.
                    item.dropItemSoundPath = soundName(mItemDropSoundIds[dropId]);
                    item.invPlaceItemSoundPath = soundName(mItemInvPlaceSoundIds[dropId]);
                }
            }

            // The first item (gold) is one cell whatever its cursor, and so is an
            // item whose cursor frame lies beyond the size tables.
            uint64_t frame = uint64_t(item.invGraphicsId) + firstItemCursorFrame;
            // Example: graphics id 20 uses frame 31.
            if (i == 0 || frame >= cursorFrameCount)
            {
                item.invWidth = 1;
                item.invHeight = 1;
            }
            else
            {
                // Pixels divided by 28 and truncated: a frame 56 wide gives 2 cells, one 50 wide
                // gives 1.
                item.invWidth = static_cast<int32_t>(frameWidths[frame]) / inventoryCellSize;
                item.invHeight = static_cast<int32_t>(frameHeights[frame]) / inventoryCellSize;
            }
            mBaseItems.push_back(std::move(item));
        }
    }

    void DiabloExe::loadUniqueItems(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t offset = readUnsigned(ini, "UniqueItems", "uniqueItemOffset");
        uint64_t count = readUnsigned(ini, "UniqueItems", "count");
        if (!file.holds(offset, count, UniqueItem::recordSize))
            return;
        for (uint64_t i = 0; i < count; ++i)
        {
            file.seek(offset + UniqueItem::recordSize * i);
            // Accepted rows keep their table order; a row is accepted for an item type from 1 to
            // 68 and a name of printable bytes only.
            UniqueItem item(file, codeOffset);
            // The table ends in rows that are not items; they fail these tests.
            if (item.mItemType >= 1 && item.mItemType <= 68 && isPrintable(item.mName))
                mUniqueItems.push_back(std::move(item));
        }
    }

    void DiabloExe::loadAffixes(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t offset = readUnsigned(ini, "Affix", "affixOffset");
        uint64_t count = readUnsigned(ini, "Affix", "count");
        if (!file.holds(offset, count, Affix::recordSize))
            return;
        for (uint64_t i = 0; i < count; ++i)
        {
            file.seek(offset + Affix::recordSize * i);
            Affix affix(file, codeOffset);
            // The empty test is needed because isPrintable accepts an empty name.
            if (!affix.mName.empty() && isPrintable(affix.mName))
                mAffixes.push_back(std::move(affix));
        }
    }

    void DiabloExe::loadMissileGraphicsTable(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t offset = readUnsigned(ini, "Missiles", "missileGraphicsOffset");
        // Count and row size are cast from unsigned INI values; one above the largest int32_t
        // turns negative, and rowsFit then refuses the table.
        auto count = static_cast<int32_t>(readUnsigned(ini, "Missiles", "missileGraphicsTableLen"));
        auto rowSize = static_cast<int32_t>(readUnsigned(ini, "Missiles", "missileGraphicsRowSize"));
        if (!rowsFit(file, offset, count, rowSize, MissileGraphics::rowBytes))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            // Rows lie rowSize apart, so any bytes after the fields read are skipped.
            file.seek(offset + uint64_t(rowSize) * uint64_t(i));
            // The table is keyed by the row's first byte, not by its position; a repeated id
            // replaces the earlier row.
            uint8_t id = file.read8();
            MissileGraphics row;
            row.mNumAnimationFiles = file.read8();
            // Layout after the id: file count, 2 padding bytes, filename pointer, flags, 64
            // skipped bytes, then one byte per animation value, each widened to int32_t.
            file.read16();
            uint32_t filenamePointer = file.read32();
            row.mFlags = file.read32();
            for (int skipped = 0; skipped < 16; ++skipped)
                file.read32();
            for (int32_t& value : row.mAnimationValues)
                value = file.read8();
            row.mFilename = asciiLowerCase(file.readCStringFromWin32Binary(filenamePointer, codeOffset));
            mMissileGraphicsTable[id] = std::move(row);
        }
    }

    void DiabloExe::loadMissileDataTable(ExeReader& file, const Settings::Settings& ini)
    {
        uint64_t offset = readUnsigned(ini, "Missiles", "missileDataOffset");
        auto count = static_cast<int32_t>(readUnsigned(ini, "Missiles", "missileDataTableLen"));
        auto rowSize = static_cast<int32_t>(readUnsigned(ini, "Missiles", "missileDataRowSize"));
        if (!rowsFit(file, offset, count, rowSize, MissileData::rowBytes))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            file.seek(offset + uint64_t(rowSize) * uint64_t(i));
            uint8_t id = file.read8();
            MissileData row;
            // After the id, 1 + 2 + 4 + 4 bytes are passed over before the flag word.
            file.read8();
            file.read16();
            file.read32();
            file.read32();
            // Any non-zero word counts as set.
            row.mFlag = file.read32() != 0;
            row.mUnknown1 = file.read8();
            row.mUnknown2 = file.read8();
            row.mMissileGraphicsId = file.read8();
            file.read8();
            // -1 stands for no sound, as does any index outside the sound names.
            row.mCastSound = soundName(static_cast<int32_t>(file.read32()));
            // The cast makes 0xFFFFFFFF the index -1.
            row.mImpactSound = soundName(static_cast<int32_t>(file.read32()));
            mMissileDataTable[id] = std::move(row);
        }
    }

    void DiabloExe::loadSpellsTable(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset)
    {
        uint64_t offset = readUnsigned(ini, "Spells", "spellsOffset");
        auto count = static_cast<int32_t>(readUnsigned(ini, "Spells", "spellsTableLen"));
        auto rowSize = static_cast<int32_t>(readUnsigned(ini, "Spells", "spellsRowSize"));
        if (!rowsFit(file, offset, count, rowSize, SpellData::rowBytes))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            file.seek(offset + uint64_t(rowSize) * uint64_t(i));
            uint8_t id = file.read8();
            SpellData row;
            row.mManaCost = file.read8();
            uint8_t type = file.read8();
            // Types 0 and 1 are kept; every other byte becomes 2.
            row.mType = type == 0 ? 0 : type == 1 ? 1 : 2;
            file.read8();
            uint32_t namePointer = file.read32();
            uint32_t secondNamePointer = file.read32();
            row.mUnknown0 = file.read32();
            row.mUnknown1 = file.read32();
            row.mUnknownFlag0 = file.read32() != 0;
            row.mUnknownFlag1 = file.read32() != 0;
            row.mUnknown2 = file.read32();
            // The sound byte is read as signed: 0xFF gives -1 and no sound, so only indices 0 to
            // 127 can be named.
            row.mSoundEffect = soundName(static_cast<int8_t>(file.read8()));
            // One byte per missile id, widened to int32_t.
            for (int32_t& missile : row.mMissiles)
                missile = file.read8();
            row.mUnknown3 = file.read8();
            row.mUnknown4 = file.read8();
            file.read16();
            row.mUnknown5 = file.read32();
            row.mUnknown6 = file.read32();
            row.mUnknown7 = file.read32();
            row.mUnknown8 = file.read32();
            // Both names are resolved only after the row's last field is read.
            row.mName = file.readCStringFromWin32Binary(namePointer, codeOffset);
            row.mSecondName = file.readCStringFromWin32Binary(secondNamePointer, codeOffset);
            mSpellsTable[id] = std::move(row);
        }
    }
}
