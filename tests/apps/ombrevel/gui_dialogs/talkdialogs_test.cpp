/*
 * Tests the smith's talk dialog and the gossip popups it opens, driving the game headless through
 * DialogFixture. openSmithsTalk opens the smith's dialog and chooses its talk option; gossipOnce
 * presses Enter on Gossip, copies the popup's text and pops the popup, so the next call starts
 * again from the talk dialog. The tests compare a text save of the world before and after, seed
 * the dialog manager's choice of gossip, read the harness sound log and measure the popup's scroll
 * across world ticks.
 */
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/apps/ombrevel/gui_dialogs/dialogtest.h>

#include <apps/ombrevel/gui/talkdialogs.h>
#include <apps/ombrevel/kzworld/actor.h>

#include <imgui_internal.h>

namespace DialogTest
{
    namespace
    {
        class TalkDialogsTest : public DialogFixture
        {
        protected:
            /// The smith's talk dialog on top of his dialog.
            void openSmithsTalk()
            {
                talkTo("NPCsmith");
                // Option 1 of the smith's dialog is the talk option, after the introduction.
                choose(1);
                ASSERT_NE(dynamic_cast<KzGui::TalkDialog*>(&top()), nullptr);
            }

            /// Chooses "Gossip" and returns the text shown, closing the popup again.
            std::string gossipOnce()
            {
                press(Input::Key::returnKey);
                auto* popup = dynamic_cast<KzGui::TalkDialoguePopup*>(&top());
                if (!popup)
                    return "<no popup>";
                // The text is copied before the popup is popped; the pointer is not used after
                // that.
                std::string text = popup->getTalkData().text;
                gui->popModalDlg();
                frame();
                return text;
            }

            std::string saveText() { return TestDoubles::saveText(*world); }

            float popupScroll() { return ImGui::FindWindowByName("talkPopup")->Scroll.y; }
        };

        TEST_F(TalkDialogsTest, gossipNeverChangesTheWorldAndRepeatsForTheSameInterfaceSeed)
        {
            openSmithsTalk();
            EXPECT_EQ(topData().options[0][0].text, "Gossip");
            const std::string before = saveText();

            // The same seed before each run of six gossips must give the same six texts, and the
            // saved world must not change.
            dialogs().seedGossip(11);
            std::vector<std::string> first;
            for (int i = 0; i < 6; i++)
                first.push_back(gossipOnce());
            EXPECT_EQ(saveText(), before);

            dialogs().seedGossip(11);
            std::vector<std::string> second;
            for (int i = 0; i < 6; i++)
                second.push_back(gossipOnce());
            EXPECT_EQ(first, second);
            for (const std::string& text : first)
                EXPECT_EQ(text.rfind("Smith speaks of ", 0), 0u) << text;
        }

        TEST_F(TalkDialogsTest, aGreetingStillPlayingIsStoppedBeforeTheGossipIsSpoken)
        {
            openSmithsTalk();
            press(Input::Key::returnKey);
            auto* popup = dynamic_cast<KzGui::TalkDialoguePopup*>(&top());
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(popup->isWide());
            const std::string sound = popup->getTalkData().talkAudio;
            EXPECT_EQ(sound.rfind("sfx/towners/bsmith", 0), 0u) << sound;
            // The greeting plays, is stopped, and only then does the gossip's own sound play.
            EXPECT_EQ(harness.threads.soundLog,
                      (std::vector<std::string>{"play sfx/towners/Bsmith44.wav", "stop", "play " + sound}));
        }

        TEST_F(TalkDialogsTest, thePopupTextRisesOnePixelEverySixWorldTicksAndStopsWithTheWorld)
        {
            openSmithsTalk();
            // A single gossip entry of 400 letters, long enough for the popup to scroll, with no
            // sound.
            npc("NPCsmith").mGossipData = {{"general1", {std::string(400, 'w'), ""}}};
            press(Input::Key::returnKey);
            frame();
            const float start = popupScroll();
            // Sixty ticks, each followed by a frame, at one pixel per six ticks: 60 / 6 = 10
            // pixels.
            for (int32_t i = 0; i < 60; i++)
            {
                tick();
                frame();
            }
            frame();
            EXPECT_EQ(popupScroll(), start + 10);

            // Paused, the world does not tick, and the text stays.
            harness.engine.paused = true;
            for (int32_t i = 0; i < 30; i++)
                frame();
            EXPECT_EQ(popupScroll(), start + 10);
        }

        TEST_F(TalkDialogsTest, anNpcWithoutGossipOffersGossipThatDoesNothing)
        {
            openSmithsTalk();
            npc("NPCsmith").mGossipData.clear();
            const size_t sounds = harness.threads.soundLog.size();
            // The Gossip action, called directly, does nothing; Enter leaves the smith's dialog
            // and the talk dialog open and plays no sound.
            EXPECT_EQ(topData().actions[0](), UpdateResult::DoNothing);
            press(Input::Key::returnKey);
            EXPECT_EQ(dialogs().size(), 2u);
            EXPECT_EQ(harness.threads.soundLog.size(), sounds);
        }

        TEST_F(TalkDialogsTest, aMissingTalkTextLeavesAnEmptyHeaderLine)
        {
            // The report of the missing text goes to stderr and is captured, so it stays out of
            // the test output; the header is then one empty golden line.
            npc("NPCsmith").mTalkData.erase("talk");
            testing::internal::CaptureStderr();
            openSmithsTalk();
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(topData().header, (std::vector<KzGui::MenuEntry>{{"", KzGui::TextColor::golden, false}}));
        }
    }
}
