#include <apps/ombrevel/kzworld/itemfactory.h>

#include <components/diabloexe/diabloexe.h>
#include <components/random/rng.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace KzWorld
{
    namespace
    {
        // Monster drops and the smith draw among the ids of the original item list.
        constexpr int32_t randomPickIdCount = 157;
    }

    ItemFilterFunction ItemFilter::maxQLvl(int32_t level)
    {
        return [level](const DiabloExe::BaseItem& item) { return static_cast<int32_t>(item.qualityLevel) <= level; };
    }

    ItemFilterFunction ItemFilter::sellableGriswoldBasic()
    {
        return [](const DiabloExe::BaseItem& item)
        {
            switch (item.type)
            {
                case 0:
                case 10:
                case 11:
                case 12:
                case 13: return false;
                default: return true;
            }
        };
    }

    ItemFactory::ItemFactory(const DiabloExe::DiabloExe& exe, Random::Rng& rng) : mExe(exe), mRng(rng)
    {
        const std::vector<DiabloExe::BaseItem>& items = mExe.getBaseItems();
        for (size_t i = 0; i < items.size(); i++)
            mUniqueCodeToBaseItemId[items[i].uniqCode] = static_cast<ItemId>(i);
    }

    const DiabloExe::BaseItem& ItemFactory::getInfo(ItemId id) const
    {
        const std::vector<DiabloExe::BaseItem>& items = mExe.getBaseItems();
        int32_t index = static_cast<int32_t>(id);
        if (index < 0 || static_cast<size_t>(index) >= items.size())
            throw std::out_of_range("base item id " + std::to_string(index) + " is outside the base item list of " +
                                    std::to_string(items.size()));
        return items[static_cast<size_t>(index)];
    }

    Item ItemFactory::generateBaseItem(ItemId id, const BaseItemGenOptions&) const
    {
        const DiabloExe::BaseItem& info = getInfo(id);

        Item item;
        item.mIsReal = true;
        item.mCount = 1;
        item.mBaseId = id;
        item.mEmpty = false;
        item.mUniqueId = 0;
        item.mMaxCharges = 0;
        item.mCharges = 0;
        item.mInvX = 0;
        item.mInvY = 0;
        item.mCornerX = -1;
        item.mCornerY = -1;
        item.mMaxDurability = static_cast<int32_t>(info.durability);
        item.mCurrentDurability = static_cast<int32_t>(info.durability);

        // A range draw needs its bounds in order; tables with them the other way
        // round draw over the same range instead of dividing by a negative size.
        int32_t low = static_cast<int32_t>(info.minArmourClass);
        int32_t high = static_cast<int32_t>(info.maxArmourClass);
        item.mArmorClass = mRng.randomInRange(std::min(low, high), std::max(low, high));
        return item;
    }

    Item ItemFactory::generateUniqueItem(UniqueItemId id) const
    {
        const std::vector<DiabloExe::UniqueItem>& uniques = mExe.getUniqueItems();
        int32_t index = static_cast<int32_t>(id);
        if (index < 0 || static_cast<size_t>(index) >= uniques.size())
            throw std::out_of_range("unique item id " + std::to_string(index) + " is outside the unique item list of " +
                                    std::to_string(uniques.size()));

        auto base = mUniqueCodeToBaseItemId.find(uniques[static_cast<size_t>(index)].mItemType);
        if (base == mUniqueCodeToBaseItemId.end())
            return Item();
        return generateBaseItem(base->second);
    }

    std::optional<ItemId> ItemFactory::pickWeighted(const std::function<bool(const DiabloExe::BaseItem&)>& accept) const
    {
        // The weighted draw over a pool holding each id dropRate times, without
        // building the pool: the same draw picks the same entry, and a table's
        // weights cannot make it allocate.
        int64_t total = 0;
        for (int32_t id = 0; id < randomPickIdCount; id++)
        {
            const DiabloExe::BaseItem& info = getInfo(static_cast<ItemId>(id));
            int32_t weight = static_cast<int32_t>(info.dropRate);
            if (accept(info) && weight > 0)
                total += weight;
        }
        // An empty pool has nothing to draw from; a pool beyond the generator's
        // range cannot be drawn over.
        if (total == 0 || total - 1 > std::numeric_limits<int32_t>::max())
            return std::nullopt;

        int64_t position = mRng.randomInRange(0, static_cast<int32_t>(total - 1));
        for (int32_t id = 0; id < randomPickIdCount; id++)
        {
            const DiabloExe::BaseItem& info = getInfo(static_cast<ItemId>(id));
            int32_t weight = static_cast<int32_t>(info.dropRate);
            if (!accept(info) || weight <= 0)
                continue;
            if (position < weight)
                return static_cast<ItemId>(id);
            position -= weight;
        }
        return std::nullopt;
    }
}
