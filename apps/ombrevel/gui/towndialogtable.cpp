/*
 * Holds the eight town dialog rows in one table that is built on first use and never changed
 * afterwards. The row at index i belongs to the TownDialogKind with value i. townDialogRow indexes
 * the table by the enum, and townDialogKindOf turns a matching row index back into a kind, so the
 * rows' order must follow the enum's. Each row gives the NPC id that selects it, a greeting sound,
 * header text keys, its options in display order, and a map from gossip keys to sound paths that
 * the dialog writes into the NPC's entries.
 */
#include <apps/ombrevel/gui/towndialogtable.h>

#include <array>

namespace KzGui
{
    namespace
    {
        using Shape = TownOptionShape;

        // Builds a map from gossip key to path out of short numbers. For example, prefix "witch"
        // with {"general1", 39} maps "general1" to "sfx/towners/witch39.wav". A key listed twice
        // keeps its last number, because each pair assigns through operator[].
        std::map<std::string, std::string> sounds(const std::string& prefix,
                                                  std::initializer_list<std::pair<const char*, int>> numbers)
        {
            std::map<std::string, std::string> result;
            for (const auto& [key, number] : numbers)
                result[key] = "sfx/towners/" + prefix + std::to_string(number) + ".wav";
            return result;
        }

        // These options are shared by several rows. The introduction option carries an empty key
        // because the dialog reads fixed text keys for it; talk and quit read the text keys "talk"
        // and "quit".
        const TownOption intro{Shape::introduction, ""};
        const TownOption talk{Shape::talk, "talk"};
        const TownOption quit{Shape::quit, "quit"};

        // An option that shows the text of key and does nothing when chosen.
        TownOption inert(const char* key)
        {
            return {Shape::inert, key};
        }

        // As a function-local static, the table is built on the first call, which C++ makes
        // thread-safe. It lives until the program ends, so the row references handed out stay
        // valid.
        const std::array<TownDialogRow, 8>& rows()
        {
            // Rows run adria, cain, farnham, gillian, griswold, ogden, pepin, wirt, the order of
            // TownDialogKind; moving a row without its enumerator gives an NPC another NPC's texts
            // and sounds. Only the griswold row has a buyBasic option, and only the adria and
            // griswold rows have a sell option, matching the two dialogs that override those
            // virtuals. The wirt row lists talk before its three-line introduction. No row has a
            // gossip sound under its own NPC's key.
            static const std::array<TownDialogRow, 8> table = {
                TownDialogRow{"NPCwitch",
                              "sfx/towners/Witch38.wav",
                              {"introductionHeader"},
                              {intro, talk, inert("buy"), {Shape::sell, "sell"}, inert("recharge"), quit},
                              sounds("witch", {{"general1", 39},
                                               {"general2", 40},
                                               {"general3", 41},
                                               {"general4", 42},
                                               {"cain", 45},
                                               {"farnham", 46},
                                               {"gillian", 44},
                                               {"griswold", 43},
                                               {"ogden", 50},
                                               {"pepin", 47},
                                               {"priest", 48},
                                               {"wirt", 49}})},
                TownDialogRow{"NPCstorytell",
                              "sfx/towners/storyt25.wav",
                              {"introductionHeader"},
                              {intro, talk, inert("identify"), quit},
                              sounds("storyt", {{"general1", 26},
                                                {"general2", 27},
                                                {"adria", 31},
                                                {"farnham", 30},
                                                {"gillian", 35},
                                                {"griswold", 28},
                                                {"ogden", 29},
                                                {"pepin", 34},
                                                {"priest", 32},
                                                {"wirt", 33}})},
                TownDialogRow{"NPCdrunk",
                              "sfx/towners/Drunk27.wav",
                              {"introductionHeader"},
                              {intro, talk, quit},
                              sounds("drunk", {{"general1", 23},
                                               {"general2", 24},
                                               {"general3", 25},
                                               {"general4", 26},
                                               {"adria", 29},
                                               {"cain", 30},
                                               {"gillian", 28},
                                               {"griswold", 31},
                                               {"ogden", 35},
                                               {"pepin", 32},
                                               {"priest", 33},
                                               {"wirt", 34}})},
                TownDialogRow{"NPCmaid",
                              "sfx/towners/Bmaid31.wav",
                              {"introductionHeader"},
                              {intro, talk, quit},
                              sounds("bmaid", {{"general1", 32},
                                               {"adria", 33},
                                               {"cain", 35},
                                               {"farnham", 36},
                                               {"griswold", 34},
                                               {"ogden", 40},
                                               {"pepin", 37},
                                               {"priest", 38},
                                               {"wirt", 39}})},
                TownDialogRow{"NPCsmith",
                              "sfx/towners/Bsmith44.wav",
                              {"introductionHeader1", "introductionHeader2"},
                              {intro,
                               talk,
                               {Shape::buyBasic, "buyBasic"},
                               inert("buyPremium"),
                               {Shape::sell, "sell"},
                               inert("repair"),
                               quit},
                              sounds("bsmith", {{"general1", 45},
                                                {"general2", 46},
                                                {"general3", 47},
                                                {"general4", 48},
                                                {"adria", 49},
                                                {"cain", 51},
                                                {"farnham", 52},
                                                {"gillian", 50},
                                                {"ogden", 56},
                                                {"pepin", 53},
                                                {"priest", 54},
                                                {"wirt", 55}})},
                TownDialogRow{"NPCtavern",
                              "sfx/towners/tavown36.wav",
                              {"introductionHeader1", "introductionHeader2"},
                              {intro, talk, quit},
                              sounds("tavown", {{"general1", 37},
                                                {"adria", 40},
                                                {"cain", 41},
                                                {"farnham", 39},
                                                {"gillian", 45},
                                                {"griswold", 38},
                                                {"pepin", 44},
                                                {"priest", 42},
                                                {"wirt", 43}})},
                TownDialogRow{"NPChealer",
                              "sfx/towners/Healer37.wav",
                              {"introductionHeader1", "introductionHeader2"},
                              {intro, talk, inert("heal"), inert("buy"), quit},
                              sounds("healer", {{"general1", 38},
                                                {"general2", 39},
                                                {"adria", 43},
                                                {"cain", 41},
                                                {"farnham", 42},
                                                {"gillian", 47},
                                                {"griswold", 40},
                                                {"ogden", 46},
                                                {"priest", 44},
                                                {"wirt", 45}})},
                TownDialogRow{"NPCboy",
                              "sfx/towners/Pegboy32.wav",
                              {"introductionHeader"},
                              {talk, {Shape::threeLineIntroduction, ""}, inert("look"), quit},
                              sounds("pegboy", {{"general1", 33},
                                                {"general2", 34},
                                                {"general3", 35},
                                                {"adria", 42},
                                                {"cain", 38},
                                                {"farnham", 39},
                                                {"gillian", 37},
                                                {"griswold", 36},
                                                {"ogden", 43},
                                                {"pepin", 40},
                                                {"priest", 41}})},
            };
            return table;
        }
    }

    // kind must be one of the eight enumerators, because its value is used directly as the array
    // index.
    const TownDialogRow& townDialogRow(TownDialogKind kind)
    {
        return rows()[static_cast<size_t>(kind)];
    }

    // A linear search over the eight rows that compares npcId exactly, case included; the first
    // match wins.
    bool townDialogKindOf(const std::string& npcId, TownDialogKind& kind)
    {
        const auto& table = rows();
        for (size_t row = 0; row < table.size(); row++)
        {
            if (table[row].npcId == npcId)
            {
                // This holds because row i is kind i; for example, "NPCsmith" sits at index 4 and
                // yields griswold.
                kind = static_cast<TownDialogKind>(row);
                return true;
            }
        }
        // kind is left untouched when no row matches, so callers must check the result before
        // reading it.
        return false;
    }
}
