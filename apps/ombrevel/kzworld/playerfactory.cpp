/*
 * Builds a new hero in three steps. Its statistics come from the class table, looked up by the
 * class's name. It then gets a class-specific kit of base items, 100 gold and two items of id 24.
 * Last, it is marked complete. The player it returns belongs to no level yet.
 */
#include <apps/ombrevel/kzworld/playerfactory.h>

#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <components/diabloexe/diabloexe.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    std::unique_ptr<Player> PlayerFactory::create(World& world, PlayerClass playerClass) const
    {
        DiabloExe::CharacterStats classStats = mExe.getCharacterStat(playerClassToString(playerClass));
        auto player = std::make_unique<Player>(world, playerClass, classStats);
        CharacterInventory& inventory = player->mInventory;
        // The result of autoPlaceItem is not used, so an item without room is simply left out.
        auto give = [&](int32_t id) { inventory.autoPlaceItem(mItemFactory.generateBaseItem(ItemId(id))); };

        switch (playerClass)
        {
            case PlayerClass::warrior:
                give(1);
                // This item goes straight into the right hand instead of wherever it fits.
                inventory.forcePlaceItem(mItemFactory.generateBaseItem(ItemId(2)),
                                         EquipTarget{EquipTargetType::rightHand, 0, 0});
                give(3);
                break;
            case PlayerClass::rogue: give(4); break;
            case PlayerClass::sorceror:
            {
                Item staff = mItemFactory.generateBaseItem(ItemId(5));
                // Charges are set on the copy before it is placed, so the staff starts at 40 of
                // 40.
                staff.mCharges = 40;
                staff.mMaxCharges = 40;
                inventory.autoPlaceItem(staff, PlacementCheckOrder::automatic);
                break;
            }
        }
        inventory.placeGold(100, mItemFactory);
        give(24);
        give(24);

        // Set last, once the kit is given, because save accepts only a complete player.
        player->mPlayerInitialised = true;
        return player;
    }
}
