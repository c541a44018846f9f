/*
 * Checks SpellData's icon lookup and spellbook order. getFrameIndex gives a frame index for spell
 * ids inside the icon table and no value outside it. spellbookLUT lists spells with no repeats,
 * and each of them has an icon entry.
 */
#include <apps/ombrevel/kzworld/spelldata.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
    using KzWorld::SpellData;
    using KzWorld::SpellId;

    TEST(SpellDataTest, IconEntriesFollowTheTableAtItsEndsAndInside)
    {
        // Each pair is a spell id and its expected frame index, at both ends of the table (0 and
        // 36) and inside it. The entry is not the id itself: 10 gives 28.
        const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {10, 28}, {11, 13}, {26, 26}, {36, 30}};
        for (auto [id, entry] : cases)
            EXPECT_EQ(SpellData::getFrameIndex(SpellId(id)), entry) << "spell " << id;
    }

    TEST(SpellDataTest, IdsPastEitherEndOfTheIconTableHaveNoEntry)
    {
        // Ids just outside the table on each side, and ids far past it.
        for (int32_t id : {-1, 37, 255, 1 << 30})
            EXPECT_FALSE(SpellData::getFrameIndex(SpellId(id)).has_value()) << "spell " << id;
    }

    TEST(SpellDataTest, SpellBookPagesListEachSpellOnceWithTheClassSkillFirst)
    {
        EXPECT_EQ(SpellData::spellbookLUT[0], SpellId(0));
        EXPECT_EQ(SpellData::spellbookLUT[7], SpellId(32));
        EXPECT_EQ(SpellData::spellbookLUT[15], SpellId(11));
        EXPECT_EQ(SpellData::spellbookLUT[27], SpellId(25));

        // A set drops repeats, so equal sizes mean no spell appears twice.
        std::set<SpellId> seen(SpellData::spellbookLUT.begin(), SpellData::spellbookLUT.end());
        EXPECT_EQ(seen.size(), SpellData::spellbookLUT.size());
        for (SpellId spell : SpellData::spellbookLUT)
            EXPECT_TRUE(SpellData::getFrameIndex(spell).has_value()) << "spell " << static_cast<int32_t>(spell);
    }
}
