#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace DiabloExe
{
    class ExeReader;

    /// One speech of a town NPC: the words shown and the sound played with
    /// them (the loader leaves the sound empty; the dialogs fill it in).
    struct TalkData
    {
        std::string text;
        std::string talkAudio;
    };

    /// A quest speech of a town NPC. No loader fills it; it exists so that the
    /// NPC record and the actors copied from it carry the quest map's type.
    struct QuestTalkData
    {
        std::string questName;
        std::string questTitle;
        std::vector<TalkData> speeches;
        std::string questStart;
        std::string questProgress;
        std::string questEnd;
        std::string questReward;
    };

    /// One town NPC: its texts and town position read at file offsets that the
    /// per-version INI file names (not through stored pointers). A plain value,
    /// read-only once the tables are built; any thread may read it.
    class Npc
    {
    public:
        /// Reads the name and sprite path as texts at their offsets (0 gives the
        /// empty text) and x and y as one byte each at theirs; rotation is kept
        /// as given.
        Npc(ExeReader& file, std::string id, uint64_t nameOffset, uint64_t celOffset, uint64_t xOffset,
            uint64_t yOffset, uint64_t rotation);

        /// Four lines without trailing commas: name, celPath, x, y.
        std::string dump() const;

        /// The INI section name without its leading "NPC".
        std::string id;
        std::string name;
        std::string celPath;
        /// Town tile.
        uint8_t x = 0;
        uint8_t y = 0;
        /// The facing, the INI number unchanged (the world takes its low byte).
        uint64_t rotation = 0;
        /// Index into the town NPC animations; only ever set to an index that
        /// the loaded animations hold.
        std::optional<int32_t> animationSequenceId;
        std::unordered_map<std::string, std::string> talkData;
        std::unordered_map<std::string, TalkData> gossipData;
        std::unordered_map<std::string, QuestTalkData> questTalkData;
        TalkData beforeDungeonTalkData;
    };
}
