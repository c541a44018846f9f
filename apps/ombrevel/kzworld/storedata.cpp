/*
 * Keeps and saves the smith's basic stock. Regeneration draws the stock size from the rng, asks
 * the factory for an item for each slot with a fresh store id, drops the slots where no item
 * qualified, and sorts the rest by base id. save and load write and read the list in display order
 * and then the id counter.
 */
#include <apps/ombrevel/kzworld/storedata.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <components/random/rng.h>

#include <algorithm>

namespace KzWorld
{
    void StoreData::regenerateGriswoldBasicItems(int32_t maxQualityLevel, Random::Rng& rng)
    {
        // Example: a draw of 13 gives 13 slots; if no item qualifies for 2 of them, 11 entries
        // remain, holding ids nextStoreId through nextStoreId+10 in slot order before the sort.
        int32_t size = rng.randomInRange(10, static_cast<int32_t>(maxGriswoldBasicItems));
        griswoldBasicItems.resize(static_cast<size_t>(size));

        // Entries are renewed in place, so a factory error leaves the ones before
        // it renewed and the rest as they were.
        std::vector<bool> stocked(griswoldBasicItems.size(), false);
        // A store id is taken only when a slot is stocked, so a skipped slot uses up no id.
        for (size_t i = 0; i < griswoldBasicItems.size(); i++)
        {
            std::optional<ItemId> id =
                itemFactory.randomItemId(ItemFilter::maxQLvl(maxQualityLevel), ItemFilter::sellableGriswoldBasic());
            if (!id)
                continue;
            griswoldBasicItems[i].item = itemFactory.generateBaseItem(*id);
            griswoldBasicItems[i].storeId = nextStoreId++;
            stocked[i] = true;
        }

        // Compaction keeps stocked entries in slot order and drops the rest, including slots that
        // still hold an old or default entry after the resize.
        size_t kept = 0;
        for (size_t i = 0; i < griswoldBasicItems.size(); i++)
        {
            if (stocked[i])
                griswoldBasicItems[kept++] = griswoldBasicItems[i];
        }
        griswoldBasicItems.resize(kept);

        // The standard unstable sort is part of the behaviour: the order of
        // entries with equal base ids must be the same on every peer.
        std::sort(griswoldBasicItems.begin(), griswoldBasicItems.end(),
                  [](const StoreItem& a, const StoreItem& b) { return a.item.mBaseId < b.item.mBaseId; });
    }

    void StoreData::save(KzSaveGame::GameSaver& saver) const
    {
        saver.save(static_cast<uint32_t>(griswoldBasicItems.size()));
        for (const StoreItem& entry : griswoldBasicItems)
        {
            saver.save(entry.storeId);
            entry.item.save(saver);
        }
        saver.save(nextStoreId);
    }

    void StoreData::load(KzSaveGame::GameLoader& loader)
    {
        uint32_t count = loader.load<uint32_t>();
        // The count is checked before anything is allocated, so a forged value can never make room
        // for more than twenty entries.
        if (count > maxGriswoldBasicItems)
            throw Serial::LoadError("store holds more entries than a regeneration makes");

        // Entries go into a separate vector, and the members are assigned only after the last
        // field, the next id, has been read.
        std::vector<StoreItem> items(count);
        for (StoreItem& entry : items)
        {
            entry.storeId = loader.load<uint32_t>();
            entry.item.load(loader);
        }
        uint32_t next = loader.load<uint32_t>();

        griswoldBasicItems = std::move(items);
        nextStoreId = next;
    }
}
