// The game program as a user runs it: a real window on an X server (CTest
// runs this suite under xvfb-run with a screen larger than the window), real
// keys from xdotool, a screenshot read back at a pixel of the synthetic town,
// and the process's own exit status.

#include <tests/apps/ombrevel/startup/gamewindow.h>

#include <tests/fixtures/subprocess.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace
{
    using StartupTests::GameWindow;
    using StartupTests::Pixel;
    using StartupTests::Stage;

    /// The town's ground pieces are palette entries 40 and 41.
    bool isGround(const std::string& pixel)
    {
        return pixel == "srgb(40,215,37)" || pixel == "srgb(41,214,44)";
    }

    // Open ground of the synthetic town, away from the hero's sprite.
    const std::vector<Pixel> townGround = {{280, 280}};
    // Where the pause menu's title shows over the town.
    const std::vector<Pixel> pauseTitle = {{640, 272}};

    /// Waits until the town shows at the place of the pause menu's title
    /// (`townColour`, what is there without the menu) or until something
    /// else does (`shown`).
    bool waitForPauseMenu(const GameWindow& game, bool shown, const std::string& townColour)
    {
        std::vector<std::string> seen =
            game.waitFor(pauseTitle, [&](size_t, const std::string& pixel) { return (pixel != townColour) == shown; });
        return (seen[0] != townColour) == shown;
    }

    /// Waits for the town on screen, with the pointer over the window, which
    /// then takes the keyboard; the colour at the place of the pause menu's
    /// title.
    std::string waitForTheTown(const GameWindow& game)
    {
        game.pointAt(200, 200);
        game.focus();
        std::vector<std::string> seen =
            game.waitFor(townGround, [](size_t, const std::string& pixel) { return isGround(pixel); });
        EXPECT_TRUE(isGround(seen[0])) << "no town: " << seen[0];
        return game.pixel(pauseTitle[0].x, pauseTitle[0].y);
    }

    TEST(GameProgramX11, theTownShowsWithTheFrameRateTitleAndOnlyASecondCloseRequestEndsAPausedGame)
    {
        Stage stage;
        stage.useSyntheticGame();
        GameWindow game(stage, {"--level", "0", "--seed", "1"});
        ASSERT_TRUE(game.findWindow()) << game.output();

        const std::regex rate(R"(Ombrevel \([0-9]+(\.[0-9]+)? FPS\))");
        const std::string title = game.waitForTitle([&](const std::string& t) { return std::regex_match(t, rate); });
        EXPECT_TRUE(std::regex_match(title, rate)) << title;

        const std::string town = waitForTheTown(game);
        game.key("Pause");
        ASSERT_TRUE(waitForPauseMenu(game, true, town));
        // Quit, then Pause again: once the menu is gone, the game has taken
        // the quit key while paused and run on.
        game.key("ctrl+q");
        game.key("Pause");
        ASSERT_TRUE(waitForPauseMenu(game, false, town));
        EXPECT_TRUE(game.process().runsFor(std::chrono::milliseconds(0))) << "Quit ended a paused game";

        game.key("Pause");
        ASSERT_TRUE(waitForPauseMenu(game, true, town));
        game.process().signal(SIGTERM);
        // Nothing shows that a paused game has taken a close request and
        // ignored it: the game is given a while to end, and must not.
        EXPECT_TRUE(game.process().runsFor(std::chrono::milliseconds(1500)))
            << "the first close request ended a paused game";
        EXPECT_EQ(game.terminate(), 0) << game.output();
    }

    TEST(GameProgramX11, theQuitKeyEndsTheGameWithStatusZero)
    {
        Stage stage;
        stage.useSyntheticGame();
        GameWindow game(stage, {"--level", "0", "--seed", "1"});
        ASSERT_TRUE(game.findWindow()) << game.output();
        (void)waitForTheTown(game);
        game.key("ctrl+q");
        ASSERT_TRUE(game.waitForExit()) << "ctrl+q did not end the game";
        const Fixtures::ProcessResult& result = game.process().wait(std::chrono::milliseconds(0));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.signal, 0);
    }
}
