/*
 * Exercises ItemFactory over the shared fourteen-entry tables and over small tables built for a
 * single case: base item generation, unique item generation, weighted choice of a base id through
 * filters, and the smith's filters. ScriptedRng hands out its scripted values in order and records
 * the bounds of each draw in `draws`, so tests can steer choices and count draws. DummyRng is the
 * fixed choice, which these tests expect to land in the middle of each range. A seeded Mersenne
 * twister with a same-seed twin checks draws against a real sequence, and the table builders are
 * function-local statics built on first use.
 */
#include <apps/ombrevel/kzworld/itemfactory.h>

#include <components/random/rngmersennetwister.h>
#include <tests/apps/ombrevel/doubles/scriptedrng.h>
#include <tests/apps/ombrevel/kzworld_items/itemtables.h>

#include <stdexcept>

namespace
{
    using namespace ItemTest;
    using KzWorld::Item;
    using KzWorld::ItemFactory;
    namespace ItemFilter = KzWorld::ItemFilter;

    // Adds nothing to ItemTablesTest: tests use its `factory` over DummyRng and `make`, which
    // generates a base item with it.
    class ItemGeneration : public ItemTablesTest
    {
    };

    // The fixed choice lands in the middle: (1 + 5) / 2 = 3 for the buckler and (40 + 50) / 2 = 45
    // for the plate; the sword's record sets no armour bounds and gets 0.
    TEST_F(ItemGeneration, armourClassIsTheMiddleOverTheFixedChoice)
    {
        // Bounds 1 and 5, 40 and 50.
        EXPECT_EQ(make(buckler).mArmorClass, 3);
        EXPECT_EQ(make(plate).mArmorClass, 45);
        EXPECT_EQ(make(sword).mArmorClass, 0);
    }

    TEST_F(ItemGeneration, armourClassCostsOneDrawOnlyWhenItsBoundsDiffer)
    {
        // The scripted 4 answers the single draw over the buckler's bounds 1 to 5; the sword then
        // records no draw, so equal bounds are taken without asking the generator.
        TestDoubles::ScriptedRng rng({4});
        ItemFactory seeded(tables(), rng);
        EXPECT_EQ(seeded.generateBaseItem(buckler).mArmorClass, 4);
        EXPECT_EQ(rng.draws, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}}));

        seeded.generateBaseItem(sword);
        EXPECT_EQ(rng.draws.size(), 1u);
    }

    TEST_F(ItemGeneration, armourClassOverASeededGeneratorStaysInItsBounds)
    {
        Random::RngMersenneTwister rng(77);
        // The twin with the same seed replays exactly the draws expected: one randomInRange(40,
        // 50) per plate.
        Random::RngMersenneTwister twin(77);
        ItemFactory seeded(tables(), rng);
        for (int i = 0; i < 50; i++)
        {
            int32_t armourClass = seeded.generateBaseItem(plate).mArmorClass;
            EXPECT_EQ(armourClass, twin.randomInRange(40, 50));
        }
        // Both generators end in the same state only if each generation made that one draw and no
        // other.
        EXPECT_EQ(rng.randomInRange(0, 1000000), twin.randomInRange(0, 1000000));
    }

    TEST_F(ItemGeneration, aNewItemIsRealWholeAndInNoGrid)
    {
        // A fresh item lies in no grid (corner -1, -1), holds one unit, starts at the record's
        // full durability of 20 and has no unique id yet.
        Item item = make(sword);
        EXPECT_TRUE(item.mIsReal);
        EXPECT_FALSE(item.mEmpty);
        EXPECT_EQ(item.mCount, 1);
        EXPECT_EQ(item.mBaseId, sword);
        EXPECT_EQ(item.mMaxDurability, 20);
        EXPECT_EQ(item.mCurrentDurability, 20);
        EXPECT_EQ(item.mCharges, 0);
        EXPECT_EQ(item.mMaxCharges, 0);
        EXPECT_EQ(item.mUniqueId, 0u);
        EXPECT_EQ(item.mCornerX, -1);
        EXPECT_EQ(item.mCornerY, -1);
        EXPECT_EQ(item.mInvX, 0);
        EXPECT_EQ(item.mInvY, 0);
    }

    TEST_F(ItemGeneration, idsOutsideTheListAreOutOfRange)
    {
        // Both 14, one past the last id, and -1 fail; generation and lookup check the id alike.
        EXPECT_THROW(factory.generateBaseItem(itemCount), std::out_of_range);
        EXPECT_THROW(factory.generateBaseItem(ItemId(-1)), std::out_of_range);
        EXPECT_THROW(factory.getInfo(itemCount), std::out_of_range);
        EXPECT_EQ(factory.getInfo(bow).name, "Long Bow");
        try
        {
            factory.getInfo(ItemId(20));
        }
        catch (const std::out_of_range& error)
        {
            // The message names the bad id and the list size, here 20 and 14.
            EXPECT_EQ(std::string(error.what()), "base item id 20 is outside the base item list of 14");
        }
    }

    // Unique items name a code; the factory makes the last base item carrying it.

    const DiabloExe::DiabloExe& uniqueTables()
    {
        // Four base items, all with armour bounds 1 to 3, carry codes 0, 7, 9 and 7, so ids 1 and
        // 3 share code 7. Unique 0 names code 7; unique 1 names code 30, which no base item
        // carries.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = []
        {
            Fixtures::ItemTableBuilder builder;
            for (uint8_t code : {0, 7, 9, 7})
            {
                auto record = Fixtures::baseItem("Base", 1, 1, 1);
                record.uniqCode = code;
                record.minArmourClass = 1;
                record.maxArmourClass = 3;
                builder.add(record);
            }
            DiabloExe::UniqueItem sharedCode;
            sharedCode.mName = "Shared";
            sharedCode.mItemType = 7;
            DiabloExe::UniqueItem unknownCode;
            unknownCode.mName = "Nobody";
            unknownCode.mItemType = 30;
            builder.exe.uniqueItems = {sharedCode, unknownCode};
            return builder.load();
        }();
        return *exe;
    }

    TEST(UniqueItemGeneration, makesTheLaterBaseItemOfASharedCode)
    {
        TestDoubles::FakeEngine engine;
        engine.tables = &uniqueTables();
        // The scripted 2 is the armour class drawn from 1 to 3 for base id 3, the later carrier of
        // code 7; one recorded draw in all means finding the base item draws nothing.
        TestDoubles::ScriptedRng rng({2});
        ItemFactory uniques(uniqueTables(), rng);

        Item item = uniques.generateUniqueItem(KzWorld::UniqueItemId(0));
        EXPECT_EQ(item.mBaseId, ItemId(3));
        EXPECT_EQ(item.mArmorClass, 2);
        EXPECT_EQ(rng.draws.size(), 1u);
    }

    TEST(UniqueItemGeneration, anUnknownCodeGivesAnEmptyItemWithoutADraw)
    {
        TestDoubles::ScriptedRng rng;
        ItemFactory uniques(uniqueTables(), rng);

        // An unknown code yields an empty, unreal item with the gold id, no grid corner and no
        // draw; id 2 is one past the two uniques and throws.
        Item item = uniques.generateUniqueItem(KzWorld::UniqueItemId(1));
        EXPECT_TRUE(item.isEmpty());
        EXPECT_FALSE(item.mIsReal);
        EXPECT_EQ(item.mBaseId, ItemId::gold);
        EXPECT_EQ(item.mCornerX, -1);
        EXPECT_TRUE(rng.draws.empty());
        EXPECT_THROW(uniques.generateUniqueItem(KzWorld::UniqueItemId(2)), std::out_of_range);
    }

    // Weighted picks over the 157 ids.

    /// 157 base items: id i has type i % 14 and quality level i % 20; only the
    /// ids in `weights` have a drop rate.
    std::unique_ptr<DiabloExe::DiabloExe> pickTables(const std::map<int32_t, uint32_t>& weights, int32_t count = 157)
    {
        // Built anew per call, so each test owns its tables; ids absent from `weights` get drop
        // rate 0 and so never enter a pool.
        Fixtures::ItemTableBuilder builder;
        for (int32_t i = 0; i < count; i++)
        {
            auto record = Fixtures::baseItem("Item", uint8_t(i % 14), 1, 1);
            record.qualityLevel = uint32_t(i % 20);
            auto weight = weights.find(i);
            record.dropRate = weight == weights.end() ? 0 : weight->second;
            builder.add(record);
        }
        return builder.load();
    }

    TEST(RandomItemId, drawsByDropRateAmongTheAcceptedIds)
    {
        auto exe = pickTables({{1, 1}, {2, 3}, {5, 4}});
        auto onlyOneAndTwo = [](const DiabloExe::BaseItem& item) { return item.type == 1 || item.type == 2; };

        // The filter admits types 1 and 2, so id 5 is left out and the pool weighs 1 + 3 = 4,
        // drawn from 0 to 3: draw 0 falls in id 1's one unit, draws 1 to 3 in id 2's three.
        for (auto [draw, expected] : {std::pair{0, 1}, {1, 2}, {2, 2}, {3, 2}})
        {
            TestDoubles::ScriptedRng rng({draw});
            ItemFactory picker(*exe, rng);
            EXPECT_EQ(picker.randomItemId(onlyOneAndTwo), ItemId(expected)) << draw;
            EXPECT_EQ(rng.draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
        }

        // DummyRng's middle of 0 to 3 is 1, which picks id 2.
        ItemFactory fixed(*exe, Random::DummyRng::instance);
        EXPECT_EQ(fixed.randomItemId(onlyOneAndTwo), ItemId(2));
    }

    TEST(RandomItemId, asksTheFiltersInOrderAndStopsAtTheFirstRefusal)
    {
        // Only id 2 passes `first`, so the pool holds one entry and the answer needs no draw.
        auto exe = pickTables({{1, 1}, {2, 1}});
        std::vector<std::pair<int, uint8_t>> asked;
        auto first = [&](const DiabloExe::BaseItem& item)
        {
            asked.emplace_back(1, item.type);
            return item.type == 2;
        };
        auto second = [&](const DiabloExe::BaseItem& item)
        {
            asked.emplace_back(2, item.type);
            return true;
        };
        TestDoubles::ScriptedRng rng;
        ItemFactory picker(*exe, rng);
        // One entry in the pool: nothing to draw.
        EXPECT_EQ(picker.randomItemId(first, second), ItemId(2));
        EXPECT_TRUE(rng.draws.empty());

        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front().first, 1);
        // Each call of `second` must directly follow a call of `first` that accepted type 2, so
        // `second` only sees what `first` let through.
        for (size_t i = 1; i < asked.size(); i++)
        {
            if (asked[i].first == 2)
            {
                EXPECT_EQ(asked[i - 1], std::make_pair(1, uint8_t(2)));
            }
        }
        EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(2, uint8_t(2))), asked.end());
    }

    TEST(RandomItemId, anEmptyPoolMakesNoDrawAndGivesNoId)
    {
        auto exe = pickTables({{1, 1}});
        TestDoubles::ScriptedRng rng;
        ItemFactory picker(*exe, rng);
        // maxQLvl(0) admits only ids 0, 20, 40 and so on, none weighted, so the pool is empty: no
        // id and no draw.
        EXPECT_EQ(picker.randomItemId(ItemFilter::sellableGriswoldBasic(), ItemFilter::maxQLvl(0)), std::nullopt);
        EXPECT_TRUE(rng.draws.empty());
    }

    TEST(RandomItemId, aListShorterThanTheDrawnIdsIsOutOfRange)
    {
        // One record short of the 157 ids the picker walks, so reading the missing one throws.
        auto exe = pickTables({{1, 1}}, 156);
        ItemFactory picker(*exe, Random::DummyRng::instance);
        EXPECT_THROW(picker.randomItemId(ItemFilter::maxQLvl(10)), std::out_of_range);
    }

    TEST(RandomItemId, weightsBeyondTheGeneratorsRangeGiveNoId)
    {
        // 0x7FFFFFFF + 5 exceeds what an int32_t bound can hold, so the picker gives no id rather
        // than drawing.
        auto exe = pickTables({{1, 0x7FFFFFFF}, {2, 5}});
        TestDoubles::ScriptedRng rng;
        ItemFactory picker(*exe, rng);
        EXPECT_EQ(picker.randomItemId(ItemFilter::maxQLvl(20)), std::nullopt);
        EXPECT_TRUE(rng.draws.empty());
    }

    TEST(ItemFilters, qualityAndTheSmithsTypes)
    {
        DiabloExe::BaseItem record;
        record.qualityLevel = 10;
        EXPECT_TRUE(ItemFilter::maxQLvl(10)(record));
        record.qualityLevel = 11;
        EXPECT_FALSE(ItemFilter::maxQLvl(10)(record));
        // Compared as a signed number.
        record.qualityLevel = 0xFFFFFFFF;
        // Read as -1, the all-ones quality passes even a limit of 0.
        EXPECT_TRUE(ItemFilter::maxQLvl(0)(record));

        auto sellable = ItemFilter::sellableGriswoldBasic();
        for (int type = 0; type <= 20; type++)
        {
            record.type = uint8_t(type);
            // The smith sells types 1 to 9 and those above 13; 0 and 10 to 13 are refused.
            bool expected = (type >= 1 && type <= 9) || type > 13;
            EXPECT_EQ(sellable(record), expected) << type;
        }
    }
}
