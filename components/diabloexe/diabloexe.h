#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <components/diabloexe/affix.h>
#include <components/diabloexe/baseitem.h>
#include <components/diabloexe/characterstats.h>
#include <components/diabloexe/fontdata.h>
#include <components/diabloexe/missiles.h>
#include <components/diabloexe/monster.h>
#include <components/diabloexe/npc.h>
#include <components/diabloexe/spelldata.h>
#include <components/diabloexe/uniqueitem.h>

namespace Settings
{
    class Settings;
}

namespace DiabloExe
{
    class ExeReader;

    /// The game's tables read from the user's Diablo.exe, found by its MD5 through
    /// exeversions/versions.ini and that version's INI file. Owns every table and
    /// the version settings. Built once on the game thread and never changed, so
    /// any thread may read it afterwards; the references it hands out live with it.
    class DiabloExe
    {
    public:
        /// Detects the version and loads every table. Never throws for missing
        /// or bad data: what could not be loaded is reported on one line and
        /// leaves the object not loaded (ask isLoaded) but safe to query.
        explicit DiabloExe(const std::string& exePath);
        /// Loads the tables of an image that has already been identified, under
        /// its per-version INI file already loaded: the second half of the path
        /// constructor, for callers that hold the image in memory. Keeps neither
        /// argument.
        DiabloExe(std::span<const uint8_t> image, const Settings::Settings& versionIni);
        ~DiabloExe();

        DiabloExe(const DiabloExe&) = delete;
        DiabloExe& operator=(const DiabloExe&) = delete;

        /// The monsters, NPCs, base items and affixes are all non-empty.
        bool isLoaded() const;

        /// The file's MD5 as 32 lower-case hexadecimal digits, hashed piece by
        /// piece; empty when it cannot be opened (the file layer says why).
        static std::string getMD5(const std::string& path);
        /// (version name, path of its INI file), both empty when the file cannot
        /// be read or its digest is not in the version list. Prints the
        /// "detected" line or "Unrecognised version of Diablo.exe".
        static std::pair<std::string, std::string> getVersion(const std::string& exePath);
        /// The four bytes in reverse order.
        static uint32_t swapEndian(uint32_t value);

        /// A monster name, or a name with "_" and a number for the second and
        /// later records of that name. Throws std::out_of_range for other keys.
        const Monster& getMonster(const std::string& name) const;
        /// The monsters whose level range holds the level, in key order, without
        /// the four kinds that never populate a level.
        std::vector<const Monster*> getMonstersInLevel(uint64_t levelIndex) const;
        /// Null when no NPC has the id.
        const Npc* getNpc(const std::string& id) const;
        /// All NPCs, in id order (compared as texts).
        std::vector<const Npc*> getNpcs() const;
        /// Idle frame sequences of the town NPCs; frame numbers from 0.
        const std::vector<std::vector<int32_t>>& getTownerAnimation() const { return mTownerAnimation; }
        /// "Warrior", "Rogue" or "Sorceror", compared exactly; std::out_of_range otherwise.
        CharacterStats getCharacterStat(std::string className) const;
        /// "smaltext" or "bigtgold"; std::out_of_range otherwise.
        const FontData& getFontData(const char* name) const;
        const std::vector<BaseItem>& getBaseItems() const { return mBaseItems; }
        const std::vector<UniqueItem>& getUniqueItems() const { return mUniqueItems; }
        const std::vector<Affix>& getAffixes() const { return mAffixes; }
        const std::map<uint8_t, MissileGraphics>& getMissileGraphicsTable() const { return mMissileGraphicsTable; }
        const std::map<uint8_t, MissileData>& getMissileDataTable() const { return mMissileDataTable; }
        const std::map<uint8_t, SpellData>& getSpellsTable() const { return mSpellsTable; }

        /// A readable text of the monster, NPC, character and item tables.
        /// Throws std::out_of_range when the character table lacks a class
        /// (only when no tables were read at all).
        std::string dump() const;

    private:
        void loadTables(std::span<const uint8_t> image, const Settings::Settings& ini);
        void clearTables();

        void loadFontData(ExeReader& file, const Settings::Settings& ini);
        void loadMonsters(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadTownerAnimation(ExeReader& file, const Settings::Settings& ini);
        void loadNpcs(ExeReader& file, const Settings::Settings& ini);
        void loadCharacterStats(ExeReader& file, const Settings::Settings& ini);
        void loadDropGraphicsFilenames(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadSoundFilenames(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadBaseItems(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadUniqueItems(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadAffixes(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadMissileGraphicsTable(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);
        void loadMissileDataTable(ExeReader& file, const Settings::Settings& ini);
        void loadSpellsTable(ExeReader& file, const Settings::Settings& ini, uint64_t codeOffset);

        /// The sound file name of an index; empty for an index outside the list.
        std::string soundName(int64_t index) const;

        std::unique_ptr<Settings::Settings> mSettings;
        std::string mVersion;
        std::string mIniPath;
        std::map<std::string, Monster> mMonsters;
        std::map<std::string, Npc> mNpcs;
        std::map<std::string, CharacterStats> mCharacters;
        std::vector<BaseItem> mBaseItems;
        std::vector<UniqueItem> mUniqueItems;
        std::vector<Affix> mAffixes;
        std::vector<std::vector<int32_t>> mTownerAnimation;
        /// 35 entries, indexed by drop graphics id.
        std::vector<std::string> mDropGraphicsFilenames;
        std::vector<std::string> mSoundFilenames;
        /// 35 entries each, indexed by drop graphics id.
        std::vector<uint32_t> mItemDropSoundIds;
        std::vector<uint32_t> mItemInvPlaceSoundIds;
        std::unordered_map<std::string, FontData> mFonts;
        std::map<uint8_t, MissileGraphics> mMissileGraphicsTable;
        std::map<uint8_t, MissileData> mMissileDataTable;
        std::map<uint8_t, SpellData> mSpellsTable;
    };
}
