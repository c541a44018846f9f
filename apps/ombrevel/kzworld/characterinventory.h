#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include <apps/ombrevel/kzworld/basicinventory.h>
#include <apps/ombrevel/kzworld/equiptarget.h>
#include <apps/ombrevel/kzworld/item.h>
#include <components/fixedpoint/vec2.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class ItemFactory;

    /// The item bonuses summed into an actor's statistics.
    struct ItemStats
    {
        int32_t strengthBonus = 0;
        int32_t magicBonus = 0;
        int32_t dexterityBonus = 0;
        int32_t vitalityBonus = 0;
        int32_t lifeBonus = 0;
        int32_t manaBonus = 0;
        int32_t armorClassBonus = 0;
        int32_t toHitBonus = 0;
        Vec2<int32_t> meleeDamageBonusRange;  ///< (min, max)
        Vec2<int32_t> rangedDamageBonusRange; ///< (min, max)
    };

    /// An item held in one of the two hands.
    struct ItemInHand
    {
        const Item* item;
        EquipTargetType hand;
    };

    /// What the two hands hold, by use; the right hand wins an entry both fill.
    struct ItemsInHands
    {
        std::optional<ItemInHand> meleeWeapon;
        std::optional<ItemInHand> rangedWeapon;
        std::optional<ItemInHand> shield;
    };

    /// Everything a character carries and wears: ten grids, one per place, with
    /// the equipment rules (two-handed items lie in both hands), the cursor and
    /// gold in stacks of at most 5000 in the main inventory. Every change of any
    /// grid reaches the owner at once through the equip callback with its place;
    /// the owner must set it before the first change. Part of its actor, neither
    /// copied nor moved (the grids call back into it). Game thread only.
    class CharacterInventory
    {
    public:
        using EquipChangedCallback = std::function<void(EquipTargetType place, const Item& removed, const Item& added)>;

        CharacterInventory();
        CharacterInventory(const CharacterInventory&) = delete;
        CharacterInventory& operator=(const CharacterInventory&) = delete;

        void setEquipChangedCallback(EquipChangedCallback callback) { mEquipChangedCallback = std::move(callback); }

        const BasicInventory& getInv(EquipTargetType type) const;
        BasicInventory& getInvMutable(EquipTargetType type);
        /// The item in the target's cell; an empty item for a target outside the
        /// inventory (targets arrive from peers).
        const Item& getItemAt(const EquipTarget& target) const;
        const Item& getCursorHeld() const { return mCursorHeld.getItem(0, 0); }

        /// Takes out the item covering the target's cell; empty outside the inventory.
        Item remove(const EquipTarget& target);
        /// Places the item at the target, dropping whatever is in the way.
        bool forcePlaceItem(const Item& item, const EquipTarget& target);
        /// Replaces (and drops) the cursor's content.
        void setCursorHeld(const Item& item);
        /// The belt for belt items; both hands for a two-handed item and the left
        /// hand for a one-handed weapon while they are empty; else the main
        /// inventory in the given order.
        bool autoPlaceItem(const Item& item, PlacementCheckOrder order);
        bool autoPlaceItem(const Item& item) { return autoPlaceItem(item, PlacementCheckOrder::automatic); }

        /// The player's click on a cell, with or without an item on the cursor. A
        /// click the rules refuse, or on a target outside the inventory, changes
        /// nothing.
        void slotClicked(const EquipTarget& target);

        /// Adds gold to the stacks of the main inventory, then to new stacks in
        /// empty cells; returns what did not fit.
        int32_t placeGold(int32_t quantity, const ItemFactory& factory);
        /// Takes gold out of the stacks in cell order. Taking more than
        /// getTotalGold() is a fatal programming error ("Not enough gold").
        void takeOutGold(int32_t quantity);
        /// Moves up to `quantity` pieces of the gold stack at (x, y) of the main
        /// inventory onto the cursor. Does nothing while the cursor holds an item,
        /// for a cell that holds no gold or lies outside, or for a quantity below 1.
        void splitGoldIntoCursor(int32_t x, int32_t y, int32_t quantity, const ItemFactory& factory);
        /// The gold of the main inventory; gold on the cursor does not count.
        int32_t getTotalGold() const;

        /// The rule of a sale to a shopkeeper: true when the target's cell holds
        /// a real item (its corner cell) that is not gold, and its price in gold
        /// fits into the main inventory once the item is gone (only cells it
        /// leaves in the main inventory count as room; one sold from the belt, a
        /// hand or another place frees none there). The world makes a sale
        /// exactly when this holds, so no gold is ever lost; the shop screen
        /// asks it before it offers one, so screen and world never disagree.
        bool canSellItem(const EquipTarget& target) const;

        /// Adds the damage ranges of the weapons in the hands (a two-handed weapon
        /// counts twice).
        void calculateItemBonuses(ItemStats& stats) const;
        bool isRangedWeaponEquipped() const;
        bool isShieldEquipped() const;
        ItemsInHands getItemsInHands() const;

        void save(KzSaveGame::GameSaver& saver) const;
        void load(KzSaveGame::GameLoader& loader);

    private:
        BasicInventory& grid(EquipTargetType type);
        void notifyChanged(EquipTargetType place, const Item& removed, const Item& added);
        bool acceptsCursorItem(EquipTargetType place, const Item& item) const;

        EquipChangedCallback mEquipChangedCallback;
        BasicInventory mMainInventory{10, 4, false};
        BasicInventory mBelt{8, 1, false};
        BasicInventory mHead{1, 1, true};
        BasicInventory mBody{1, 1, true};
        BasicInventory mLeftRing{1, 1, true};
        BasicInventory mRightRing{1, 1, true};
        // Declared, and saved, before the hands although its place value is 8.
        BasicInventory mAmulet{1, 1, true};
        BasicInventory mLeftHand{1, 1, true};
        BasicInventory mRightHand{1, 1, true};
        BasicInventory mCursorHeld{1, 1, true};
        std::map<EquipTargetType, BasicInventory*> mInventoryTypes;
    };
}
