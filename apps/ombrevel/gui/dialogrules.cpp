/*
 * Rules for the NPC and shop dialogs that read the actor and inventory and leave drawing alone.
 * Text and gossip come from the actor's talk and gossip tables. The trade checks return the first
 * refusal text or nothing, and itemsForSale scans the inventory and belt grids into equip targets.
 */
#include <apps/ombrevel/gui/dialogrules.h>

#include <iostream>
#include <iterator>
#include <set>
#include <utility>

#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/characterinventory.h>
#include <apps/ombrevel/kzworld/item.h>
#include <components/random/rng.h>

namespace KzGui
{
    std::string npcText(const KzWorld::Actor& npc, const std::string& key)
    {
        auto found = npc.mTalkData.find(key);
        if (found != npc.mTalkData.end())
            return found->second;

        // Game thread only, like every dialog.
        static std::set<std::pair<std::string, std::string>> reported;
        // emplace reports true only for a pair not yet in the set, so each missing NPC id and key
        // prints once per run.
        if (reported.emplace(npc.mNpcId, key).second)
            std::cerr << "NPC \"" << npc.mNpcId << "\" has no menu text \"" << key << "\"" << std::endl;
        return {};
    }

    std::optional<DiabloExe::TalkData> pickGossip(const KzWorld::Actor& npc, Random::Rng& rng)
    {
        const auto& gossip = npc.mGossipData;
        if (gossip.empty())
            return std::nullopt;
        // With three entries the index is drawn with bounds 0 and 2, and std::next walks that many
        // steps from the start.
        int32_t index = rng.randomInRange(0, int32_t(gossip.size()) - 1);
        return std::next(gossip.begin(), index)->second;
    }

    TradeRefusal checkPurchase(const KzWorld::CharacterInventory& inventory, const KzWorld::Item& item)
    {
        // Gold is tested before room, so a player short of both is told about gold.
        if (inventory.getTotalGold() < item.getPrice())
            return "You do not have enough gold";
        if (!inventory.getInv(KzWorld::EquipTargetType::inventory).canFitItem(item))
            return "You do not have enough room in inventory";
        return std::nullopt;
    }

    TradeRefusal checkSale(const KzWorld::CharacterInventory& inventory, const KzWorld::EquipTarget& target)
    {
        if (!inventory.canSellItem(target))
            return "You do not have enough room in inventory";
        return std::nullopt;
    }

    std::vector<KzWorld::EquipTarget> itemsForSale(const KzWorld::CharacterInventory& inventory,
                                                   const std::function<bool(const KzWorld::Item&)>& filter)
    {
        std::vector<KzWorld::EquipTarget> result;
        for (KzWorld::EquipTargetType type : {KzWorld::EquipTargetType::inventory, KzWorld::EquipTargetType::belt})
        {
            const KzWorld::BasicInventory& grid = inventory.getInv(type);
            for (int32_t y = 0; y < grid.height(); y++)
            {
                for (int32_t x = 0; x < grid.width(); x++)
                {
                    const KzWorld::Item& item = grid.getItem(x, y);
                    // Only the corner cell is real, so a large item is offered once.
                    if (item.isEmpty() || !item.mIsReal || item.getType() == KzWorld::ItemType::gold || !filter(item))
                        continue;
                    result.push_back({type, x, y});
                }
            }
        }
        return result;
    }
}
