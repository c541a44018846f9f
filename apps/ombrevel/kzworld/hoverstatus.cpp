/*
 * Turns the hover state into the text of the interface's description box, looking the actor up
 * through the level's world or the item through the level's item map.
 */
#include <apps/ombrevel/kzworld/hoverstatus.h>

#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>

namespace KzWorld
{
    std::string HoverStatus::getDescription(GameLevel& level) const
    {
        // An actor id wins over an item tile; an id whose actor no longer exists gives an empty
        // text without falling back to the item.
        if (mHoveredActorId != -1)
        {
            const Actor* actor = level.getWorld().getActorById(mHoveredActorId);
            return actor ? actor->getName() : std::string();
        }
        if (mHoveredItemTile != Vec2<int32_t>::invalid())
        {
            // Only an item lying on the ground is described, not one still falling.
            if (const PlacedItemData* placed = level.getItemMap().getItemAt(mHoveredItemTile))
                return placed->getItem().getFullDescription();
        }
        return {};
    }
}
