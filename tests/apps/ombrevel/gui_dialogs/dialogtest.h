#pragma once

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/guitest/guitest.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A game in the synthetic town, with its eight NPCs and one hero, under the
// real interface, built frame by frame headless: the tests talk to the NPCs,
// press keys in the dialogs and read what each dialog offers.

namespace DialogTest
{
    using KzGui::CharacterDialoguePopup;
    using UpdateResult = CharacterDialoguePopup::UpdateResult;

    class DialogFixture : public testing::Test
    {
    protected:
        DialogFixture();
        ~DialogFixture() override;

        /// One interface frame in the game.
        void frame();
        /// `count` world ticks with no input.
        void tick(int32_t count = 1);

        /// The town NPC of the id.
        KzWorld::Actor& npc(const std::string& npcId);
        KzWorld::Player& hero() { return *world->getCurrentPlayer(); }
        KzGui::DialogManagerImpl& dialogs() { return gui->dialogs(); }
        CharacterDialoguePopup& top();
        CharacterDialoguePopup::DialogData topData() { return top().getDialogData(); }

        /// Talks to the NPC and draws the dialog once.
        void talkTo(const std::string& npcId);
        /// Makes option `option` of the top dialog active with the arrow keys
        /// and chooses it with Enter.
        void choose(int32_t option);
        /// Presses and releases a key over two frames.
        void press(Input::Key key);
        /// A left click, then a frame with the button up, so the next click counts anew.
        void clickAt(float x, float y);

        /// The first base item (by id) the predicate accepts, made by the factory.
        KzWorld::Item findItem(const std::function<bool(const KzWorld::Item&)>& accept) const;
        /// Leaves exactly `gold` in the hero's main inventory.
        void setGold(int32_t gold);
        /// Empties the hero's main inventory and belt.
        void emptyBags();
        /// Fills every free cell of the main inventory with one-cell items that
        /// are not gold.
        void fillMainInventory();

        /// The texts of the lines of a dialog's options, option by option.
        static std::vector<std::vector<std::string>> texts(const CharacterDialoguePopup::DialogData& data);

        GuiTesting::GuiHarness harness;
        KzWorld::ItemFactory items;
        KzWorld::PlayerFactory players;
        TestDoubles::FakeMultiplayer endpoint;
        std::unique_ptr<KzWorld::World> world;
        std::unique_ptr<KzGui::GuiManagerImpl> gui;
        KzWorld::HoverStatus hover;
    };
}
