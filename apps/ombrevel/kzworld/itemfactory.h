#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include <apps/ombrevel/kzworld/item.h>
#include <components/diabloexe/baseitem.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace Random
{
    class Rng;
}

namespace KzWorld
{
    /// An index of the executable's unique item list.
    enum class UniqueItemId : int32_t
    {
    };

    /// Options of generateBaseItem; nothing reads them yet.
    struct BaseItemGenOptions
    {
    };

    /// A test on a base item record, as the item picks take them.
    using ItemFilterFunction = std::function<bool(const DiabloExe::BaseItem&)>;

    namespace ItemFilter
    {
        /// Accepts a base item whose qualityLevel, as a signed number, is at most `level`.
        ItemFilterFunction maxQLvl(int32_t level);
        /// Accepts the smith's basic stock: every type but misc (0), staff (10),
        /// gold (11), 12 and 13.
        ItemFilterFunction sellableGriswoldBasic();
    }

    /// Makes items from the executable's base item list and picks random base
    /// ids by weight. Every draw comes from the one generator it was made over,
    /// in the order each operation states, so the draws are part of the
    /// simulation. Holds references to the tables and the generator, which must
    /// outlive it, and owns only its code map. Not saved. Game thread only.
    class ItemFactory
    {
    public:
        ItemFactory(const DiabloExe::DiabloExe& exe, Random::Rng& rng);

        /// A new item of that base: not empty, real, in no grid, durability from
        /// the record, armour class drawn between the record's two bounds (no draw
        /// when they are equal). Throws std::out_of_range for an id outside the list.
        Item generateBaseItem(ItemId id, const BaseItemGenOptions& options = {}) const;
        /// The plain base item of a unique item (the last base item in list order
        /// that carries its code), or an empty item and no draw when none does.
        /// Throws std::out_of_range for an id outside the unique item list.
        Item generateUniqueItem(UniqueItemId id) const;
        /// Throws std::out_of_range, naming the id and the list's length, for an id
        /// outside the list.
        const DiabloExe::BaseItem& getInfo(ItemId id) const;

        /// A base id among 0 to 156 that every filter accepts (asked in argument
        /// order) and whose dropRate is above 0, each id weighted by its dropRate:
        /// one draw over the summed weights (none when they sum to 1). Without any
        /// such id no draw is made and the result is empty. Throws
        /// std::out_of_range when the base item list has fewer than 157 entries.
        template <typename... Filters> std::optional<ItemId> randomItemId(const Filters&... filters) const
        {
            return pickWeighted([&](const DiabloExe::BaseItem& item) { return (filters(item) && ...); });
        }

    private:
        std::optional<ItemId> pickWeighted(const std::function<bool(const DiabloExe::BaseItem&)>& accept) const;

        std::map<int32_t, ItemId> mUniqueCodeToBaseItemId;
        const DiabloExe::DiabloExe& mExe;
        Random::Rng& mRng;
    };
}
