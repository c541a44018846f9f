/*
 * Turns the engine's input actions into queued inputs for the current player, and also keeps the
 * hover status and a short mouse block. Keyboard actions become level changes or spell selections.
 * Mouse actions become attacks, casts, pickups, drags or tile and actor targeting, chosen by
 * Shift, by whether the cursor holds an item and by what lies under the pointer. Inputs wait in
 * one vector until getAndClearInputs hands them all over. Each notify looks up the world and
 * player afresh and does nothing without a current player.
 */
#include <apps/ombrevel/engine/localinputhandler.h>

#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/guiservices.h>
#include <apps/ombrevel/kzworld/itemmap.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>

#include <utility>

namespace Engine
{
    namespace
    {
        // An item is held when the inventory's cursor slot is not empty; while one is held, clicks
        // target tiles instead of casting, attacking or dragging.
        bool holdsItem(const KzWorld::Player& player)
        {
            return !player.mInventory.getCursorHeld().isEmpty();
        }
    }

    LocalInputHandler::LocalInputHandler(EngineMain& engine) : mEngine(engine) {}

    void LocalInputHandler::addInput(const KzWorld::PlayerInput& input)
    {
        mInputs.push_back(input);
    }

    std::vector<KzWorld::PlayerInput> LocalInputHandler::getAndClearInputs()
    {
        // Clearing after the move leaves the member in a known empty state, since a moved-from
        // vector is only valid but unspecified.
        std::vector<KzWorld::PlayerInput> inputs = std::move(mInputs);
        mInputs.clear();
        return inputs;
    }

    void LocalInputHandler::blockInput()
    {
        // Counting stays off until unblockInput, so the block holds for as long as the interface
        // keeps it; the 2 is the tail counted down afterwards.
        mBlockedFrames = 2;
        mCountingDown = false;
    }

    void LocalInputHandler::unblockInput()
    {
        mCountingDown = true;
    }

    void LocalInputHandler::update()
    {
        // Example: blockInput sets 2. After unblockInput, the first update leaves 1 and the second
        // reaches 0 and switches counting off, so mouse actions pass again from then on.
        if (mCountingDown && mBlockedFrames > 0)
        {
            mBlockedFrames--;
            if (mBlockedFrames == 0)
                mCountingDown = false;
        }
    }

    void LocalInputHandler::notify(KeyboardInputAction action)
    {
        KzWorld::World* world = mEngine.world();
        KzWorld::Player* player = world ? world->getCurrentPlayer() : nullptr;
        if (!player)
            return;
        const int32_t id = player->getId();

        switch (action)
        {
            // The level-change input carries a direction flag: 1 for down, 0 for up.
            case KeyboardInputAction::Changelvldwn:
                addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::ChangeLevelData{1}, id));
                break;
            case KeyboardInputAction::Changelvlup:
                addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::ChangeLevelData{0}, id));
                break;
            case KeyboardInputAction::SpellHotkeyF5:
            case KeyboardInputAction::SpellHotkeyF6:
            case KeyboardInputAction::SpellHotkeyF7:
            case KeyboardInputAction::SpellHotkeyF8:
            {
                // In the spell-selection menu the same keys bind the hovered spell.
                KzGui::GuiManager* gui = mEngine.guiManager();
                if (gui && gui->isSpellSelectionMenuShown())
                    break;
                auto* behaviour = dynamic_cast<KzWorld::PlayerBehaviour*>(player->getBehaviour());
                if (!behaviour)
                    break;
                // The four hotkey actions are consecutive values, so F5 maps to slot 0 and F8 to
                // slot 3 of mSpellHotkey.
                size_t hotkey = size_t(int32_t(action) - int32_t(KeyboardInputAction::SpellHotkeyF5));
                KzWorld::SpellId spell = behaviour->mSpellHotkey[hotkey];
                // An empty slot produces no input.
                if (spell != KzWorld::SpellId::none)
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::SetActiveSpellData{int32_t(spell)}, id));
                break;
            }
            default: break;
        }
    }

    void LocalInputHandler::notify(MouseInputAction action, Vec2<int> position, bool mouseDown,
                                   const Input::KeyboardModifiers& modifiers)
    {
        // Blocked mouse actions are dropped before the hover status is touched, so it keeps its
        // last value.
        if (mBlockedFrames > 0)
            return;
        KzWorld::World* world = mEngine.world();
        KzWorld::Player* player = world ? world->getCurrentPlayer() : nullptr;
        if (!player)
            return;
        const int32_t id = player->getId();
        // The tile is looked up lazily, only in the branches that use it.
        auto tileUnderPointer = [&] { return world->getTileByScreenPos(position).tile; };

        switch (action)
        {
            case MouseInputAction::RightButtonPressed:
            {
                Vec2<int32_t> tile = tileUnderPointer();
                if (!holdsItem(*player))
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::CastSpellData{tile.x, tile.y}, id));
                else
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::TargetTileData{tile.x, tile.y}, id));
                break;
            }
            case MouseInputAction::MouseMoved:
            {
                // A held left press keeps dragging over tiles as the mouse moves, except with
                // Shift or with an item on the cursor.
                if (mouseDown && !modifiers.shift && !holdsItem(*player))
                {
                    Vec2<int32_t> tile = tileUnderPointer();
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::DragOverTileData{tile.x, tile.y}, id));
                }
                // The status is reset on every move so an old target does not linger; an actor
                // under the pointer takes precedence over an item.
                mHoverStatus = KzWorld::HoverStatus();
                if (KzWorld::Actor* actor = world->targetedActor(position))
                    mHoverStatus.mHoveredActorId = actor->getId();
                else if (KzWorld::PlacedItemData* item = world->targetedItem(position))
                    mHoverStatus.mHoveredItemTile = item->getTile().pos;
                break;
            }
            case MouseInputAction::LeftButtonPressed:
            {
                Vec2<int32_t> tile = tileUnderPointer();
                KzWorld::Actor* actor = nullptr;
                KzWorld::PlacedItemData* item = nullptr;
                KzGui::GuiManager* gui = mEngine.guiManager();
                KzWorld::GameLevel* level = player->getLevel();
                // Order decides the click: Shift force-attacks the tile, then an actor is
                // targeted, then a floor item is picked up, then a door or a held item targets the
                // tile, otherwise the player drags there. The item branch can still run with Shift
                // held or an item on the cursor when the earlier branches do not apply.
                if (modifiers.shift && !holdsItem(*player))
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::ForceAttackData{tile}, id));
                else if (!modifiers.shift && (actor = world->targetedActor(position)) && !holdsItem(*player))
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::TargetActorData{actor->getId()}, id));
                else if ((item = world->targetedItem(position)))
                {
                    // The inventory open: the item goes onto the cursor; closed: into the inventory.
                    uint8_t toCursor = gui && gui->isInventoryShown() ? 1 : 0;
                    addInput(KzWorld::PlayerInput(
                        KzWorld::PlayerInput::TargetItemOnFloorData{item->getTile().pos, toCursor}, id));
                }
                else if ((level && level->isDoor(tile)) || holdsItem(*player))
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::TargetTileData{tile.x, tile.y}, id));
                else
                    addInput(KzWorld::PlayerInput(KzWorld::PlayerInput::DragOverTileData{tile.x, tile.y}, id));
                break;
            }
            case MouseInputAction::LeftButtonReleased:
            case MouseInputAction::RightButtonReleased: break;
        }
    }
}
