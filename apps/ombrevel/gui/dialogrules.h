#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/equiptarget.h>
#include <components/diabloexe/npc.h>

namespace KzWorld
{
    class Actor;
    class CharacterInventory;
    class Item;
}

namespace Random
{
    class Rng;
}

// The decisions of the NPC and shop dialogs that do not depend on drawing:
// which text an NPC says, which gossip comes up, and whether a trade can
// happen. Game thread only.

namespace KzGui
{
    /// The NPC's menu text of `key`. The NPC data is meant to hold every key a
    /// dialog asks for; a missing one gives the empty text and is reported on
    /// standard error the first time for each NPC and key, since the dialogs
    /// ask again every frame.
    std::string npcText(const KzWorld::Actor& npc, const std::string& key);

    /// One of the NPC's gossip entries, at a uniform position of the entries'
    /// iteration order, drawn from `rng`; none, and no draw, when the NPC has
    /// no gossip.
    std::optional<DiabloExe::TalkData> pickGossip(const KzWorld::Actor& npc, Random::Rng& rng);

    /// Why a trade cannot happen; empty when it can. The texts are shown to the player.
    using TradeRefusal = std::optional<std::string>;

    /// The world's own rule for buying: the main inventory's gold pays the
    /// price and the main inventory has room for the item.
    TradeRefusal checkPurchase(const KzWorld::CharacterInventory& inventory, const KzWorld::Item& item);
    /// The world's own rule for selling the item at `target`: its price must
    /// find room as gold in the main inventory once the item is gone.
    TradeRefusal checkSale(const KzWorld::CharacterInventory& inventory, const KzWorld::EquipTarget& target);

    /// The items a shopkeeper would take: main inventory row by row, then the
    /// belt from the left; each item once, never gold, only those `filter` accepts.
    std::vector<KzWorld::EquipTarget> itemsForSale(const KzWorld::CharacterInventory& inventory,
                                                   const std::function<bool(const KzWorld::Item&)>& filter);
}
