/*
 * Tests the spell table lookup behind the book and menu. Only spells 1, 6 and 11 may be chosen,
 * and known ids yield their icon frame and name. Any other id, including ids whose low byte
 * matches a table row, yields the missing icon, the name "?" and one line on standard error.
 */
#include <apps/ombrevel/gui/panelspells.h>

#include <components/diabloexe/spelldata.h>

#include <gtest/gtest.h>

namespace
{
    using KzWorld::SpellId;

    // Builds a table holding only names, because lookupSpell is checked here only for name, icon
    // frame and enabled state.
    std::map<uint8_t, DiabloExe::SpellData> tableOf(std::initializer_list<std::pair<uint8_t, const char*>> rows)
    {
        std::map<uint8_t, DiabloExe::SpellData> table;
        for (auto [id, name] : rows)
            table[id].mName = name;
        return table;
    }

    TEST(PanelSpellsTest, OnlySpellsOneSixAndElevenCanBeChosen)
    {
        // The range covers negative ids and ids past the table so nothing outside 1, 6 and 11 is
        // enabled.
        for (int32_t id = -2; id < 40; id++)
            EXPECT_EQ(KzGui::isSpellEnabled(SpellId(id)), id == 1 || id == 6 || id == 11) << "spell " << id;
    }

    TEST(PanelSpellsTest, KnownSpellsShowTheirIconAndName)
    {
        const auto table = tableOf({{1, "Firebolt"}, {26, "Item Repair"}, {36, "Last"}});
        const struct
        {
            int32_t id;
            int32_t frame;
            const char* name;
            bool enabled;
        } cases[] = {{1, 0, "Firebolt", true}, {26, 25, "Item Repair", false}, {36, 29, "Last", false}};
        for (const auto& c : cases)
        {
            KzGui::SpellEntry entry = KzGui::lookupSpell(table, SpellId(c.id));
            EXPECT_TRUE(entry.known) << c.id;
            EXPECT_EQ(entry.iconFrame, c.frame) << c.id;
            EXPECT_EQ(entry.name, c.name) << c.id;
            EXPECT_EQ(entry.enabled, c.enabled) << c.id;
        }
    }

    TEST(PanelSpellsTest, UnknownSpellsAreDrawnAsMissingAndNamedOnceOnStandardError)
    {
        // 257 and 37 + 256 share their low byte with table rows: the icon table
        // must not be read past its end through them.
        const auto table = tableOf({{1, "Firebolt"}, {37, "Past the icons"}});
        // Covers an id absent from the table, a row past the icon table, ids aliasing rows through
        // their low byte, a negative id and a large one.
        for (int32_t id : {6, 37, 257, -1, 1 << 20})
        {
            testing::internal::CaptureStderr();
            KzGui::SpellEntry entry = KzGui::lookupSpell(table, SpellId(id));
            // The second lookup of the same id must add nothing, so each unknown id is reported
            // once.
            KzGui::lookupSpell(table, SpellId(id));
            const std::string said = testing::internal::GetCapturedStderr();

            EXPECT_FALSE(entry.known) << id;
            EXPECT_FALSE(entry.enabled) << id;
            EXPECT_EQ(entry.iconFrame, KzGui::missingSpellIconFrame) << id;
            EXPECT_EQ(entry.name, "?") << id;
            EXPECT_EQ(said, "Spell " + std::to_string(id) + " is not in the spell table; drawn as unknown\n");
        }
    }
}
