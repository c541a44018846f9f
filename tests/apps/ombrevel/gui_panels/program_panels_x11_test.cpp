// The panels of the game program as a player uses them: a real window on an
// X server (CTest runs this suite under xvfb-run), clicks from xdotool, and
// screenshots read back at pixels whose synthetic colours say which picture
// is drawn there.

#include <tests/apps/ombrevel/startup/gamewindow.h>

#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/syntheticinterface.h>
#include <tests/fixtures/syntheticpanels.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace Synthetic = Fixtures::SyntheticPanels;

    // The 1280 x 960 window and the synthetic panel sizes place everything.
    constexpr int32_t panelX = 1280 / 2 - Synthetic::controlPanelWidth / 2;
    constexpr int32_t panelY = 960 - Synthetic::controlPanelHeight;
    constexpr int32_t sidePanelWidth = Fixtures::SyntheticInterface::panelWidth;
    constexpr int32_t sidePanelHeight = Fixtures::SyntheticInterface::panelHeight;
    constexpr int32_t sidePanelY = (960 - 125 - sidePanelHeight) / 2;
    constexpr int32_t menuY = 960 - 3 * Synthetic::spellIconSize - 144;
    constexpr int32_t iconCentre = Synthetic::spellIconSize / 2;

    /// How ImageMagick names the colour of a palette index of the synthetic sprites.
    std::string colourName(int16_t index)
    {
        const Fixtures::PaletteBuilder palette = Fixtures::PaletteBuilder::distinct(0);
        const auto i = uint8_t(index);
        return StartupTests::srgb({palette.red(i), palette.green(i), palette.blue(i)});
    }

    /// Waits until the point shows the colour; the colour it last showed.
    std::string waitForPixel(const StartupTests::GameWindow& game, int32_t x, int32_t y, const std::string& expected)
    {
        return game.waitFor({{x, y}}, [&](size_t, const std::string& seen) { return seen == expected; })[0];
    }

    /// Waits until the point shows another colour than `before`; the colour
    /// it shows then.
    std::string waitForChange(const StartupTests::GameWindow& game, int32_t x, int32_t y, const std::string& before)
    {
        return game.waitFor({{x, y}}, [&](size_t, const std::string& seen) { return seen != before; })[0];
    }

    TEST(PanelsProgramX11, ThePanelButtonsAndTheSpellMenuWorkWithRealClicks)
    {
        StartupTests::Stage stage;
        stage.useSyntheticGame();
        StartupTests::GameWindow game(stage, {"--level", "0", "--seed", "1"});
        ASSERT_TRUE(game.findWindow()) << game.output();

        // The control panel at the bottom centre in its colours, both globes full.
        EXPECT_EQ(waitForPixel(game, panelX + 50, panelY + 10, colourName(Synthetic::controlPanelColour)),
                  colourName(Synthetic::controlPanelColour));
        EXPECT_EQ(game.pixel(panelX + 96 + Synthetic::globeWidth / 2, panelY + 5),
                  colourName(Synthetic::lifeGlobeColour));
        EXPECT_EQ(game.pixel(panelX + 464 + Synthetic::globeWidth / 2, panelY + 5),
                  colourName(Synthetic::manaGlobeColour));

        // The inventory button opens the inventory at the right edge, the
        // character button the character panel at the left edge: both show
        // the one colour of the side panels' backgrounds, over the town
        // that showed there before.
        const int32_t right = 1280 - sidePanelWidth;
        const std::string townRight = game.pixel(right + 2, sidePanelY + 5);
        const std::string townLeft = game.pixel(5, sidePanelY + 5);
        game.click(panelX + 560 + 35, panelY + 25 + 9);
        const std::string background = waitForChange(game, right + 2, sidePanelY + 5, townRight);
        EXPECT_NE(background, townRight);
        EXPECT_EQ(game.pixel(1280 - 3, sidePanelY + sidePanelHeight - 4), background);
        EXPECT_NE(game.pixel(right - 2, sidePanelY + 5), background) << "the inventory is wider than its picture";
        EXPECT_NE(game.pixel(5, sidePanelY + 5), background) << "the inventory opened on the left";

        game.click(panelX + 10 + 35, panelY + 25 + 9);
        EXPECT_EQ(waitForChange(game, 5, sidePanelY + 5, townLeft), background);
        EXPECT_EQ(game.pixel(sidePanelWidth - 3, sidePanelY + sidePanelHeight - 4), background);
        EXPECT_EQ(game.pixel(right + 2, sidePanelY + 5), background) << "the character panel closed the inventory";
        EXPECT_NE(game.pixel(sidePanelWidth + 2, sidePanelY + 5), background)
            << "the character panel is wider than its picture";

        // The current-spell icon opens the menu; spell 1 (entry 1, icon frame 0)
        // sits second from the right in its bottom row.
        const int32_t entryX = panelX + (640 - 11 * Synthetic::spellIconSize) / 2 + 9 * Synthetic::spellIconSize;
        const int32_t entryY = menuY + 2 * Synthetic::spellIconSize;
        const std::string firstIcon = colourName(Synthetic::spellIconColour);
        game.click(panelX + 565 + iconCentre, panelY + 80 + iconCentre);
        EXPECT_EQ(waitForPixel(game, entryX + iconCentre, entryY + iconCentre, firstIcon), firstIcon);

        // Choosing it closes the menu and shows its icon in the panel.
        game.click(entryX + iconCentre, entryY + iconCentre);
        EXPECT_EQ(waitForPixel(game, panelX + 565 + iconCentre, panelY + 80 + iconCentre, firstIcon), firstIcon);
        EXPECT_NE(game.pixel(entryX + iconCentre, entryY + iconCentre), firstIcon);

        EXPECT_EQ(game.terminate(), 0) << game.output();
    }
}
