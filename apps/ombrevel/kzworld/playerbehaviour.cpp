/*
 * Carries out one player's commands as they arrive. addInput checks each PlayerInput against the
 * player's level, the world and the inventory, then sets a target or destination, casts, changes
 * level, edits the inventory or the spell choice, or does nothing. The active spell and the four
 * hotkeys are the only state the behaviour owns. save and the loading constructor write and read
 * them as five int32 values in the same order. A loaded behaviour has no player until reAttach
 * supplies one, and addInput dereferences mPlayer, so it may run only after the behaviour is
 * attached.
 */
#include <apps/ombrevel/kzworld/player.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/misc/assert.h>

#include <algorithm>
#include <limits>

namespace KzWorld
{
    const std::string PlayerBehaviour::typeId = "playerBehaviour";

    namespace
    {
        // Equals the size of mSpellHotkey, so every index that passes isHotkey is in bounds.
        constexpr int32_t hotkeyCount = 4;

        bool isHotkey(int32_t hotkey)
        {
            // For example, -1 and 4 both fail, and 0 to 3 pass.
            return hotkey >= 0 && hotkey < hotkeyCount;
        }

        /// None, or a spell the tables can cast.
        bool isSpellChoice(int32_t spell)
        {
            // Zero clears the choice. Any other value must pass isSpellCastable, so a peer cannot
            // store an arbitrary enum value as a spell.
            return spell == 0 || isSpellCastable(SpellId(spell));
        }

        /// Tiles come from peers. A goal one tile beyond the edge is still
        /// reached next to it; anything farther is refused, so that no path
        /// search or direction is ever asked about a far-off tile.
        bool isTileNearLevel(const GameLevel& level, int32_t x, int32_t y)
        {
            // The width and height themselves pass. On a level 40 wide, x from -1 to 40 is
            // accepted, while 41 or -2 is refused.
            return x >= -1 && y >= -1 && x <= level.width() && y <= level.height();
        }

    }

    PlayerBehaviour::PlayerBehaviour(Actor* actor) : Behaviour(actor)
    {
        // The static_cast below is valid only because of this check of the type id.
        release_assert(actor->getTypeId() == Player::typeId);
        mPlayer = static_cast<Player*>(actor);
    }

    PlayerBehaviour::PlayerBehaviour(KzSaveGame::GameLoader& loader)
    {
        // Same order as save: the active spell, then hotkeys 0 to 3.
        mActiveSpell = SpellId(loader.load<int32_t>());
        for (SpellId& spell : mSpellHotkey)
            spell = SpellId(loader.load<int32_t>());
    }

    void PlayerBehaviour::save(KzSaveGame::GameSaver& saver) const
    {
        // The loading constructor reads these back in this order, so the two must change together.
        saver.save(static_cast<int32_t>(mActiveSpell));
        for (SpellId spell : mSpellHotkey)
            saver.save(static_cast<int32_t>(spell));
    }

    void PlayerBehaviour::reAttach(Actor* actor)
    {
        // The check comes before the base class is reattached, so a failed load changes neither
        // the base actor nor mPlayer.
        if (!actor || actor->getTypeId() != Player::typeId)
            throw Serial::LoadError("a player behaviour drives an actor that is not a player");
        Behaviour::reAttach(actor);
        // The cast is kept so that addInput needs no check or cast per command.
        mPlayer = static_cast<Player*>(actor);
    }

    void PlayerBehaviour::addInput(const PlayerInput& input)
    {
        using Type = PlayerInput::Type;
        // Set either by the player constructor or by reAttach after loading.
        Player& player = *mPlayer;
        World& world = player.getWorld();
        // Null while the player is on no level. Every command that touches the map then does
        // nothing, except TargetActor, which clears the target.
        GameLevel* level = player.getLevel();
        const PlayerInput::Data& data = input.mData;

        // Each case returns on its own. A type value outside the enum matches no case and falls
        // out of the switch.
        switch (input.mType)
        {
            case Type::TargetTile:
            {
                const auto& tile = data.dataTargetTile;
                if (!level)
                    return;
                if (!isTileNearLevel(*level, tile.x, tile.y))
                {
                    // A click beyond the map's edge: what a click on a plain
                    // tile does, less the path toward it (nothing is dropped
                    // that far off).
                    if (player.mInventory.getCursorHeld().isEmpty())
                        player.mTarget.clear();
                    return;
                }
                Vec2<int32_t> position(tile.x, tile.y);
                // A door is targeted even while an item is held, so no item is dropped onto a door
                // tile.
                if (level->isDoor(position))
                    player.mTarget = Target(position);
                else if (player.mInventory.getCursorHeld().isEmpty())
                {
                    // The old target is dropped, so the plain walk replaces any chase.
                    player.mTarget.clear();
                    player.mMoveHandler.setDestination(position, false);
                }
                else
                    player.dropItem(position);
                return;
            }
            case Type::DragOverTile:
            {
                const auto& tile = data.dataDragOverTile;
                if (!level)
                    return;
                // The target is dropped even when the tile is too far to walk to, as the header
                // states.
                player.mTarget.clear();
                if (isTileNearLevel(*level, tile.x, tile.y))
                    player.mMoveHandler.setDestination(Vec2<int32_t>(tile.x, tile.y), false);
                return;
            }
            case Type::TargetActor:
            {
                // An actor that is not there to chase leaves no target, as the
                // actor no one has does.
                Actor* actor = world.getActorById(data.dataTargetActor.actorId);
                // The actor is looked up before the level test, but a null level still clears the
                // target.
                if (!level || !actor || actor->getLevel() != level)
                {
                    player.mTarget.clear();
                    return;
                }
                player.mTarget = Target(actor);
                return;
            }
            case Type::TargetItemOnFloor:
            {
                const auto& item = data.dataTargetItemOnFloor;
                // Only actions 0 and 1 are accepted from the byte, and the tile must hold an item
                // at this moment.
                if (!level || item.action > 1 || !level->getItemMap().getItemAt(item.position))
                    return;
                player.mTarget = Target(Target::ItemTarget{Target::ItemAction(item.action), Tile(item.position)});
                return;
            }
            case Type::ForceAttack:
            {
                const Vec2<int32_t>& tile = data.dataForceAttack.pos;
                // Forced attacks are refused in town.
                if (!level || !isTileNearLevel(*level, tile.x, tile.y) || level->isTown())
                    return;
                player.forceAttack(tile);
                return;
            }
            case Type::CastSpell:
            {
                const auto& tile = data.dataCastSpell;
                if (!level || !isTileNearLevel(*level, tile.x, tile.y))
                    return;
                // castSpell refuses spell 0 and uncastable spells itself, so an empty active spell
                // does nothing.
                player.castSpell(mActiveSpell, Vec2<int32_t>(tile.x, tile.y));
                return;
            }
            case Type::ChangeLevel:
            {
                uint8_t direction = data.dataChangeLevel.direction;
                // Direction 1 goes to the next level and 0 to the previous one. Any other byte is
                // refused, and a dead player cannot change level.
                if (!level || direction > 1 || player.isDead())
                    return;
                int32_t index = direction == 1 ? level->getNextLevel() : level->getPreviousLevel();
                // A negative index means there is no level in that direction.
                if (index < 0)
                    return;
                GameLevel* destination = world.getLevel(static_cast<size_t>(index));
                if (!destination)
                    return;
                // Going to the next level lands at its up stairs, and going back lands at its down
                // stairs.
                Vec2<int32_t> stairs = direction == 1 ? destination->upStairsPos() : destination->downStairsPos();
                // The largest radius lets the search go as far as it needs. If it still finds
                // nothing, the stairs tile itself is used.
                Vec2<int32_t> spot = destination->getFreeSpotNear(stairs, std::numeric_limits<int32_t>::max());
                if (spot == Vec2<int32_t>::invalid())
                    spot = stairs;
                // The player always arrives facing south.
                player.teleport(destination, Position(spot, Misc::Direction(Misc::Direction8::south)));
                return;
            }
            case Type::InventorySlotClicked:
            {
                const EquipTarget& slot = data.dataInventorySlotClicked.slot;
                if (!slot.isValid())
                    return;
                // A click on the cursor slot while the cursor already holds an item is ignored.
                if (slot.type == EquipTargetType::cursor && !player.mInventory.getCursorHeld().isEmpty())
                    return;
                player.mInventory.slotClicked(slot);
                return;
            }
            case Type::SetActiveSpell:
            {
                int32_t spell = data.dataSetActiveSpell.spell;
                if (!isSpellChoice(spell))
                    return;
                mActiveSpell = SpellId(spell);
                return;
            }
            case Type::ConfigureSpellHotkey:
            {
                const auto& configure = data.dataConfigureSpellHotkey;
                if (!isHotkey(configure.hotkey) || !isSpellChoice(configure.spell))
                    return;
                // A spell sits on at most one hotkey. With spell S on key 0, binding S to key 2
                // leaves key 0 none and key 2 holding S. Binding none only sets the chosen key to
                // none.
                for (SpellId& bound : mSpellHotkey)
                {
                    if (bound == SpellId(configure.spell))
                        bound = SpellId::none;
                }
                mSpellHotkey[static_cast<size_t>(configure.hotkey)] = SpellId(configure.spell);
                return;
            }
            case Type::SpellHotkey:
            {
                int32_t hotkey = data.dataSpellHotkey.hotkey;
                if (!isHotkey(hotkey))
                    return;
                // A key bound to nothing makes the active spell none.
                mActiveSpell = mSpellHotkey[static_cast<size_t>(hotkey)];
                return;
            }
            case Type::SplitGoldStackIntoCursor:
            {
                const auto& split = data.dataSplitGoldStackIntoCursor;
                // No level is needed: the gold moves only inside the inventory.
                player.mInventory.splitGoldIntoCursor(split.invX, split.invY, split.count, world.getItemFactory());
                return;
            }
            case Type::BuyItem:
            {
                // Items are matched by storeId in the basic stock list.
                std::vector<StoreItem>& stock = world.getStoreData().griswoldBasicItems;
                auto entry =
                    std::find_if(stock.begin(), stock.end(),
                                 [&](const StoreItem& offered) { return offered.storeId == data.dataBuyItem.itemId; });
                if (entry == stock.end())
                    return;
                int32_t price = entry->item.getPrice();
                // Both checks come before any change, so a refused purchase costs nothing.
                if (player.mInventory.getTotalGold() < price ||
                    !player.mInventory.getInv(EquipTargetType::inventory).canFitItem(entry->item))
                    return;
                // Gold is taken and the item placed before the erase, because the entry points
                // into stock and erasing it invalidates it.
                player.mInventory.takeOutGold(price);
                player.mInventory.autoPlaceItem(entry->item, PlacementCheckOrder::automatic);
                stock.erase(entry);
                return;
            }
            case Type::SellItem:
            {
                const EquipTarget& location = data.dataSellItem.itemLocation;
                // The gold must have room once the item is gone; otherwise the sale
                // is refused and nothing is lost.
                if (!player.mInventory.canSellItem(location))
                    return;
                // The price is read while the item is still at the location, before remove takes
                // it out.
                int32_t price = player.mInventory.getItemAt(location).getPrice();
                Item sold = player.mInventory.remove(location);
                // canSellItem has passed, so a real item must come out.
                release_assert(!sold.isEmpty());
                player.mInventory.placeGold(price, world.getItemFactory());
                return;
            }
            case Type::None:
            case Type::PlayerJoined:
            case Type::PlayerLeft:
                // The world handles joins and leaves; None is never made.
                return;
        }
        // Any other type byte is dropped like the rest.
    }
}
