/*
 * Tests StoreData's restocking of the smith's basic items, drawn through an ItemFactory over a
 * 157-entry table whose every field follows from the id. Over the fixed choice the stock is 15
 * equal items; over seeded generators each entry passes the smith's filters and the stock comes
 * sorted by base id; a scripted sequence fixes the exact draws and order. Store ids come from
 * `nextStoreId`, which each restock advances by the stock size. Save and load keep the entries as
 * they stand without drawing, and a failed load leaves the stock as it was.
 */
#include <apps/ombrevel/kzworld/storedata.h>

#include <components/random/rngmersennetwister.h>
#include <tests/apps/ombrevel/doubles/scriptedrng.h>
#include <tests/apps/ombrevel/kzworld_items/itemtables.h>

#include <algorithm>

namespace
{
    using namespace ItemTest;
    using KzWorld::ItemFactory;
    using KzWorld::StoreData;

    /// 157 base items with invented weights and quality levels over all types;
    /// base items 20 and 21 have equal armour bounds.
    const DiabloExe::DiabloExe& stockTables()
    {
        // Id i has type i % 16, quality i % 25, weight i % 4 and armour bounds i % 3 to i % 3 + i
        // % 5, so bounds are equal exactly when i % 5 is 0, and every fourth id has no weight.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = []
        {
            Fixtures::ItemTableBuilder builder;
            for (int32_t i = 0; i < 157; i++)
            {
                auto record = Fixtures::baseItem("Item " + std::to_string(i), uint8_t(i % 16), 1, 1);
                record.qualityLevel = uint32_t(i % 25);
                record.dropRate = uint32_t(i % 4);
                record.minArmourClass = uint32_t(i % 3);
                record.maxArmourClass = uint32_t(i % 3 + i % 5);
                builder.add(record);
            }
            return builder.load();
        }();
        return *exe;
    }

    class Store : public testing::Test
    {
    protected:
        Store() { engine.tables = &stockTables(); }

        TestDoubles::FakeEngine engine;
    };

    TEST_F(Store, overTheFixedChoiceTheStockIs15AlikeItems)
    {
        ItemFactory factory(stockTables(), Random::DummyRng::instance);
        StoreData store(factory);
        store.nextStoreId = 40;
        // The first draw sets the stock size, 15 as the middle of 10 to 20, and each pick gets the
        // same middle, so all 15 are one base item; store ids run 40 to 54 from the preset 40.
        store.regenerateGriswoldBasicItems(10, Random::DummyRng::instance);

        ASSERT_EQ(store.griswoldBasicItems.size(), 15u);
        for (size_t i = 0; i < 15; i++)
        {
            EXPECT_EQ(store.griswoldBasicItems[i].item.mBaseId, store.griswoldBasicItems[0].item.mBaseId);
            EXPECT_EQ(store.griswoldBasicItems[i].item.mArmorClass, store.griswoldBasicItems[0].item.mArmorClass);
            EXPECT_EQ(store.griswoldBasicItems[i].storeId, 40 + i);
        }
        EXPECT_EQ(store.nextStoreId, 55u);
    }

    TEST_F(Store, aSeededStockFollowsTheFiltersAndIsSortedByBaseId)
    {
        for (uint32_t seed : {1u, 2u, 3u, 99u, 1234u})
        {
            Random::RngMersenneTwister rng(seed);
            ItemFactory factory(stockTables(), rng);
            StoreData store(factory);
            store.regenerateGriswoldBasicItems(10, rng);

            size_t size = store.griswoldBasicItems.size();
            EXPECT_GE(size, 10u);
            EXPECT_LE(size, 20u);
            for (const KzWorld::StoreItem& entry : store.griswoldBasicItems)
            {
                const DiabloExe::BaseItem& record = factory.getInfo(entry.item.mBaseId);
                // Every entry passed the filters: a sellable type, quality at most 10, and a
                // nonzero weight, since weightless ids are never picked.
                EXPECT_TRUE(record.type >= 1 && record.type != 10 && record.type != 11 && record.type != 12 &&
                            record.type != 13)
                    << int(record.type);
                EXPECT_LE(record.qualityLevel, 10u);
                EXPECT_GT(record.dropRate, 0u);
                // A fresh store numbers from 0, so every store id is below the size.
                EXPECT_LT(entry.storeId, size);
            }
            EXPECT_TRUE(std::is_sorted(store.griswoldBasicItems.begin(), store.griswoldBasicItems.end(),
                                       [](const auto& a, const auto& b) { return a.item.mBaseId < b.item.mBaseId; }));
        }
    }

    TEST_F(Store, aSecondStockContinuesTheIds)
    {
        Random::RngMersenneTwister rng(5);
        ItemFactory factory(stockTables(), rng);
        StoreData store(factory);
        store.regenerateGriswoldBasicItems(10, rng);
        uint32_t afterFirst = store.nextStoreId;
        EXPECT_EQ(afterFirst, store.griswoldBasicItems.size());

        // The second stock replaces the first and numbers on from where the first left off.
        store.regenerateGriswoldBasicItems(10, rng);
        for (const KzWorld::StoreItem& entry : store.griswoldBasicItems)
            EXPECT_GE(entry.storeId, afterFirst);
        EXPECT_EQ(store.nextStoreId, afterFirst + store.griswoldBasicItems.size());
    }

    /// The draw that picks base id `id` over stockTables() with the smith's
    /// filters at quality 10: the ids' weights summed before it.
    int32_t drawFor(int32_t id)
    {
        // Sums the weights of the ids before `id` that pass the type filter and quality 10,
        // walking them in picker order; that sum is the lowest draw landing on `id`. For id 2: id
        // 0 is type 0 and refused, id 1 adds weight 1, so the draw is 1.
        int32_t position = 0;
        for (int32_t i = 0; i < id; i++)
        {
            int32_t type = i % 16;
            bool accepted = (type >= 1 && type <= 9) || type > 13;
            accepted = accepted && i % 25 <= 10;
            if (accepted)
                position += i % 4;
        }
        return position;
    }

    TEST_F(Store, drawsInTheirOrderAndKeepsDrawOrderAmongEqualIdsUpTo16Entries)
    {
        // The ids of a 12-entry stock; 7 comes 3rd and 9th. Ids whose armour
        // bounds differ cost one more draw each.
        const std::vector<int32_t> ids = {30, 31, 7, 5, 6, 3, 2, 33, 7, 1, 9, 34};
        // 12 is the stock size; then for each id its pick draw, plus its lower armour bound when
        // the bounds differ.
        std::deque<int32_t> draws = {12};
        for (int32_t id : ids)
        {
            draws.push_back(drawFor(id));
            const DiabloExe::BaseItem& record = stockTables().getBaseItems()[size_t(id)];
            if (record.minArmourClass != record.maxArmourClass)
                draws.push_back(int32_t(record.minArmourClass));
        }
        TestDoubles::ScriptedRng rng(draws);
        ItemFactory factory(stockTables(), rng);
        StoreData store(factory);
        store.regenerateGriswoldBasicItems(10, rng);

        // Every scripted value was consumed, so the stock made exactly the draws laid out above.
        EXPECT_TRUE(rng.values.empty());
        ASSERT_EQ(store.griswoldBasicItems.size(), 12u);
        std::vector<std::pair<int32_t, uint32_t>> stock;
        for (const KzWorld::StoreItem& entry : store.griswoldBasicItems)
            stock.emplace_back(int32_t(entry.item.mBaseId), entry.storeId);
        // Sorted by base id, each entry keeps its store id from draw order, 0 to 11, and the two
        // 7s keep draw order, 2 before 8.
        EXPECT_EQ(
            stock,
            (std::vector<std::pair<int32_t, uint32_t>>{
                {1, 9}, {2, 6}, {3, 5}, {5, 3}, {6, 4}, {7, 2}, {7, 8}, {9, 10}, {30, 0}, {31, 1}, {33, 7}, {34, 11}}));
    }

    TEST_F(Store, withNothingToSellTheStockIsEmpty)
    {
        ItemFactory factory(stockTables(), Random::DummyRng::instance);
        StoreData store(factory);
        // With quality limit -1 no record qualifies, since qualities compare as signed and none is
        // negative, so the stock is empty and no store id is used.
        store.regenerateGriswoldBasicItems(-1, Random::DummyRng::instance);
        EXPECT_TRUE(store.griswoldBasicItems.empty());
        EXPECT_EQ(store.nextStoreId, 0u);
    }

    TEST_F(Store, savingAndLoadingKeepsTheOrderAndIdsWithoutDrawing)
    {
        Random::RngMersenneTwister rng(11);
        ItemFactory factory(stockTables(), rng);
        StoreData store(factory);
        store.regenerateGriswoldBasicItems(10, rng);
        // Dropping one entry and swapping two leaves the stock unsorted with a gap in its ids,
        // which the load must reproduce as is.
        store.griswoldBasicItems.erase(store.griswoldBasicItems.begin() + 2);
        std::swap(store.griswoldBasicItems[0], store.griswoldBasicItems[1]);
        std::string saved = saveText([&](auto& saver) { store.save(saver); });

        // With nothing scripted, this generator records any draw the load might make; none is
        // expected.
        TestDoubles::ScriptedRng noDraws;
        ItemFactory otherFactory(stockTables(), noDraws);
        StoreData loaded(otherFactory);
        loadText(saved, [&](auto& loader) { loaded.load(loader); });

        EXPECT_EQ(saveText([&](auto& saver) { loaded.save(saver); }), saved);
        EXPECT_EQ(loaded.nextStoreId, store.nextStoreId);
        ASSERT_EQ(loaded.griswoldBasicItems.size(), store.griswoldBasicItems.size());
        EXPECT_EQ(loaded.griswoldBasicItems[0].storeId, store.griswoldBasicItems[0].storeId);
        EXPECT_TRUE(noDraws.draws.empty());
    }

    TEST_F(Store, aCountAboveAnyStockIsAFailedLoad)
    {
        ItemFactory factory(stockTables(), Random::DummyRng::instance);
        StoreData store(factory);
        store.regenerateGriswoldBasicItems(10, Random::DummyRng::instance);
        // The first text announces 21 entries, above the largest stock of 20; the second announces
        // 2 and ends after one more value.
        EXPECT_THROW(loadText("U32 3\nU32 21\n", [&](auto& loader) { store.load(loader); }), Serial::LoadError);
        EXPECT_THROW(loadText("U32 3\nU32 2\nU32 0\n", [&](auto& loader) { store.load(loader); }), Serial::LoadError);
        EXPECT_EQ(store.griswoldBasicItems.size(), 15u) << "a failed load leaves the stock as it was";
    }
}
