/*
 * Tests LocalInputHandler on a live engine in the synthetic town. The fixture sets up a level-0
 * game. Each test sets the fake renderer's tile under the pointer, sends keyboard or mouse actions
 * through notify, and reads back either the queued PlayerInput list through getAndClearInputs or
 * the hover status. Holding an item means putting gold on the hero's cursor, and interface state
 * such as an open inventory or spell selection comes from the FakeGuiManager's flags. Taking the
 * list empties it.
 */
#include <apps/ombrevel/engine/localinputhandler.h>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/itemmap.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/engine_game/enginegame.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{
    using Engine::KeyboardInputAction;
    using Engine::MouseInputAction;
    using Input::KeyboardModifiers;
    using KzWorld::PlayerInput;

    const Vec2<int32_t> smithTile(62, 63);
    // The screen point sent with every mouse action. The tile it lands on comes from the fake's
    // tileUnderPoint, not from these numbers.
    const Vec2<int> pointer(300, 200);

    /// A hero in the synthetic town, the smith standing at (62, 63); the fake
    /// renderer puts the pointer on whatever tile the test names.
    class LocalInputTest : public testing::Test
    {
    protected:
        LocalInputTest()
        {
            // The world, its current player and the engine's input handler are read once after
            // set-up, so the tests can reach them directly.
            game.setUp(EngineTests::EngineGame::onLevel(0));
            world = game.engine->world();
            hero = world->getCurrentPlayer();
            handler = game.engine->localInputHandler();
        }

        void pointAt(Vec2<int32_t> tile)
        {
            // Every later mouse action resolves to this tile until the next call changes it.
            game.renderer.services.tileUnderPoint = KzRender::TileUnderPoint{tile, false};
        }
        void mouse(MouseInputAction action, bool mouseDown = false, bool shift = false)
        {
            KeyboardModifiers modifiers;
            // Only shift is set; the other modifiers keep their defaults.
            modifiers.shift = shift;
            handler->notify(action, pointer, mouseDown, modifiers);
        }
        void holdAnItem()
        {
            // Gold on the cursor is what the tests below treat as holding an item.
            hero->mInventory.setCursorHeld(world->getItemFactory().generateBaseItem(KzWorld::ItemId::gold));
        }
        /// An item lying on a free tile of the town.
        Vec2<int32_t> dropAnItem()
        {
            const Vec2<int32_t> tile(60, 70);
            // The drop is checked where it happens, so a test that relies on this tile fails early
            // if the tile cannot take the item.
            EXPECT_TRUE(world->getCurrentLevel()->dropItem(
                world->getItemFactory().generateBaseItem(KzWorld::ItemId::gold), *hero, KzWorld::Tile(tile)));
            return tile;
        }
        /// An open tile with nothing on it.
        Vec2<int32_t> emptyTile() { return {58, 66}; }
        // Returns the queue and empties it, so a second call straight after gives an empty list.
        std::vector<PlayerInput> taken() { return handler->getAndClearInputs(); }

        EngineTests::EngineGame game;
        KzWorld::World* world = nullptr;
        KzWorld::Player* hero = nullptr;
        Engine::LocalInputHandler* handler = nullptr;
    };

    TEST_F(LocalInputTest, withoutACurrentPlayerKeysAndClicksMakeNothing)
    {
        // With the current player set to null, keys, clicks and moves queue nothing, and no actor
        // is hovered (-1).
        world->addCurrentPlayer(nullptr);
        handler->notify(KeyboardInputAction::SpellHotkeyF5);
        handler->notify(KeyboardInputAction::Changelvldwn);
        pointAt(smithTile);
        mouse(MouseInputAction::LeftButtonPressed, true);
        mouse(MouseInputAction::MouseMoved);
        EXPECT_TRUE(taken().empty());
        EXPECT_EQ(handler->getHoverStatus().mHoveredActorId, -1);
    }

    TEST_F(LocalInputTest, theLevelKeysAskForTheNextAndThePreviousLevelForTheCurrentPlayer)
    {
        handler->notify(KeyboardInputAction::Changelvldwn);
        handler->notify(KeyboardInputAction::Changelvlup);
        handler->notify(KeyboardInputAction::Quit);
        // Down queues ChangeLevelData 1 and up queues 0, in the order sent; Quit adds no player
        // input.
        std::vector<PlayerInput> inputs = taken();
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0], PlayerInput(PlayerInput::ChangeLevelData{1}, hero->getId()));
        EXPECT_EQ(inputs[1], PlayerInput(PlayerInput::ChangeLevelData{0}, hero->getId()));
        EXPECT_TRUE(taken().empty());
    }

    TEST_F(LocalInputTest, aSpellHotkeySelectsItsSpellUnlessNoneIsBoundOrTheSpellSelectionIsOpen)
    {
        auto& behaviour = dynamic_cast<KzWorld::PlayerBehaviour&>(*hero->getBehaviour());
        // Only the second hotkey slot is bound, to spell 7. F5 finds its slot empty and queues
        // nothing, F6 sets spell 7, and F6 again queues nothing while the spell selection is open.
        behaviour.mSpellHotkey[1] = KzWorld::SpellId(7);

        handler->notify(KeyboardInputAction::SpellHotkeyF5);
        EXPECT_TRUE(taken().empty());

        handler->notify(KeyboardInputAction::SpellHotkeyF6);
        std::vector<PlayerInput> inputs = taken();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0], PlayerInput(PlayerInput::SetActiveSpellData{7}, hero->getId()));

        game.gui->spellSelectionShown = true;
        handler->notify(KeyboardInputAction::SpellHotkeyF6);
        EXPECT_TRUE(taken().empty());
    }

    TEST_F(LocalInputTest, aRightClickCastsAtTheTileUnlessAnItemIsHeld)
    {
        pointAt({55, 64});
        mouse(MouseInputAction::RightButtonPressed, true);
        holdAnItem();
        mouse(MouseInputAction::RightButtonPressed, true);
        mouse(MouseInputAction::RightButtonReleased);
        // The first right press casts at (55, 64). With gold held, the same press targets the tile
        // instead, and the release queues nothing.
        std::vector<PlayerInput> inputs = taken();
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0], PlayerInput(PlayerInput::CastSpellData{55, 64}, hero->getId()));
        EXPECT_EQ(inputs[1], PlayerInput(PlayerInput::TargetTileData{55, 64}, hero->getId()));
    }

    TEST_F(LocalInputTest, aLeftClickTargetsWhatIsUnderThePointerInTheOrderOfTheRules)
    {
        const int32_t id = hero->getId();
        KzWorld::Actor* smith = world->getActorAt(smithTile);
        ASSERT_NE(smith, nullptr);
        Vec2<int32_t> itemTile = dropAnItem();
        const Vec2<int32_t> open = emptyTile();

        const struct
        {
            const char* what;
            Vec2<int32_t> tile;
            bool shift;
            bool holding;
            bool inventoryOpen;
            PlayerInput expected;
        } cases[] = {
            {"an actor", smithTile, false, false, false, PlayerInput(PlayerInput::TargetActorData{smith->getId()}, id)},
            {"an actor with shift", smithTile, true, false, false,
             PlayerInput(PlayerInput::ForceAttackData{smithTile}, id)},
            {"an actor holding an item", smithTile, false, true, false,
             PlayerInput(PlayerInput::TargetTileData{smithTile.x, smithTile.y}, id)},
            {"a floor item, inventory closed", itemTile, false, false, false,
             PlayerInput(PlayerInput::TargetItemOnFloorData{itemTile, 0}, id)},
            {"a floor item, inventory open", itemTile, false, false, true,
             PlayerInput(PlayerInput::TargetItemOnFloorData{itemTile, 1}, id)},
            {"a floor item holding an item", itemTile, false, true, false,
             PlayerInput(PlayerInput::TargetItemOnFloorData{itemTile, 0}, id)},
            {"open ground", open, false, false, false, PlayerInput(PlayerInput::DragOverTileData{open.x, open.y}, id)},
            {"open ground holding an item", open, false, true, false,
             PlayerInput(PlayerInput::TargetTileData{open.x, open.y}, id)},
        };
        for (const auto& c : cases)
        {
            // Each case starts with an empty cursor, so gold from the previous case does not carry
            // over.
            hero->mInventory.setCursorHeld(KzWorld::Item());
            if (c.holding)
                holdAnItem();
            game.gui->inventoryShown = c.inventoryOpen;
            pointAt(c.tile);
            mouse(MouseInputAction::LeftButtonPressed, true, c.shift);
            std::vector<PlayerInput> inputs = taken();
            ASSERT_EQ(inputs.size(), 1u) << c.what;
            EXPECT_EQ(inputs[0], c.expected) << c.what;
        }
    }

    TEST(LocalInput, aLeftClickOnADoorTargetsItsTile)
    {
        // The dungeon has doors; the town has none.
        EngineTests::EngineGame game;
        ASSERT_TRUE(game.setUp(EngineTests::EngineGame::onLevel(1)));
        KzWorld::World& world = *game.engine->world();
        KzWorld::GameLevel& level = *world.getCurrentLevel();
        std::optional<Vec2<int32_t>> door;
        // Scans level 1 row by row for the first door tile with no actor and no item on it, so the
        // click can only land on the door.
        for (int32_t y = 0; y < level.height() && !door; y++)
            for (int32_t x = 0; x < level.width() && !door; x++)
                if (level.isDoor({x, y}) && !world.getActorAt({x, y}) && !level.getItemMap().getItemAt({x, y}))
                    door = Vec2<int32_t>(x, y);
        ASSERT_TRUE(door);

        game.renderer.services.tileUnderPoint = KzRender::TileUnderPoint{*door, false};
        game.engine->localInputHandler()->notify(MouseInputAction::LeftButtonPressed, pointer, true, {});
        std::vector<PlayerInput> inputs = game.engine->localInputHandler()->getAndClearInputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0],
                  PlayerInput(PlayerInput::TargetTileData{door->x, door->y}, world.getCurrentPlayer()->getId()));
    }

    TEST_F(LocalInputTest, movingTheMouseHoversAnActorOrElseAFloorItemAndDragsOnlyWithTheButtonHeld)
    {
        Vec2<int32_t> itemTile = dropAnItem();
        const Vec2<int32_t> none(INT_MAX, INT_MAX);

        // An actor under the pointer sets the hovered actor and resets the item tile to (INT_MAX,
        // INT_MAX). A floor item sets the item tile and resets the actor to -1. An empty tile
        // resets both, and moves with no button held queue nothing.
        pointAt(smithTile);
        mouse(MouseInputAction::MouseMoved);
        EXPECT_EQ(handler->getHoverStatus().mHoveredActorId, world->getActorAt(smithTile)->getId());
        EXPECT_EQ(handler->getHoverStatus().mHoveredItemTile, none);

        pointAt(itemTile);
        mouse(MouseInputAction::MouseMoved);
        EXPECT_EQ(handler->getHoverStatus().mHoveredActorId, -1);
        EXPECT_EQ(handler->getHoverStatus().mHoveredItemTile, itemTile);

        pointAt(emptyTile());
        mouse(MouseInputAction::MouseMoved);
        EXPECT_EQ(handler->getHoverStatus().mHoveredActorId, -1);
        EXPECT_EQ(handler->getHoverStatus().mHoveredItemTile, none);
        EXPECT_TRUE(taken().empty());

        // Of the three moves with the button held, only this first one, with no shift and no item
        // held, queues a drag over the empty tile.
        mouse(MouseInputAction::MouseMoved, true);
        mouse(MouseInputAction::MouseMoved, true, true);
        holdAnItem();
        mouse(MouseInputAction::MouseMoved, true);
        std::vector<PlayerInput> inputs = taken();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0], PlayerInput(PlayerInput::DragOverTileData{emptyTile().x, emptyTile().y}, hero->getId()));
    }

    TEST_F(LocalInputTest, whileADialogIsOpenAndForTwoTicksAfterItClosesTheMouseActsOnNothing)
    {
        pointAt(smithTile);
        auto clickAndMove = [&]
        {
            mouse(MouseInputAction::MouseMoved);
            mouse(MouseInputAction::RightButtonPressed, true);
            return taken().size();
        };

        handler->update();
        // An update followed by blockInput stands for a tick with the dialog open; during those
        // ticks clicks queue nothing and no actor is hovered.
        handler->blockInput();
        EXPECT_EQ(clickAndMove(), 0u);
        EXPECT_EQ(handler->getHoverStatus().mHoveredActorId, -1);
        handler->update();
        handler->blockInput();
        EXPECT_EQ(clickAndMove(), 0u);

        // The tick the dialog closes in, and the two after it.
        handler->update();
        handler->unblockInput();
        // The first two ticks after unblocking still act on nothing.
        EXPECT_EQ(clickAndMove(), 0u);
        handler->update();
        handler->unblockInput();
        EXPECT_EQ(clickAndMove(), 0u);
        handler->update();
        handler->unblockInput();
        // On the third unblocked tick, the right press queues one input and the move sets the
        // hovered actor again.
        EXPECT_EQ(clickAndMove(), 1u);
        EXPECT_NE(handler->getHoverStatus().mHoveredActorId, -1);
    }

    TEST_F(LocalInputTest, theInterfacesInputsWaitInOrderUntilTheEndpointTakesThem)
    {
        // An input added through addInput and one made by a key come out in the order they
        // arrived, and the second take is empty.
        handler->addInput(PlayerInput(PlayerInput::SetActiveSpellData{3}, hero->getId()));
        handler->notify(KeyboardInputAction::Changelvldwn);
        std::vector<PlayerInput> inputs = taken();
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0].mType, PlayerInput::Type::SetActiveSpell);
        EXPECT_EQ(inputs[1].mType, PlayerInput::Type::ChangeLevel);
        EXPECT_TRUE(taken().empty());
    }
}
