/*
 * Drives save and load end to end through GuiManagerImpl. The first test saves from the pause menu
 * of a harness running a town, checks that the file matches the world's save text, and then starts
 * a separate EngineGame from that file and compares the loaded world's text. The second writes a
 * bogus save.sav, goes from the main menu to hero selection and double-clicks Load Game on a fake
 * engine that records load requests but never enters a game. It then checks the error box's text
 * and position, that the screen under it ignores input, and that Cancel and Exit work once the box
 * is closed. Both tests use the relative path "save.sav" inside a scratch directory.
 */
#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/apps/ombrevel/engine_game/enginegame.h>
#include <tests/apps/ombrevel/guitest/guitest.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using TestDoubles::saveText;

    TEST(SaveAndLoadTest, aGameSavedFromThePauseMenuLoadsIntoAFreshEngineAsTheSameWorld)
    {
        GuiTesting::InScratchDirectory scratch;

        std::string saved;
        {
            // The harness and GUI live in an inner block, so they are gone before a second,
            // independent engine loads the file.
            GuiTesting::GameHarness harness;
            KzGui::GuiManagerImpl gui(harness.engine);
            // Set after gui is built, because gui takes the engine in its constructor; the engine
            // reaches the GUI through this pointer.
            harness.engine.gui = &gui;
            KzWorld::HoverStatus hover;
            // Each frame passes inGame as true and the engine's current paused flag, so setting
            // paused below brings up the pause menu on the next frame.
            auto frame = [&] { harness.frame([&] { gui.update(true, harness.engine.paused, hover); }); };
            // Moving the hero to tile (6, 7) and running five ticks gives the save some state to
            // carry across.
            harness.town.placeHero(6, 7);
            for (int i = 0; i < 5; i++)
                harness.town.tick();
            frame();
            harness.engine.paused = true;
            frame();
            // "Save Game" is the active item.
            gui.notify(Engine::KeyboardInputAction::Accept);
            frame();
            // Choosing Save Game also unpauses the engine.
            EXPECT_FALSE(harness.engine.paused);
            // Taken from the same world after the save frame, so the file written must equal the
            // world's current save text.
            saved = saveText(harness.town.world());
        }
        ASSERT_EQ(Fixtures::readFile("save.sav"), saved);

        EngineTests::EngineGame game;
        ASSERT_TRUE(game.setUp(Engine::GameOptions{}));
        // The relative path still resolves inside the scratch directory, which lasts to the end of
        // the test.
        game.engine->startGameFromSave("save.sav");
        EXPECT_TRUE(game.engine->isInGame());
        EXPECT_EQ(saveText(*game.engine->world()), saved);
    }

    TEST(SaveAndLoadTest, aLoadGameThatStartsNoGameIsToldInABoxOverTheHeroSelectionWhereCancelAndExitStillWork)
    {
        GuiTesting::InScratchDirectory scratch;
        // The fake engine records each path it is asked to load in loadedSaves, checked below.
        Fixtures::writeFile("save.sav", "not a saved game\n");
        GuiTesting::GuiHarness harness;
        KzGui::GuiManagerImpl gui(harness.engine);
        harness.engine.gui = &gui;
        KzWorld::HoverStatus hover;
        // The fake engine, like the real one given a damaged save, stays out of a game.
        auto frames = [&](int count)
        {
            // Passes the fake engine's inGame, which stays false, so the GUI keeps showing the
            // front-end menus.
            for (int i = 0; i < count; i++)
                harness.frame([&] { gui.update(harness.engine.inGame, false, hover); });
        };
        frames(1);
        // A click in the main menu window at y 240 that leads to the hero selection, whose window
        // lies at (320, 240).
        harness.click(640, 240 + 192 + 21);
        frames(2);

        // "Load Game" at (262, 377) of the window at (320, 240).
        harness.doubleClick(320 + 262 + 160, 240 + 377 + 16);
        // Four frames let the double-click be handled and the load request reach the engine.
        frames(4);
        EXPECT_EQ(harness.engine.loadedSaves, std::vector<std::string>{"save.sav"});
        // The hero selection is still drawn, once, under the error box.
        EXPECT_EQ(harness.imagesOf("ui_art/selhero.pcx").size(), 1u);

        // The box stays over the hero selection, which takes neither keys nor
        // clicks while it is up; its "OK" closes it.
        ASSERT_EQ(gui.dialogs().size(), 1u);
        EXPECT_EQ(gui.dialogs().top()->getDialogData().header,
                  (std::vector<KzGui::MenuEntry>{{"Could not load game", KzGui::TextColor::golden, false},
                                                 {"The save file is damaged", KzGui::TextColor::white, false},
                                                 {"or from another version", KzGui::TextColor::white, false}}));
        // boxBounds(false) gives the narrow box's rectangle; the drawn box's top-left corner must
        // match it.
        const KzGui::Rect box = KzGui::CharacterDialoguePopup::boxBounds(false);
        const std::vector<GuiTesting::DrawnImage> drawnBox =
            harness.imagesOf(KzGui::CharacterDialoguePopup::narrowBoxPath);
        ASSERT_EQ(drawnBox.size(), 1u);
        EXPECT_EQ(drawnBox[0].x1, box.x);
        EXPECT_EQ(drawnBox[0].y1, box.y);
        // Accept goes to the menus, and the double-click goes to the hero selection; the load
        // count staying at 1 shows that neither was taken while the box is up.
        gui.notify(Engine::KeyboardInputAction::Accept);
        harness.doubleClick(320 + 262 + 160, 240 + 377 + 16);
        frames(4);
        EXPECT_EQ(harness.engine.loadedSaves.size(), 1u);
        // A real Return key, seen by the GUI, is the box's own OK.
        harness.tapKey(Input::Key::returnKey);
        frames(2);
        EXPECT_TRUE(gui.dialogs().empty());
        // Closing the box did not set off another load.
        EXPECT_EQ(harness.engine.loadedSaves.size(), 1u);

        // With the box gone, a click in the hero selection window goes back to the main menu, seen
        // by its mainmenu.pcx being drawn.
        harness.click(320 + 427 + 70, 240 + 422 + 17);
        frames(2);
        EXPECT_EQ(harness.imagesOf("ui_art/mainmenu.pcx").size(), 1u);
        EXPECT_FALSE(harness.engine.stopped);
        // A click in the main menu window that stops the engine; nothing before it had stopped it.
        harness.click(640, 240 + 363 + 21);
        frames(1);
        EXPECT_TRUE(harness.engine.stopped);
    }
}
