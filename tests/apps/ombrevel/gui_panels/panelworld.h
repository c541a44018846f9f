#pragma once

#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/guitest/guitest.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// A game in progress for the panel suites: the headless GUI harness, one hero
// of a chosen class standing in a small town of the synthetic game, and the
// GUI manager drawing its in-game frames. Panel windows sit where a 1280 x 960
// window puts them.

namespace KzWorld
{
    /// Failures name the input's type and, for slot clicks and spell choices, its record.
    void PrintTo(const PlayerInput& input, std::ostream* out);
}

namespace PanelTesting
{
    /// Window positions of the synthetic panels in the harness's 1280 x 960 window.
    constexpr float inventoryX = 960;
    constexpr float sidePanelY = 241;
    constexpr float controlPanelX = 320;
    constexpr float controlPanelY = 960 - 144;

    /// How the frame is built: a running game, a paused one, or one with a
    /// dialog open.
    enum class GameState
    {
        running,
        paused,
        dialogOpen,
    };

    /// A town level of 16 x 16 cells of open ground on the synthetic game's town files.
    std::unique_ptr<KzWorld::GameLevel> makeTown(KzWorld::World& world);

    /// One image of a frame with the colour it is tinted with (RGBA, red in the low byte).
    struct TintedImage
    {
        GuiTesting::DrawnImage image;
        uint32_t colour = 0;
    };
    /// Every image of one sprite request in the harness's last frame, in drawing order.
    std::vector<TintedImage> tintedImagesOf(GuiTesting::GuiHarness& harness, const std::string& request);

    class PanelTest : public testing::Test
    {
    protected:
        PanelTest();
        ~PanelTest() override;

        /// Replaces the hero by a new one of the class with its starting kit.
        KzWorld::Player& newHero(KzWorld::PlayerClass playerClass);
        KzWorld::Player& hero() { return *mHero; }
        KzWorld::PlayerBehaviour& behaviour();
        /// Puts the base item into the target's cell (dropping what was there).
        void give(int32_t baseId, const KzWorld::EquipTarget& target, int32_t count = 1);
        /// Takes every item out of the hands and the main inventory.
        void emptyHandsAndGrid();

        /// The game's flags and dialog stack for the next frames.
        void setState(GameState state);
        /// One in-game frame of the GUI manager with the queued input.
        void frame();
        /// A click at a window point, then a frame with the button down and
        /// one with it up again.
        void click(float x, float y);
        void rightClick(float x, float y);
        /// A click at a point of the inventory or control panel window, then one frame.
        void clickInventory(float x, float y);
        void clickControlPanel(float x, float y);
        /// The inputs handed to the local input handler since the last call.
        std::vector<KzWorld::PlayerInput> takeInputs();

        KzWorld::PlayerInput slotClick(KzWorld::EquipTargetType type, int32_t x, int32_t y) const;
        KzWorld::PlayerInput spellChoice(int32_t spell) const;

        GuiTesting::GuiHarness harness;
        TestDoubles::FakeMultiplayer endpoint;
        KzWorld::ItemFactory items;
        KzWorld::PlayerFactory players;
        std::unique_ptr<KzWorld::World> world;
        KzGui::GuiManagerImpl gui{harness.engine};
        KzWorld::HoverStatus hover;

    private:
        KzWorld::Player* mHero = nullptr;
    };
}
