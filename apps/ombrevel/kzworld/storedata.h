#pragma once

#include <cstdint>
#include <vector>

#include <apps/ombrevel/kzworld/item.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace Random
{
    class Rng;
}

namespace KzWorld
{
    class ItemFactory;

    /// One entry of a merchant's stock.
    struct StoreItem
    {
        Item item;
        /// Unique within the stock for the life of the world; buy orders name it.
        uint32_t storeId = 0;
    };

    /// What the town's merchants sell: the smith's basic stock. Owned by the
    /// world, saved with it; the buy dialog and the buy order read and change the
    /// list in place. Keeps a reference to the factory that makes the stock,
    /// which must outlive it. Game thread only.
    class StoreData
    {
    public:
        /// Regeneration never makes more entries than this.
        static constexpr uint32_t maxGriswoldBasicItems = 20;

        explicit StoreData(const ItemFactory& factory) : itemFactory(factory) {}

        /// Replaces the whole basic stock: its size is one draw on `rng` (10 to 20),
        /// then each entry is a weighted pick and a new item from the factory's
        /// generator, with the next store ids; the list ends sorted by base id.
        /// Entries for which no base item qualifies are left out.
        void regenerateGriswoldBasicItems(int32_t maxQualityLevel, Random::Rng& rng);

        void save(KzSaveGame::GameSaver& saver) const;
        /// Replaces the list and the next id with the saved ones, in saved order,
        /// drawing nothing. A count above what regeneration makes, or a bad item,
        /// is a failed load (Serial::LoadError) and leaves the stock as it was.
        void load(KzSaveGame::GameLoader& loader);

        /// In display order.
        std::vector<StoreItem> griswoldBasicItems;
        /// The id the next stocked entry receives; only grows.
        uint32_t nextStoreId = 0;
        const ItemFactory& itemFactory;
    };
}
