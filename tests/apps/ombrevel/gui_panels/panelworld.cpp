/*
 * Implements the PanelTest fixture. It builds a 16 x 16 town world, creates heroes into it, and
 * wires the world, the GUI manager, the player factory and the fake multiplayer endpoint into the
 * harness engine. Tests reach that state through helpers that pass the game state, clicks and
 * frames to the harness and drain the inputs the GUI queues. It also reads each drawn image's tint
 * and prints player inputs readably in failure messages.
 */
#include <tests/apps/ombrevel/gui_panels/panelworld.h>

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/random/dummyrng.h>

namespace KzWorld
{
    // Placed in KzWorld so that googletest's argument-dependent lookup finds it when printing
    // mismatched inputs.
    void PrintTo(const PlayerInput& input, std::ostream* out)
    {
        *out << "input type " << int32_t(input.mType) << " of actor " << input.mActorId;
        if (input.mType == PlayerInput::Type::InventorySlotClicked)
        {
            // Only the member matching mType is read, so each branch reads the data its input type
            // carries.
            const EquipTarget& slot = input.mData.dataInventorySlotClicked.slot;
            *out << " {slot " << int32_t(slot.type) << ", " << slot.posX << ", " << slot.posY << "}";
        }
        else if (input.mType == PlayerInput::Type::SetActiveSpell)
        {
            *out << " {spell " << input.mData.dataSetActiveSpell.spell << "}";
        }
    }
}

namespace PanelTesting
{
    namespace
    {
        /// A dialog that only stands on the stack.
        class IdleDialog final : public KzGui::CharacterDialoguePopup
        {
        public:
            // UpdateResult::DoNothing keeps the dialog on the stack until setState pops it. Its
            // presence alone makes the game count as having a dialog open.
            explicit IdleDialog(KzGui::GuiManagerImpl& gui) : CharacterDialoguePopup(gui, false, "") {}

            UpdateResult update() override { return UpdateResult::DoNothing; }
            DialogData getDialogData() override { return {}; }
        };

    }

    // Fills every cell of the 16 x 16 ground with tile 1 and builds the level from the town's
    // tile, block, solidity and sprite files.
    std::unique_ptr<KzWorld::GameLevel> makeTown(KzWorld::World& world)
    {
        Level::Dun ground(16, 16);
        for (int32_t y = 0; y < 16; y++)
            for (int32_t x = 0; x < 16; x++)
                ground.get(x, y) = 1;
        Level::Level map(std::move(ground), "levels/towndata/town.til", "levels/towndata/town.min",
                         "levels/towndata/town.sol", "levels/towndata/town.cel", "levels/towndata/towns.cel", {},
                         {2, 2}, {28, 28}, {}, -1, 1);
        return std::make_unique<KzWorld::GameLevel>(world, std::move(map), 0);
    }

    // Walks the frame's draw commands and quads in the same order the harness lists images, so the
    // n-th quad found lines up with the n-th listed image. The tint is read from each quad's first
    // vertex.
    std::vector<TintedImage> tintedImagesOf(GuiTesting::GuiHarness& harness, const std::string& request)
    {
        // The harness lists the images command by command and quad by quad;
        // the same walk finds each quad's first vertex.
        const uint32_t index = harness.services.indexOf(request);
        const Render::GuiFrameDump& dump = harness.dump();
        std::vector<GuiTesting::DrawnImage> all = harness.images();
        std::vector<TintedImage> result;
        size_t next = 0;
        const uint32_t atlas = harness.services.fonts().getAtlasSpriteIndex();
        for (const Render::GuiDrawCommand& command : dump.getCommands())
        {
            const Render::GuiImageId id = Render::unpackGuiImageId(command.textureId);
            // Font atlas commands and commands with sprite index 0 are skipped here. That matches
            // the images the harness lists, which keeps next aligned with all.
            if (id.spriteCacheIndex == atlas || id.spriteCacheIndex == 0)
                continue;
            // Each quad uses six indices. next advances for every quad of a kept command, matching
            // or not, so the alignment with all holds across other sprites.
            for (uint32_t first = 0; first + 6 <= command.elementCount; first += 6, next++)
            {
                if (id.spriteCacheIndex != index)
                    continue;
                const uint16_t vertex = dump.getIndices()[command.indexOffset + first];
                result.push_back({all[next], dump.getVertices()[command.vertexOffset + vertex].colour});
            }
        }
        return result;
    }

    // items and players are initialised after harness, as declared in the header, so the tables
    // they read already exist.
    PanelTest::PanelTest() : items(harness.tables, Random::DummyRng::instance), players(harness.tables, items)
    {
        harness.engine.gui = &gui;
        harness.engine.factory = &players;
        harness.engine.endpoint = &endpoint;
        harness.engine.inGame = true;
        world = std::make_unique<KzWorld::World>(harness.tables, 5);
        // The town must exist before newHero, which teleports the hero onto level 0.
        world->insertLevel(0, makeTown(*world));
        harness.engine.currentWorld = world.get();
        newHero(KzWorld::PlayerClass::warrior);
    }

    // The body runs before the members are destroyed, so the engine no longer points at the world
    // when world is released.
    PanelTest::~PanelTest()
    {
        harness.engine.currentWorld = nullptr;
    }

    KzWorld::Player& PanelTest::newHero(KzWorld::PlayerClass playerClass)
    {
        // An earlier hero stays where it stands; the new one takes the next tile.
        const int32_t x = mHero ? mHero->mMoveHandler.getCurrentPosition().current().x + 1 : 8;
        // The fixture keeps only the raw pointer to the created player.
        mHero = players.create(*world, playerClass).release();
        mHero->teleport(world->getLevel(0), KzWorld::Position({x, 8}, Misc::Direction(Misc::Direction8::south)));
        world->addCurrentPlayer(mHero);
        return *mHero;
    }

    KzWorld::PlayerBehaviour& PanelTest::behaviour()
    {
        // The reference cast throws std::bad_cast if the hero's behaviour is not a
        // PlayerBehaviour.
        return dynamic_cast<KzWorld::PlayerBehaviour&>(*mHero->getBehaviour());
    }

    void PanelTest::give(int32_t baseId, const KzWorld::EquipTarget& target, int32_t count)
    {
        KzWorld::Item item = items.generateBaseItem(KzWorld::ItemId(baseId));
        item.mCount = count;
        // A forced placement puts the item in the given cell without the inventory's usual click
        // handling.
        mHero->mInventory.forcePlaceItem(item, target);
    }

    void PanelTest::emptyHandsAndGrid()
    {
        using KzWorld::EquipTargetType;
        // Clears both hands and all 40 cells of the 10 x 4 grid, so the character test controls
        // the equipped weapon and the grid count.
        for (EquipTargetType type : {EquipTargetType::leftHand, EquipTargetType::rightHand})
            mHero->mInventory.remove({type, 0, 0});
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 10; x++)
                mHero->mInventory.remove({EquipTargetType::inventory, x, y});
    }

    void PanelTest::setState(GameState state)
    {
        harness.engine.paused = state == GameState::paused;
        // Pops every modal dialog first, so no state ever stacks a second idle dialog on an
        // earlier one.
        while (gui.isModalDlgShown())
            gui.popModalDlg();
        if (state == GameState::dialogOpen)
            gui.dialogs().pushDialog(std::make_unique<IdleDialog>(gui));
    }

    void PanelTest::frame()
    {
        // The GUI update reads the engine's in-game and paused flags set by setState, together
        // with the fixture's hover status.
        harness.frame([this] { gui.update(harness.engine.inGame, harness.engine.paused, hover); });
    }

    void PanelTest::clickInventory(float x, float y)
    {
        click(inventoryX + x, sidePanelY + y);
    }

    void PanelTest::clickControlPanel(float x, float y)
    {
        click(controlPanelX + x, controlPanelY + y);
    }

    void PanelTest::click(float x, float y)
    {
        // The harness click presses and releases at the point, and the first frame handles the
        // press.
        harness.click(int32_t(x), int32_t(y));
        frame();
        // The button comes up in a frame of its own, so that the next click
        // is a new press.
        frame();
    }

    void PanelTest::rightClick(float x, float y)
    {
        // Presses and releases before drawing either frame, with the mouse moved to the point
        // first so the hover position matches the click.
        harness.moveMouse(int32_t(x), int32_t(y));
        harness.bridge->handleGuiMouseEvent(int32_t(x), int32_t(y), Input::Key::mouseRight, true, false);
        harness.bridge->handleGuiMouseEvent(int32_t(x), int32_t(y), Input::Key::mouseRight, false, false);
        frame();
        frame();
    }

    std::vector<KzWorld::PlayerInput> PanelTest::takeInputs()
    {
        // Drains the queue, so a second call without a new action returns an empty vector.
        return harness.input.getAndClearInputs();
    }

    KzWorld::PlayerInput PanelTest::slotClick(KzWorld::EquipTargetType type, int32_t x, int32_t y) const
    {
        // Tagged with the current hero's id, as the inputs the GUI queues are, so equality holds
        // only for this hero.
        return KzWorld::PlayerInput(KzWorld::PlayerInput::InventorySlotClickedData{{type, x, y}}, mHero->getId());
    }

    KzWorld::PlayerInput PanelTest::spellChoice(int32_t spell) const
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::SetActiveSpellData{spell}, mHero->getId());
    }
}
