/*
 * Checks the behaviour of the dialog stack on top of DialogFixture. It covers NPC talk and shop
 * dialogs opening and closing, box centring and darkening, the scroll slider, options without
 * actions, a level change clearing NPC dialogs, and messages for a lost server and a failed save.
 * ScriptedDialog returns whatever DialogData the test built, so arbitrary option lists can be
 * pushed. LostEndpoint reports a lost connection once the test sets its flag. Tests drive input
 * through the harness and frame(), then inspect dialogs(), top() and the images the harness
 * recorded as drawn.
 */
#include <tests/apps/ombrevel/gui_dialogs/dialogtest.h>

#include <apps/ombrevel/gui/shopdialogs.h>
#include <apps/ombrevel/gui/talkdialogs.h>
#include <apps/ombrevel/gui/towndialogs.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <components/misc/programlocation.h>
#include <tests/fixtures/syntheticdialogs.h>
#include <tests/fixtures/tempdir.h>

#include <filesystem>

namespace DialogTest
{
    namespace
    {
        using KzGui::MenuEntry;
        using KzGui::TextColor;

        class DialogStackTest : public DialogFixture
        {
        protected:
            // Fails the test, without stopping it, unless exactly one image was drawn for request;
            // with none drawn it returns a default DrawnImage, so the caller's later checks fail
            // instead of reading past an empty vector.
            GuiTesting::DrawnImage onlyImageOf(const std::string& request)
            {
                std::vector<GuiTesting::DrawnImage> drawn = harness.imagesOf(request);
                EXPECT_EQ(drawn.size(), 1u) << request;
                return drawn.empty() ? GuiTesting::DrawnImage{} : drawn[0];
            }
        };

        /// A box whose options the test gives.
        class ScriptedDialog final : public CharacterDialoguePopup
        {
        public:
            ScriptedDialog(KzGui::GuiManagerImpl& gui, DialogData data)
                : CharacterDialoguePopup(gui, false, ""), mData(std::move(data))
            {
            }
            // Returns a copy of the data moved in at construction, so each call gives the same
            // options and actions.
            DialogData getDialogData() override { return mData; }

        private:
            DialogData mData;
        };

        /// An endpoint whose server went away after the game began.
        class LostEndpoint final : public TestDoubles::FakeMultiplayer
        {
        public:
            // Reports a lost connection only once a test sets lost.
            bool hasConnectionBeenLost() const override { return lost; }
            bool lost = false;
        };

        TEST_F(DialogStackTest, aTalkDialogOpensSilentlyAndClosingItShowsTheNpcDialogAsItWas)
        {
            talkTo("NPCsmith");
            // Option 1 of the smith's dialog opens a TalkDialog above it, giving a stack of two.
            choose(1);
            ASSERT_EQ(dialogs().size(), 2u);
            EXPECT_NE(dynamic_cast<KzGui::TalkDialog*>(&top()), nullptr);
            // The smith's talk line is the only sound logged.
            EXPECT_EQ(harness.threads.soundLog, std::vector<std::string>{"play sfx/towners/Bsmith44.wav"});

            // The Pause key closes the top dialog through the interface.
            gui->popModalDlg();
            frame();
            ASSERT_EQ(dialogs().size(), 1u);
            EXPECT_NE(dynamic_cast<KzGui::GriswoldDialog*>(&top()), nullptr);
            // The smith's dialog comes back with option 1 still active, as it was when the talk
            // opened.
            EXPECT_EQ(top().activeOption(), 1);
            // Closing the talk dialog stops its sound.
            EXPECT_EQ(harness.threads.soundLog.back(), "stop");
        }

        TEST_F(DialogStackTest, eachBoxIsCentredOnItsOwnSizeAndDarkenedFromThreePixelsIn)
        {
            talkTo("NPCsmith");
            // Option 2 of the smith's dialog opens the buy dialog.
            choose(2);
            ASSERT_NE(dynamic_cast<KzGui::ShopBuyDialog*>(&top()), nullptr);
            GuiTesting::DrawnImage wide = onlyImageOf("data/textbox.cel");
            // Centred on a 1280 by 960 screen: x is (1280 - width) / 2, so a box 600 wide would
            // start at 340.
            EXPECT_EQ(wide.x1, (1280 - Fixtures::wideDialogBoxWidth) / 2);
            EXPECT_EQ(wide.y1, (960 - Fixtures::dialogBoxHeight) / 2);
            EXPECT_EQ(wide.x2 - wide.x1, Fixtures::wideDialogBoxWidth);

            dialogs().showMessage("Look out");
            frame();
            // Only the top box is drawn; the shop's wide box is not drawn while the message covers
            // it.
            EXPECT_TRUE(harness.imagesOf("data/textbox.cel").empty());
            GuiTesting::DrawnImage narrow = onlyImageOf("data/textbox2.cel");
            // Computed in float because the narrow box's corners are compared exactly, and an odd
            // difference leaves a half pixel.
            const float x = float(1280 - Fixtures::narrowDialogBoxWidth) / 2;
            const float y = float(960 - Fixtures::dialogBoxHeight) / 2;
            EXPECT_EQ(narrow.x1, x);
            EXPECT_EQ(narrow.y1, y);
            EXPECT_EQ(narrow.x2, x + Fixtures::narrowDialogBoxWidth);
            EXPECT_EQ(narrow.y2, y + Fixtures::dialogBoxHeight);

            // The darkening is black.png drawn with the Checkerboard effect, 3 pixels inside each
            // edge of the box.
            GuiTesting::DrawnImage dark = onlyImageOf(Misc::getResourcesPath().str() + "/black.png");
            EXPECT_EQ(dark.id.effect, uint8_t(Render::ImageEffect::Checkerboard));
            EXPECT_EQ(dark.x1, x + 3);
            EXPECT_EQ(dark.y1, y + 3);
            EXPECT_EQ(dark.x2, x + Fixtures::narrowDialogBoxWidth - 3);
            EXPECT_EQ(dark.y2, y + Fixtures::dialogBoxHeight - 3);
        }

        TEST_F(DialogStackTest, aLongListScrollsWithTheSliderArrowsAndFollowsTheActiveOption)
        {
            // The stock becomes twelve copies of the same sword, the second field running from 100
            // to 111, so the list is longer than the box can show.
            std::vector<KzWorld::StoreItem>& stock = world->getStoreData().griswoldBasicItems;
            const KzWorld::Item sword =
                findItem([](const KzWorld::Item& item) { return item.getType() == KzWorld::ItemType::sword; });
            stock.clear();
            for (uint32_t id = 0; id < 12; id++)
                stock.push_back({sword, 100 + id});
            talkTo("NPCsmith");
            choose(2);
            frame();

            std::vector<GuiTesting::DrawnImage> slider = harness.imagesOf("data/textslid.cel");
            // Three slider images: the track (frame 13), the up arrow (frame 9) and the down arrow
            // (frame 8), in that order.
            ASSERT_EQ(slider.size(), 3u);
            EXPECT_EQ(slider[0].id.frame, 13u);
            EXPECT_EQ(slider[1].id.frame, 9u);
            EXPECT_EQ(slider[2].id.frame, 8u);
            EXPECT_EQ(top().scroll().y, 0);

            const GuiTesting::DrawnImage down = slider[2];
            clickAt(down.x1 + 2, down.y1 + 2);
            // One click on the down arrow scrolls by one line of 19 pixels.
            EXPECT_EQ(top().scroll().y, 19);
            const GuiTesting::DrawnImage up = slider[1];
            clickAt(up.x1 + 2, up.y1 + 2);
            EXPECT_EQ(top().scroll().y, 0);

            // Stepping down past the visible lines brings the active option into view.
            harness.moveMouse(0, 0);
            // The mouse is put in the corner, off the options, so only the keys below change the
            // active option.
            frame();
            const int32_t first = top().activeOption();
            for (int32_t step = 0; step < 8; step++)
                press(Input::Key::down);
            // Eight presses move the active option down by eight, past the visible lines, so the
            // list must have scrolled.
            EXPECT_EQ(top().activeOption(), first + 8);
            EXPECT_GT(top().scroll().y, 0);
        }

        TEST_F(DialogStackTest, theSliderRepeatsAHeldArrowPagesOnItsTrackAndFollowsItsDraggedThumb)
        {
            CharacterDialoguePopup::DialogData data;
            // Forty options, far more than the box shows, so the thumb has room to travel.
            for (int32_t option = 0; option < 40; option++)
                data.options.push_back({{"option", TextColor::white, true}});
            dialogs().pushDialog(std::make_unique<ScriptedDialog>(*gui, data));
            // The list's height is known from its first frame on.
            frame();
            // The second frame draws the slider with the height measured in the first.
            frame();
            const std::vector<GuiTesting::DrawnImage> slider = harness.imagesOf(CharacterDialoguePopup::sliderPath);
            ASSERT_EQ(slider.size(), 3u);
            const GuiTesting::DrawnImage track = slider[0];
            const GuiTesting::DrawnImage up = slider[1];
            const GuiTesting::DrawnImage down = slider[2];
            // One page is the span from the up arrow's top to the down arrow's bottom; a press on
            // the track scrolls by this much.
            const float page = down.y2 - up.y1;
            const float line = 19;
            // Two pixels in from the track's left edge; every press and drag on the track uses
            // this x.
            const auto x = int32_t(track.x1 + 2);
            auto pressAt = [&](int32_t atX, float atY)
            {
                // The true here and the false in release press and let go of the left button at
                // that point, and each is followed by a frame.
                harness.bridge->handleGuiMouseEvent(atX, int32_t(atY), Input::Key::mouseLeft, true, false);
                frame();
            };
            auto release = [&](int32_t atX, float atY)
            {
                harness.bridge->handleGuiMouseEvent(atX, int32_t(atY), Input::Key::mouseLeft, false, false);
                frame();
            };
            auto dragTo = [&](float atY)
            {
                // Only moves the mouse, so the thumb follows only while the button is still held.
                harness.moveMouse(x, int32_t(atY));
                frame();
            };

            // Held on the lower arrow: a line at once, then nothing until the
            // key repeat delay has passed, then a line at each repeat.
            harness.moveMouse(int32_t(down.x1 + 2), int32_t(down.y1 + 2));
            // The mouse hovers over the arrow for a frame before it is pressed there.
            frame();
            pressAt(int32_t(down.x1 + 2), down.y1 + 2);
            EXPECT_EQ(top().scroll().y, line);
            const ImGuiIO& io = ImGui::GetIO();
            // Counts frames since the press at 60 per second, stopping before the frame whose time
            // reaches KeyRepeatDelay; with a 0.25 s delay it stops at frames = 14, because 15/60
            // is no longer below it.
            int32_t frames = 1;
            while (float(frames + 1) / 60 < io.KeyRepeatDelay)
            {
                frame();
                frames++;
            }
            EXPECT_EQ(top().scroll().y, line);
            // The repeats expected in half a second, 0.5 / KeyRepeatRate; a 0.05 s rate gives 10.
            // The loop runs 31 frames, half a second at 60 per second plus one.
            const auto repeats = int32_t(0.5f / io.KeyRepeatRate);
            for (int32_t i = 0; i < int32_t(0.5f * 60) + 1; i++)
                frame();
            EXPECT_GE(top().scroll().y, line * float(repeats));
            release(int32_t(down.x1 + 2), down.y1 + 2);
            // After the release no further repeat may scroll.
            const float afterRelease = top().scroll().y;
            frame();
            EXPECT_EQ(top().scroll().y, afterRelease);

            // The thumb dragged past either end of the track gives the first
            // and the last line, and stays where it was let go. It lies at the
            // track's top once the list is back at its start.
            while (top().scroll().y > 0)
            {
                // Each click on the up arrow takes two frames, repeated until the list is back at
                // its start.
                harness.click(int32_t(up.x1 + 2), int32_t(up.y1 + 2));
                frame();
                frame();
            }
            // At the start the thumb lies at the track's top, so this press grabs it.
            pressAt(x, track.y1 + 1);
            dragTo(track.y2 + 50);
            const float end = top().scroll().y;
            // The end lies more than one page down, which the page steps below depend on.
            EXPECT_GT(end, page);
            dragTo(track.y1 - 50);
            EXPECT_EQ(top().scroll().y, 0);
            dragTo(track.y2 + 50);
            EXPECT_EQ(top().scroll().y, end);
            // Released past the end; the later drag without the button must leave the scroll where
            // it was.
            release(x, track.y2 + 50);
            dragTo(track.y1 - 50);
            EXPECT_EQ(top().scroll().y, end);
            // At the end the down arrow cannot scroll any further.
            harness.click(int32_t(down.x1 + 2), int32_t(down.y1 + 2));
            frame();
            frame();
            EXPECT_EQ(top().scroll().y, end);

            // A press on the track above the thumb goes up a page, below it down a page.
            pressAt(x, track.y1 + 1);
            release(x, track.y1 + 1);
            // The thumb now sits at the track's bottom, so the press at the top lies above it and
            // goes up one page.
            EXPECT_EQ(top().scroll().y, end - page);
            pressAt(x, track.y1 + 1);
            release(x, track.y1 + 1);
            // Clamped at 0 when the end is less than two pages down.
            EXPECT_EQ(top().scroll().y, std::max(end - 2 * page, 0.0f));
            harness.moveMouse(x, int32_t(track.y2 - 2));
            frame();
            pressAt(x, track.y2 - 2);
            release(x, track.y2 - 2);
            // For example, with an end of 500 and a page of 200, the scroll goes 500, 300, 100,
            // then back down to 300.
            EXPECT_EQ(top().scroll().y, std::min(std::max(end - 2 * page, 0.0f) + page, end));
        }

        TEST_F(DialogStackTest, optionsWithoutAnActionAndEnterOnAnEmptyListRunNothing)
        {
            int ran = 0;
            CharacterDialoguePopup::DialogData data;
            data.options = {{{"first", TextColor::white, true}},
                            {{"second", TextColor::white, true}},
                            {{"third", TextColor::white, true}}};
            // The actions are fewer than the options: the first is an empty function, the second
            // counts, and the third option has no entry at all.
            data.actions = {{},
                            [&ran]()
                            {
                                ran++;
                                return UpdateResult::DoNothing;
                            }};
            dialogs().pushDialog(std::make_unique<ScriptedDialog>(*gui, data));
            frame();
            // Neither this Return on the first active option nor choosing the third option runs
            // anything or closes the box.
            press(Input::Key::returnKey);
            choose(2);
            EXPECT_EQ(ran, 0);
            EXPECT_EQ(dialogs().size(), 1u);
            choose(1);
            EXPECT_EQ(ran, 1);

            // A box with no options at all; Return must leave it open, so two dialogs remain.
            dialogs().pushDialog(std::make_unique<ScriptedDialog>(*gui, CharacterDialoguePopup::DialogData{}));
            frame();
            press(Input::Key::returnKey);
            EXPECT_EQ(dialogs().size(), 2u);
        }

        TEST_F(DialogStackTest, aLevelChangeClosesTheNpcDialogsAndKeepsTheGamesOwnMessages)
        {
            // A second level the world can move the hero to, made like the town.
            const KzWorld::GameLevel& town = *world->getLevel(0);
            Level::Level map(Level::Dun(16, 16), "levels/towndata/town.til", "levels/towndata/town.min",
                             "levels/towndata/town.sol", "levels/towndata/town.cel", "levels/towndata/towns.cel", {},
                             {2, 2}, {28, 28}, {}, -1, 1);
            // Inserted at index 1, with the level numbered 1.
            world->insertLevel(1, std::make_unique<KzWorld::GameLevel>(*world, std::move(map), 1));

            talkTo("NPCsmith");
            choose(2);
            ASSERT_NE(dynamic_cast<KzGui::ShopBuyDialog*>(&top()), nullptr);
            dialogs().showMessage("Connection lost");
            frame();
            // The smith's dialog, the buy dialog and the message.
            ASSERT_EQ(dialogs().size(), 3u);

            world->setLevel(1);
            ASSERT_NE(hero().getLevel(), &town);
            // The frame after the move closes the NPC dialogs and keeps only the game's message.
            frame();
            ASSERT_EQ(dialogs().size(), 1u);
            EXPECT_EQ(topData().header, (std::vector<MenuEntry>{{"Connection lost", TextColor::golden, false}}));
            // Closing the NPC dialogs stops the talk sound.
            EXPECT_EQ(harness.threads.soundLog.back(), "stop");

            // Once there, the stack works as before.
            press(Input::Key::returnKey);
            EXPECT_TRUE(dialogs().empty());
        }

        TEST_F(DialogStackTest, aServerLostInGameIsToldOnceInAMessage)
        {
            LostEndpoint lostEndpoint;
            // The local endpoint replaces the fixture's one until the end of the test.
            harness.engine.endpoint = &lostEndpoint;
            frame();
            EXPECT_TRUE(dialogs().empty());

            lostEndpoint.lost = true;
            frame();
            // Two frames with the flag set still give a single message, not one for each frame.
            frame();
            ASSERT_EQ(dialogs().size(), 1u);
            EXPECT_EQ(topData().header, (std::vector<MenuEntry>{{"Connection lost", TextColor::golden, false}}));
            press(Input::Key::returnKey);
            frame();
            // The flag stays set, yet no new message follows once the first is closed.
            EXPECT_TRUE(dialogs().empty());
            // Points the engine back at the fixture's endpoint before lostEndpoint goes out of
            // scope.
            harness.engine.endpoint = &endpoint;
        }

        TEST_F(DialogStackTest, aSaveThatFailsIsToldInAMessage)
        {
            Fixtures::TempDir directory;
            const std::filesystem::path previous = std::filesystem::current_path();
            // saveGame writes to the relative save.sav, which is here made a directory inside the
            // temporary directory, so the save fails.
            std::filesystem::current_path(directory.path());
            std::filesystem::create_directory("save.sav");

            harness.engine.paused = true;
            frame();
            // Two frames with paused set bring up the pause menu.
            frame();
            // Return, as the game delivers it: the menus get Accept and the GUI
            // sees the key go down in the same frame, in which the message
            // box is made. The box must not take that key as its "OK".
            gui->notify(Engine::KeyboardInputAction::Accept);
            harness.keyDown(Input::Key::returnKey);
            // Keeps the save's failure report out of the test output.
            testing::internal::CaptureStderr();
            frame();
            testing::internal::GetCapturedStderr();
            // Restored before any assertion can end the test early, so a failed check cannot leave
            // the process in the temporary directory.
            std::filesystem::current_path(previous);
            harness.keyUp(Input::Key::returnKey);
            frame();

            // A failed save still unpauses the engine.
            EXPECT_FALSE(harness.engine.paused);
            ASSERT_EQ(dialogs().size(), 1u);
            EXPECT_EQ(topData().header, (std::vector<MenuEntry>{{"Could not save game", TextColor::golden, false}}));
            EXPECT_EQ(harness.imagesOf(CharacterDialoguePopup::narrowBoxPath).size(), 1u);

            // The next Return is its own and closes the box.
            press(Input::Key::returnKey);
            EXPECT_TRUE(dialogs().empty());
        }
    }
}
