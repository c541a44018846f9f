/*
 * Writes and reads a Target as a one-byte kind followed by that kind's payload: an actor id, an
 * action byte and a tile, or a tile. An actor id cannot be resolved while it is read, because the
 * actor may lie on a level not yet loaded. So loading registers a closure on the loader that looks
 * the id up in the world later. The closure captures this, so the Target must stay at the same
 * address until the loader runs its end functions.
 */
#include <apps/ombrevel/kzworld/target.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    void Target::save(KzSaveGame::GameSaver& saver) const
    {
        saver.save(static_cast<uint8_t>(getType()));
        switch (getType())
        {
            case Type::None: break;
            // An actor is saved by id only; the pointer means nothing once the game is loaded
            // again.
            case Type::Actor: saver.save(std::get<KzWorld::Actor*>(mData)->getId()); break;
            case Type::Item:
            {
                const ItemTarget& item = std::get<ItemTarget>(mData);
                saver.save(static_cast<uint8_t>(item.action));
                item.tile.save(saver);
                break;
            }
            case Type::Tile: std::get<Vec2<int32_t>>(mData).save(saver); break;
        }
    }

    void Target::load(KzSaveGame::GameLoader& loader)
    {
        uint8_t type = loader.load<uint8_t>();
        switch (type)
        {
            // An empty target has no payload, so the kind byte is all that is read.
            case uint8_t(Type::None): clear(); break;
            case uint8_t(Type::Actor):
            {
                int32_t id = loader.load<int32_t>();
                World* world = loader.currentlyLoadingWorld;
                if (!world)
                    throw Serial::LoadError("an actor target is loaded inside a world");
                // Until the fix-up the target names no actor.
                clear();
                // The fix-up runs from World::loadContents after every level and the store have
                // been read; an id that names no actor then fails the whole load.
                loader.addFunctionToRunAtEnd(
                    [this, world, id]
                    {
                        KzWorld::Actor* actor = world->getActorById(id);
                        if (!actor)
                            throw Serial::LoadError("target actor id names an actor");
                        mData = actor;
                    });
                break;
            }
            case uint8_t(Type::Item):
            {
                uint8_t action = loader.load<uint8_t>();
                // Anything above the last enum value is rejected before the cast, so only 0 and 1
                // become an ItemAction.
                if (action > uint8_t(ItemAction::cursor))
                    throw Serial::LoadError("floor item target action is 0 or 1");
                Tile tile(loader);
                if (!loader.currentlyLoadingLevel)
                    throw Serial::LoadError("a floor item target is loaded inside a level");
                // Kept whether an item lies there or not: a target outlives its
                // item (taken by another actor, or still falling), and the actor
                // walks on to the tile and acts on what it finds there then.
                mData = ItemTarget{ItemAction(action), tile};
                break;
            }
            case uint8_t(Type::Tile): mData = Vec2<int32_t>(loader); break;
            // A kind byte of 4 or more names no alternative of the variant.
            default: throw Serial::LoadError("target type in [0, 3]");
        }
    }
}
