// The game program's menus as a user meets them: a real window on an X server
// (CTest runs this suite under xvfb-run with a screen larger than the window),
// real clicks and keys from xdotool, screenshots read back at pixels the menus
// fix, a saved game loaded by a second start, and the exit statuses.

#include <tests/apps/ombrevel/startup/gamewindow.h>

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/syntheticinterface.h>
#include <tests/fixtures/waituntil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    using namespace std::chrono_literals;
    using StartupTests::GameWindow;
    using StartupTests::Pixel;
    using StartupTests::srgb;
    using StartupTests::Stage;

    /// The town's ground pieces are palette entries 40 and 41.
    bool isGround(const std::string& pixel)
    {
        return pixel == "srgb(40,215,37)" || pixel == "srgb(41,214,44)";
    }

    /// Waits until every pixel shows one colour, and says which did not.
    bool waitForColour(const GameWindow& game, const std::vector<Pixel>& pixels, const std::string& colour)
    {
        std::vector<std::string> seen =
            game.waitFor(pixels, [&](size_t, const std::string& pixel) { return pixel == colour; });
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_EQ(seen[i], colour) << "at (" << pixels[i].x << ", " << pixels[i].y << ")";
        return std::all_of(seen.begin(), seen.end(), [&](const std::string& pixel) { return pixel == colour; });
    }

    // In the 1280 x 960 window the 640 x 480 menus sit at (320, 240).
    const std::vector<Pixel> menuCorners = {{322, 242}, {957, 242}, {322, 717}, {957, 717}, {330, 600}};
    // "Single Player" at (385, 432), 510 x 42: the focus markers at its ends.
    const std::vector<Pixel> singlePlayerEnds = {{395, 453}, {885, 453}};
    // Open ground of the town, away from the hero.
    const std::vector<Pixel> townGround = {{280, 280}};

    TEST(GameMenusX11, aGameStartedFromTheMenusIsSavedFromThePauseMenuAndLoadedByTheNextStart)
    {
        Stage stage;
        stage.useSyntheticGame();
        const std::string save = stage.directory + "/save.sav";
        using Fixtures::SyntheticInterface::focus42;
        using Fixtures::SyntheticInterface::mainMenu;
        using Fixtures::SyntheticInterface::portraits;
        using Fixtures::SyntheticInterface::selectHero;
        {
            GameWindow game(stage);
            ASSERT_TRUE(game.findWindow()) << game.output();
            game.focus();
            EXPECT_TRUE(waitForColour(game, menuCorners, srgb(mainMenu)));
            EXPECT_TRUE(waitForColour(game, singlePlayerEnds, srgb(focus42)));

            game.click(640, 453);
            EXPECT_TRUE(waitForColour(game, menuCorners, srgb(selectHero)));
            // Warrior at (262, 278) of the menu, 320 x 33.
            game.doubleClick(742, 534);
            std::vector<std::string> seen =
                game.waitFor(townGround, [](size_t, const std::string& pixel) { return isGround(pixel); });
            ASSERT_TRUE(isGround(seen[0])) << seen[0];

            // The pause menu's title, 296 x 100, over the town above its items.
            game.key("Pause");
            const std::vector<Pixel> title = {{640, 272}};
            seen = game.waitFor(title, [](size_t, const std::string& pixel) { return !isGround(pixel); });
            const std::string titleColour = seen[0];
            EXPECT_FALSE(isGround(titleColour));
            // "Save Game" centred at y 367 to 412.
            game.click(640, 389);
            ASSERT_TRUE(Fixtures::waitUntil([&] { return std::filesystem::exists(save); }, Fixtures::desktopDeadline))
                << game.output();
            // The game runs on: the title is gone and the program still there.
            seen = game.waitFor(title, [&](size_t, const std::string& pixel) { return pixel != titleColour; });
            EXPECT_NE(seen[0], titleColour);
            EXPECT_TRUE(game.process().runsFor(500ms));
            EXPECT_EQ(game.terminate(), 0) << game.output();
        }
        {
            GameWindow game(stage);
            ASSERT_TRUE(game.findWindow()) << game.output();
            game.focus();
            EXPECT_TRUE(waitForColour(game, menuCorners, srgb(mainMenu)));
            game.click(640, 453);
            EXPECT_TRUE(waitForColour(game, menuCorners, srgb(selectHero)));
            // "Load Game" at (262, 377): selected, it shows the empty portrait
            // at (26, 207), 180 x 76.
            game.click(742, 633);
            EXPECT_TRUE(waitForColour(game, {{436, 485}}, srgb(portraits[3])));
            game.doubleClick(742, 633);
            std::vector<std::string> seen =
                game.waitFor(townGround, [](size_t, const std::string& pixel) { return isGround(pixel); });
            EXPECT_TRUE(isGround(seen[0])) << seen[0];
            EXPECT_EQ(game.terminate(), 0) << game.output();
        }
    }

    TEST(GameMenusX11, aDamagedSaveLeavesTheHeroSelectionUpWithOneLineAndCancelAndExitStillWork)
    {
        Stage stage;
        stage.useSyntheticGame();
        Fixtures::writeFile(stage.directory + "/save.sav", "not a saved game\n");
        using Fixtures::SyntheticInterface::mainMenu;
        using Fixtures::SyntheticInterface::selectHero;

        GameWindow game(stage);
        ASSERT_TRUE(game.findWindow()) << game.output();
        game.focus();
        EXPECT_TRUE(waitForColour(game, menuCorners, srgb(mainMenu)));
        game.click(640, 453);
        EXPECT_TRUE(waitForColour(game, menuCorners, srgb(selectHero)));
        game.doubleClick(742, 633);
        // The clicks are taken in order: the load has been tried when Cancel,
        // at (427, 422) of the menu, brings back the start menu.
        game.click(817, 679);
        EXPECT_TRUE(waitForColour(game, menuCorners, srgb(mainMenu)));
        // "Exit Diablo" at (65, 363), 510 x 42.
        game.click(640, 624);
        ASSERT_TRUE(game.waitForExit()) << "Exit Diablo did not end the program";
        const Fixtures::ProcessResult& result = game.process().wait(0ms);
        EXPECT_EQ(result.exitStatus, 0);
        size_t reports = 0;
        for (size_t at = result.err.find("Cannot load the saved game"); at != std::string::npos;
             at = result.err.find("Cannot load the saved game", at + 1))
            reports++;
        EXPECT_EQ(reports, 1u) << result.err;
        EXPECT_EQ(Fixtures::readFile(stage.directory + "/save.sav"), "not a saved game\n");
    }
}
