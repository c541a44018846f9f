/*
 * Checks the main dialog of every town NPC against a table of talk-data keys, and also the gossip
 * sounds the dialogs write, the smith's and witch's sell filters, and how a missing menu text is
 * reported. townCases gives for each NPC id its greeting sound, the keys of its header lines and
 * the keys of each option's lines; expectedLine turns a key into the MenuEntry a line should hold,
 * taking the text from the NPC's own mTalkData so the tests never rely on the texts themselves.
 * The table runs three tests for each NPC, named by the id without its "NPC" prefix.
 */
#include <tests/apps/ombrevel/gui_dialogs/dialogtest.h>

#include <apps/ombrevel/gui/shopdialogs.h>
#include <apps/ombrevel/gui/talkdialogs.h>
#include <apps/ombrevel/gui/towndialogs.h>
#include <apps/ombrevel/kzworld/actor.h>

#include <sstream>

namespace DialogTest
{
    namespace
    {
        using KzGui::MenuEntry;
        using KzGui::TextColor;

        class TownDialogsTest : public DialogFixture
        {
        };

        struct TownCase
        {
            const char* npcId;
            const char* greeting;
            std::vector<std::string> headerKeys;
            /// The keys of the options' lines; "" for an empty line.
            std::vector<std::vector<std::string>> optionKeys;
        };

        // An introduction option is its text followed by an empty line; the boy's runs over three
        // texts and then an empty line, after his talk option.
        const std::vector<std::string> intro = {"introduction", ""};
        const std::vector<std::string> wirtIntro = {"introduction1", "introduction2", "introduction3", ""};

        const TownCase townCases[] = {
            {"NPCsmith",
             "sfx/towners/Bsmith44.wav",
             {"introductionHeader1", "introductionHeader2"},
             {intro, {"talk"}, {"buyBasic"}, {"buyPremium"}, {"sell"}, {"repair"}, {"quit"}}},
            {"NPCtavern",
             "sfx/towners/tavown36.wav",
             {"introductionHeader1", "introductionHeader2"},
             {intro, {"talk"}, {"quit"}}},
            {"NPCdrunk", "sfx/towners/Drunk27.wav", {"introductionHeader"}, {intro, {"talk"}, {"quit"}}},
            {"NPCmaid", "sfx/towners/Bmaid31.wav", {"introductionHeader"}, {intro, {"talk"}, {"quit"}}},
            {"NPCboy", "sfx/towners/Pegboy32.wav", {"introductionHeader"}, {{"talk"}, wirtIntro, {"look"}, {"quit"}}},
            {"NPChealer",
             "sfx/towners/Healer37.wav",
             {"introductionHeader1", "introductionHeader2"},
             {intro, {"talk"}, {"heal"}, {"buy"}, {"quit"}}},
            {"NPCwitch",
             "sfx/towners/Witch38.wav",
             {"introductionHeader"},
             {intro, {"talk"}, {"buy"}, {"sell"}, {"recharge"}, {"quit"}}},
            {"NPCstorytell",
             "sfx/towners/storyt25.wav",
             {"introductionHeader"},
             {intro, {"talk"}, {"identify"}, {"quit"}}},
        };

        /// The colour and selectable flag a line of that key has.
        MenuEntry expectedLine(const KzWorld::Actor& npc, const std::string& key, bool wirt)
        {
            // An empty key stands for a blank line that is white and cannot be chosen.
            if (key.empty())
                return {"", TextColor::white, false};
            // at() throws for a key the NPC lacks, so a wrong table fails the test instead of
            // expecting an empty line.
            const std::string& text = npc.mTalkData.at(key);
            // Only "introduction" itself is golden and unselectable; the boy's "introduction1" to
            // "introduction3" fall through to white selectable lines, and talk is the one blue
            // line.
            if (key == "introduction")
                return {text, TextColor::golden, false};
            if (key == "talk")
                return {text, TextColor::blue, true};
            (void)wirt;
            return {text, TextColor::white, true};
        }

        class TownDialogTable : public DialogFixture, public testing::WithParamInterface<TownCase>
        {
        };

        TEST_P(TownDialogTable, talkingShowsTheNpcsHeaderAndOptionsAndPlaysItsGreeting)
        {
            const TownCase& expected = GetParam();
            const KzWorld::Actor& talker = npc(expected.npcId);
            talkTo(expected.npcId);

            ASSERT_EQ(dialogs().size(), 1u);
            // A fresh dialog is narrow and only the greeting has been played.
            EXPECT_FALSE(top().isWide());
            EXPECT_EQ(harness.threads.sounds, std::vector<std::string>{expected.greeting});

            CharacterDialoguePopup::DialogData data = topData();
            ASSERT_EQ(data.header.size(), expected.headerKeys.size());
            for (size_t i = 0; i < data.header.size(); i++)
                EXPECT_EQ(data.header[i],
                          (MenuEntry{talker.mTalkData.at(expected.headerKeys[i]), TextColor::golden, false}));

            ASSERT_EQ(data.options.size(), expected.optionKeys.size());
            // Each option has exactly one action.
            EXPECT_EQ(data.actions.size(), data.options.size());
            for (size_t k = 0; k < data.options.size(); k++)
            {
                ASSERT_EQ(data.options[k].size(), expected.optionKeys[k].size()) << "option " << k;
                for (size_t line = 0; line < data.options[k].size(); line++)
                    EXPECT_EQ(data.options[k][line], expectedLine(talker, expected.optionKeys[k][line], false))
                        << "option " << k << " line " << line;
            }
        }

        TEST_P(TownDialogTable, optionsWithoutAShopOrGossipLeaveTheDialogAsItIsAndQuitClosesIt)
        {
            const TownCase& expected = GetParam();
            talkTo(expected.npcId);
            CharacterDialoguePopup* dialog = &top();

            // The last option, quit, is left out, as are talk, buyBasic and sell, which open
            // further dialogs; each other action returns DoNothing and opens nothing.
            for (size_t k = 0; k + 1 < expected.optionKeys.size(); k++)
            {
                const std::string& key = expected.optionKeys[k][0];
                if (key == "talk" || key == "buyBasic" || key == "sell")
                    continue;
                EXPECT_EQ(topData().actions[k](), UpdateResult::DoNothing) << key;
                EXPECT_EQ(dialogs().size(), 1u) << key;
            }

            // Quit closes every dialog and stops the sound exactly once.
            choose(int32_t(expected.optionKeys.size()) - 1);
            EXPECT_TRUE(dialogs().empty());
            EXPECT_EQ(harness.threads.soundStops, 1);
            (void)dialog;
        }

        TEST_P(TownDialogTable, choosingTheFirstOptionAtOnceOpensGossipOnlyForTheBoy)
        {
            const TownCase& expected = GetParam();
            talkTo(expected.npcId);
            // Enter at once chooses the first option, which is talk only for the boy; for the
            // others it is the introduction and nothing opens.
            press(Input::Key::returnKey);

            const bool talkFirst = expected.optionKeys[0][0] == "talk";
            ASSERT_EQ(dialogs().size(), talkFirst ? 2u : 1u);
            if (talkFirst)
            {
                EXPECT_NE(dynamic_cast<KzGui::TalkDialog*>(&top()), nullptr);
                // The talk dialog comes without a sound of its own.
                EXPECT_EQ(harness.threads.sounds.size(), 1u);
            }
        }

        // substr(3) drops the "NPC" prefix, so the tests are named smith, tavern and so on.
        INSTANTIATE_TEST_SUITE_P(EveryTownNpc, TownDialogTable, testing::ValuesIn(townCases),
                                 [](const testing::TestParamInfo<TownCase>& info)
                                 { return std::string(info.param.npcId).substr(3); });

        TEST_F(TownDialogsTest, aDialogWritesItsGossipSoundsOnlyIntoTheEntriesItKnows)
        {
            KzWorld::Actor& smith = npc("NPCsmith");
            // Entries the dialog knows get a fixed sound path even when blanked, while the
            // "griswold" entry keeps its own sound.
            smith.mGossipData["general1"].talkAudio = "";
            smith.mGossipData["wirt"].talkAudio = "";
            smith.mGossipData["griswold"] = {"About me.", "kept.wav"};
            talkTo("NPCsmith");
            EXPECT_EQ(smith.mGossipData.at("general1").talkAudio, "sfx/towners/bsmith45.wav");
            EXPECT_EQ(smith.mGossipData.at("wirt").talkAudio, "sfx/towners/bsmith55.wav");
            EXPECT_EQ(smith.mGossipData.at("griswold").talkAudio, "kept.wav");

            // Again: the same paths, and no entry added.
            const size_t entries = smith.mGossipData.size();
            // The first dialog is closed before talking again; the second talk writes the same
            // paths and adds no entry.
            dialogs().popDialog();
            talkTo("NPCsmith");
            EXPECT_EQ(smith.mGossipData.at("general1").talkAudio, "sfx/towners/bsmith45.wav");
            EXPECT_EQ(smith.mGossipData.size(), entries);

            KzWorld::Actor& drunk = npc("NPCdrunk");
            drunk.mGossipData["ogden"] = {"About the inn.", ""};
            talkTo("NPCdrunk");
            // The drunk's dialog fills in its own sound for the "ogden" entry.
            EXPECT_EQ(drunk.mGossipData.at("ogden").talkAudio, "sfx/towners/drunk35.wav");
        }

        TEST_F(TownDialogsTest, talkingToAnActorWithoutATownNpcIdOpensNothing)
        {
            // The hero has no town NPC id and a null actor is ignored too; neither opens a dialog
            // or plays a sound.
            dialogs().talk(&hero());
            dialogs().talk(nullptr);
            frame();
            EXPECT_TRUE(dialogs().empty());
            EXPECT_TRUE(harness.threads.sounds.empty());
        }

        TEST_F(TownDialogsTest, theSmithAndTheWitchTakeComplementaryItems)
        {
            const KzWorld::Item potion =
                findItem([](const KzWorld::Item& item) { return item.getType() == KzWorld::ItemType::misc; });
            const KzWorld::Item staff =
                findItem([](const KzWorld::Item& item) { return item.getType() == KzWorld::ItemType::staff; });
            const KzWorld::Item sword =
                findItem([](const KzWorld::Item& item) { return item.getType() == KzWorld::ItemType::sword; });
            // The witch takes the misc item and the staff but not the sword; the smith takes only
            // the sword.
            EXPECT_TRUE(KzGui::AdriaDialog::adriaSellFilter(potion));
            EXPECT_TRUE(KzGui::AdriaDialog::adriaSellFilter(staff));
            EXPECT_FALSE(KzGui::AdriaDialog::adriaSellFilter(sword));
            EXPECT_FALSE(KzGui::GriswoldDialog::griswoldSellFilter(potion));
            EXPECT_FALSE(KzGui::GriswoldDialog::griswoldSellFilter(staff));
            EXPECT_TRUE(KzGui::GriswoldDialog::griswoldSellFilter(sword));

            emptyBags();
            KzWorld::CharacterInventory& bags = hero().mInventory;
            bags.autoPlaceItem(potion);
            bags.autoPlaceItem(sword);
            // Opens the NPC's sell list, collects the first line of each option, then pops both
            // the sell list and the NPC's dialog.
            auto offered = [&](const std::string& npcId, int32_t sellOption)
            {
                talkTo(npcId);
                choose(sellOption);
                EXPECT_NE(dynamic_cast<KzGui::ShopSellDialog*>(&top()), nullptr);
                std::vector<std::string> names;
                const CharacterDialoguePopup::DialogData data = topData();
                for (const auto& option : data.options)
                    names.push_back(option[0].text);
                dialogs().popDialog();
                dialogs().popDialog();
                return names;
            };
            // The smith's sell option is number 4, the witch's number 3, and each offers only the
            // one item it takes, then Quit.
            EXPECT_EQ(offered("NPCsmith", 4),
                      (std::vector<std::string>{sword.descriptionForMerchants()[0].text, "Quit"}));
            EXPECT_EQ(offered("NPCwitch", 3),
                      (std::vector<std::string>{potion.descriptionForMerchants()[0].text, "Quit"}));
        }

        TEST_F(TownDialogsTest, aMissingMenuTextBecomesAnEmptyLineReportedOncePerNpcAndKey)
        {
            KzWorld::Actor& smith = npc("NPCsmith");
            smith.mTalkData.erase("buyPremium");
            smith.mTalkData.erase("introductionHeader2");
            testing::internal::CaptureStderr();
            talkTo("NPCsmith");
            frame();
            frame();
            std::string reported;
            std::istringstream lines(testing::internal::GetCapturedStderr());
            // Only lines starting with "NPC " are kept, so other output on stderr does not count.
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("NPC "))
                    reported += line + "\n";

            CharacterDialoguePopup::DialogData data = topData();
            // A missing header text becomes an empty golden line, and a missing option text an
            // empty white line that can still be chosen.
            EXPECT_EQ(data.header[1], (MenuEntry{"", TextColor::golden, false}));
            EXPECT_EQ(data.options[3], (std::vector<MenuEntry>{{"", TextColor::white, true}}));
            // Each missing key is reported exactly once, header key first, although the dialog was
            // drawn on three frames.
            EXPECT_EQ(reported, "NPC \"NPCsmith\" has no menu text \"introductionHeader2\"\n"
                                "NPC \"NPCsmith\" has no menu text \"buyPremium\"\n");
        }
    }
}
