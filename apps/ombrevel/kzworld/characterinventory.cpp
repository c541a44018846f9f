/*
 * Keeps a character's ten grids (main inventory, belt, worn places, hands and cursor) under one
 * object and applies the equipment, cursor and gold rules on top of BasicInventory. The
 * constructor maps each place to its grid and hooks each grid's change callback so that every
 * placement or removal reaches the owner tagged with its place. Two-handed items live as a copy in
 * each hand, so slotClicked and autoPlaceItem always fill or empty both hands together. Gold is
 * handled as stacks in the main inventory that are rewritten by remove and place, so each change
 * is still reported.
 */
#include <apps/ombrevel/kzworld/characterinventory.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <components/misc/assert.h>

#include <algorithm>

namespace KzWorld
{
    namespace
    {
        // Equip location codes compared with Item::getEquipLoc(); the class codes below are
        // compared with Item::getClass().
        constexpr int32_t oneHanded = 1;
        constexpr int32_t twoHanded = 2;
        constexpr int32_t bodyArmour = 3;
        constexpr int32_t helm = 4;
        constexpr int32_t ring = 5;
        constexpr int32_t amulet = 6;
        constexpr int32_t weaponClass = 1;
        constexpr int32_t armourClass = 2;

        bool isHand(EquipTargetType type)
        {
            return type == EquipTargetType::leftHand || type == EquipTargetType::rightHand;
        }
    }

    // The grids are members, so the pointers in the map and the captured `this` stay valid only
    // because the class can be neither copied nor moved.
    CharacterInventory::CharacterInventory()
    {
        mInventoryTypes = {
            {EquipTargetType::inventory, &mMainInventory},
            {EquipTargetType::belt, &mBelt},
            {EquipTargetType::head, &mHead},
            {EquipTargetType::body, &mBody},
            {EquipTargetType::leftRing, &mLeftRing},
            {EquipTargetType::rightRing, &mRightRing},
            {EquipTargetType::leftHand, &mLeftHand},
            {EquipTargetType::rightHand, &mRightHand},
            {EquipTargetType::amulet, &mAmulet},
            {EquipTargetType::cursor, &mCursorHeld},
        };
        for (auto& [type, inventory] : mInventoryTypes)
        {
            EquipTargetType place = type;
            // `place` is captured by value, so each grid reports its own place even though all of
            // them share one notifyChanged.
            inventory->setChangedCallback([this, place](const Item& removed, const Item& added)
                                          { notifyChanged(place, removed, added); });
        }
    }

    void CharacterInventory::notifyChanged(EquipTargetType place, const Item& removed, const Item& added)
    {
        // A change made before setEquipChangedCallback has been called stops the program here.
        release_assert(mEquipChangedCallback);
        mEquipChangedCallback(place, removed, added);
    }

    BasicInventory& CharacterInventory::grid(EquipTargetType type)
    {
        auto it = mInventoryTypes.find(type);
        // Every EquipTargetType has an entry, so this is reached only for a value outside the
        // enum.
        if (it == mInventoryTypes.end())
            invalid_enum(EquipTargetType, type);
        return *it->second;
    }

    const BasicInventory& CharacterInventory::getInv(EquipTargetType type) const
    {
        auto it = mInventoryTypes.find(type);
        if (it == mInventoryTypes.end())
            invalid_enum(EquipTargetType, type);
        return *it->second;
    }

    BasicInventory& CharacterInventory::getInvMutable(EquipTargetType type)
    {
        return grid(type);
    }

    const Item& CharacterInventory::getItemAt(const EquipTarget& target) const
    {
        // A static empty item, so the returned reference stays valid for an invalid target.
        static const Item nothing;
        if (!target.isValid())
            return nothing;
        return getInv(target.type).getItem(target.posX, target.posY);
    }

    Item CharacterInventory::remove(const EquipTarget& target)
    {
        if (!target.isValid())
            return Item();
        return grid(target.type).remove(target.posX, target.posY);
    }

    bool CharacterInventory::forcePlaceItem(const Item& item, const EquipTarget& target)
    {
        if (!target.isValid())
            return false;
        BasicInventory& inventory = grid(target.type);
        // A placement that is not blocked is finished here; otherwise every blocker is dropped and
        // the placement is tried once more.
        PlaceItemResult result = inventory.placeItem(item, target.posX, target.posY);
        if (!result.succeeded())
        {
            // The blockers are cells of the grid; take their corners before the
            // removals empty them.
            std::vector<std::pair<int32_t, int32_t>> corners;
            for (const Item* blocking : result.blockedBy)
                corners.emplace_back(blocking->mCornerX, blocking->mCornerY);
            for (auto [x, y] : corners)
                inventory.remove(x, y);
            result = inventory.placeItem(item, target.posX, target.posY);
            // With all blockers gone, the second placement is required to succeed.
            release_assert(result.succeeded());
        }
        return true;
    }

    void CharacterInventory::setCursorHeld(const Item& item)
    {
        // The cursor's old content is removed first and reported as removed, which is how it gets
        // dropped.
        mCursorHeld.remove(0, 0);
        mCursorHeld.placeItem(item, 0, 0);
    }

    bool CharacterInventory::autoPlaceItem(const Item& item, PlacementCheckOrder order)
    {
        // A belt item goes into the main inventory rules below when the belt has no free place.
        if (item.isBeltEquippable() && mBelt.autoPlaceItem(item, order))
            return true;

        bool leftHandEmpty = mLeftHand.getItem(0, 0).isEmpty();
        // Both hands must be empty; a two-handed item is placed as a copy in each hand.
        if (item.getEquipLoc() == twoHanded && leftHandEmpty && mRightHand.getItem(0, 0).isEmpty())
        {
            bool placedInLeftHand = mLeftHand.autoPlaceItem(item, PlacementCheckOrder::automatic);
            release_assert(placedInLeftHand);
            bool placedInRightHand = mRightHand.autoPlaceItem(item, PlacementCheckOrder::automatic);
            release_assert(placedInRightHand);
            return true;
        }

        if (item.getEquipLoc() == oneHanded && item.getClass() == weaponClass && leftHandEmpty)
        {
            // The result is not checked: the left hand is a single empty cell that treats items as
            // 1 by 1.
            mLeftHand.autoPlaceItem(item, PlacementCheckOrder::automatic);
            return true;
        }

        return mMainInventory.autoPlaceItem(item, order);
    }

    bool CharacterInventory::acceptsCursorItem(EquipTargetType place, const Item& item) const
    {
        int32_t equipLoc = item.getEquipLoc();
        switch (place)
        {
            case EquipTargetType::inventory: return true;
            case EquipTargetType::belt: return item.isBeltEquippable();
            case EquipTargetType::head: return equipLoc == helm;
            case EquipTargetType::body: return equipLoc == bodyArmour;
            case EquipTargetType::leftRing:
            case EquipTargetType::rightRing: return equipLoc == ring;
            case EquipTargetType::leftHand:
                // The left hand takes one-handed weapons, the right hand one-handed armour-class
                // items, and both take two-handed items.
                return (equipLoc == oneHanded && item.getClass() == weaponClass) || equipLoc == twoHanded;
            case EquipTargetType::rightHand:
                return (equipLoc == oneHanded && item.getClass() == armourClass) || equipLoc == twoHanded;
            case EquipTargetType::amulet: return equipLoc == amulet;
            // The cursor is filled only by the code in slotClicked, never as a click target.
            case EquipTargetType::cursor: return false;
        }
        return false;
    }

    void CharacterInventory::slotClicked(const EquipTarget& target)
    {
        if (!target.isValid())
            return;

        // Taken by value, because the cursor cell is rewritten before this item is used.
        const Item cursorItem = getCursorHeld();
        if (!cursorItem.isEmpty() && !acceptsCursorItem(target.type, cursorItem))
            return;

        // A two-handed item is put into both hands at once, whichever hand was clicked.
        if (!cursorItem.isEmpty() && cursorItem.getEquipLoc() == twoHanded && isHand(target.type))
        {
            bool leftOccupied = !mLeftHand.getItem(0, 0).isEmpty();
            bool rightOccupied = !mRightHand.getItem(0, 0).isEmpty();
            // A weapon and a shield would both have to come off.
            if (leftOccupied && rightOccupied && mLeftHand.getItem(0, 0).getEquipLoc() != twoHanded)
                return;

            // A worn two-handed item comes off both hands as one item.
            Item returned;
            if (rightOccupied)
                returned = mRightHand.remove(0, 0);
            if (leftOccupied)
                returned = mLeftHand.remove(0, 0);

            mLeftHand.placeItem(cursorItem, 0, 0);
            mRightHand.placeItem(cursorItem, 0, 0);

            mCursorHeld.remove(0, 0);
            mCursorHeld.placeItem(returned, 0, 0);
            return;
        }

        // swapItem leaves in `held` whatever it picked up from the cell.
        Item held = cursorItem;
        grid(target.type).swapItem(held, target.posX, target.posY);

        // A two-handed item picked up from one hand still has its copy in the other hand. Example:
        // a one-handed weapon dropped on the left hand while a two-handed item is worn, so the
        // right-hand copy is cleared too.
        if (isHand(target.type) && held.getEquipLoc() == twoHanded)
        {
            BasicInventory& otherHand = target.type == EquipTargetType::leftHand ? mRightHand : mLeftHand;
            otherHand.remove(0, 0);
        }

        mCursorHeld.remove(0, 0);
        mCursorHeld.placeItem(held, 0, 0);
    }

    int32_t CharacterInventory::placeGold(int32_t quantity, const ItemFactory& factory)
    {
        if (quantity <= 0)
            return 0;

        // First pass, row by row: tops up the existing gold stacks. Example with max 5000: a stack
        // of 4800 and quantity 7000 gives added = 200 and leaves 6800 for the second pass.
        for (int32_t y = 0; y < mMainInventory.height(); y++)
        {
            for (int32_t x = 0; x < mMainInventory.width(); x++)
            {
                const Item& stack = mMainInventory.getItem(x, y);
                if (stack.getType() != ItemType::gold)
                    continue;
                int32_t room = stack.getMaxCount() - stack.mCount;
                if (room <= 0)
                    continue;

                int32_t added = std::min(quantity, room);
                Item copy = stack;
                copy.mCount += added;
                // Removing and placing the stack again, instead of editing the cell, makes the
                // grid report the count change through its callback.
                Item removed = mMainInventory.remove(copy.mInvX, copy.mInvY);
                release_assert(!removed.isEmpty());
                PlaceItemResult placed = mMainInventory.placeItem(copy, copy.mInvX, copy.mInvY);
                release_assert(placed.succeeded());

                quantity -= added;
                if (quantity == 0)
                    return 0;
            }
        }

        // Second pass, column by column: starts new stacks in empty cells. Continuing the example,
        // the first empty cell gets 5000 and the next gets 1800, and the result is 0.
        for (int32_t x = 0; x < mMainInventory.width(); x++)
        {
            for (int32_t y = 0; y < mMainInventory.height(); y++)
            {
                if (!mMainInventory.getItem(x, y).isEmpty())
                    continue;
                Item gold = factory.generateBaseItem(ItemId::gold);
                gold.mCount = std::min(quantity, gold.getMaxCount());
                mMainInventory.placeItem(gold, x, y);

                quantity -= gold.mCount;
                if (quantity == 0)
                    return 0;
            }
        }
        // Non-zero only when the main inventory ran out of room; the caller keeps this remainder.
        return quantity;
    }

    void CharacterInventory::takeOutGold(int32_t quantity)
    {
        if (quantity > getTotalGold())
            Misc::fatalError("Not enough gold");

        // Example: stacks of 300 and 5000 and a quantity of 1000. The first stack is emptied (300
        // taken) and the second is placed back with 4300.
        for (int32_t y = 0; y < mMainInventory.height() && quantity > 0; y++)
        {
            for (int32_t x = 0; x < mMainInventory.width() && quantity > 0; x++)
            {
                const Item& stack = mMainInventory.getItem(x, y);
                if (stack.getType() != ItemType::gold)
                    continue;

                int32_t taken = std::min(stack.mCount, quantity);
                Item copy = stack;
                copy.mCount -= taken;
                // The stack is always removed and is placed back only when gold is left, so an
                // emptied stack frees its cell.
                mMainInventory.remove(x, y);
                if (copy.mCount > 0)
                {
                    PlaceItemResult result = mMainInventory.placeItem(copy, x, y);
                    release_assert(result.succeeded());
                }
                quantity -= taken;
            }
        }
    }

    void CharacterInventory::splitGoldIntoCursor(int32_t x, int32_t y, int32_t quantity, const ItemFactory& factory)
    {
        // The inputs come from peers: a busy cursor would lose its item, and
        // anything but a gold stack has nothing to split.
        if (!getCursorHeld().isEmpty() || !mMainInventory.isInside(x, y) || quantity < 1)
            return;
        const Item& goldFromInventoryItem = mMainInventory.getItem(x, y);
        if (goldFromInventoryItem.isEmpty() || goldFromInventoryItem.mBaseId != ItemId::gold)
            return;

        // `quantity` can exceed the stack; `taken` is capped at the stack's count, so asking for
        // 900 from a stack of 250 moves 250 and frees the cell.
        Item stack = mMainInventory.remove(x, y);
        int32_t taken = std::min(quantity, stack.mCount);

        Item gold = factory.generateBaseItem(ItemId::gold);
        gold.mCount = taken;
        // The cursor is empty here (checked above), so setCursorHeld drops nothing.
        setCursorHeld(gold);

        stack.mCount -= taken;
        if (stack.mCount > 0)
            mMainInventory.placeItem(stack, x, y);
    }

    int32_t CharacterInventory::getTotalGold() const
    {
        int32_t total = 0;
        // Sums the count of each cell that holds gold.
        for (int32_t y = 0; y < mMainInventory.height(); y++)
        {
            for (int32_t x = 0; x < mMainInventory.width(); x++)
            {
                const Item& item = mMainInventory.getItem(x, y);
                if (item.getType() == ItemType::gold)
                    total += item.mCount;
            }
        }
        return total;
    }

    bool CharacterInventory::canSellItem(const EquipTarget& target) const
    {
        const Item& item = getItemAt(target);
        // The corner-cell copy (mIsReal) is required, so a click on any other cell of a multi-cell
        // item is refused.
        if (item.isEmpty() || !item.mIsReal || item.mBaseId == ItemId::gold)
            return false;

        // A bare gold item is enough for canFitItem, which only looks at its type and count.
        Item gold;
        gold.mEmpty = false;
        gold.mIsReal = true;
        gold.mBaseId = ItemId::gold;
        gold.mCount = item.getPrice();
        // An item sold from anywhere else leaves the main inventory as it is, so the gold must fit
        // into it now.
        if (target.type != EquipTargetType::inventory)
            return mMainInventory.canFitItem(gold);

        // A copy that reports its changes to no one.
        BasicInventory afterSale = mMainInventory;
        // The copy would otherwise inherit the main grid's callback and report the trial removal
        // to the owner.
        afterSale.setChangedCallback([](const Item&, const Item&) {});
        afterSale.remove(target.posX, target.posY);
        return afterSale.canFitItem(gold);
    }

    void CharacterInventory::calculateItemBonuses(ItemStats& stats) const
    {
        // Each hand holds its own copy of a two-handed weapon, so that weapon is added once per
        // hand.
        for (const BasicInventory* hand : {&mLeftHand, &mRightHand})
        {
            const Item& item = hand->getItem(0, 0);
            if (Item::isItemAMeleeWeapon(item.getType()))
                stats.meleeDamageBonusRange += Vec2<int32_t>(item.getMinAttackDamage(), item.getMaxAttackDamage());
            else if (Item::isItemARangedWeapon(item.getType()))
                stats.rangedDamageBonusRange += Vec2<int32_t>(item.getMinAttackDamage(), item.getMaxAttackDamage());
        }
    }

    ItemsInHands CharacterInventory::getItemsInHands() const
    {
        ItemsInHands result;
        for (EquipTargetType hand : {EquipTargetType::leftHand, EquipTargetType::rightHand})
        {
            // The pointers stored below point into the hand grids' cells and stay valid only until
            // that hand changes.
            const Item& item = getInv(hand).getItem(0, 0);
            if (Item::isItemARangedWeapon(item.getType()))
                result.rangedWeapon = ItemInHand{&item, hand};
            else if (Item::isItemAMeleeWeapon(item.getType()))
                result.meleeWeapon = ItemInHand{&item, hand};
            else if (item.getType() == ItemType::shield)
                result.shield = ItemInHand{&item, hand};
        }
        return result;
    }

    bool CharacterInventory::isRangedWeaponEquipped() const
    {
        // Only the bow type counts here, unlike getItemsInHands, which uses isItemARangedWeapon.
        return mLeftHand.getItem(0, 0).getType() == ItemType::bow ||
               mRightHand.getItem(0, 0).getType() == ItemType::bow;
    }

    bool CharacterInventory::isShieldEquipped() const
    {
        return mLeftHand.getItem(0, 0).getType() == ItemType::shield ||
               mRightHand.getItem(0, 0).getType() == ItemType::shield;
    }

    void CharacterInventory::save(KzSaveGame::GameSaver& saver) const
    {
        // The save order fixes the file layout; load must read the grids in this same order.
        for (const BasicInventory* inventory : {&mMainInventory, &mBelt, &mHead, &mBody, &mLeftRing, &mRightRing,
                                                &mAmulet, &mLeftHand, &mRightHand, &mCursorHeld})
            inventory->save(saver);
    }

    void CharacterInventory::load(KzSaveGame::GameLoader& loader)
    {
        // Each grid's load also checks that the saved size and flag match its own, so a reordered
        // list fails to load.
        for (BasicInventory* inventory : {&mMainInventory, &mBelt, &mHead, &mBody, &mLeftRing, &mRightRing, &mAmulet,
                                          &mLeftHand, &mRightHand, &mCursorHeld})
            inventory->load(loader);
    }
}
