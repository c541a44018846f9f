// The game program as a user runs it: a real window on an X server (CTest
// runs this suite under xvfb-run with a screen larger than the window), real
// keys from xdotool, a screenshot read back at a pixel of the synthetic town,
// and the process's own exit status.

#include <tests/apps/ombrevel/startup/gamewindow.h>

#include <tests/fixtures/subprocess.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace std::chrono_literals;
    using StartupTests::GameWindow;
    using StartupTests::Stage;

    void xdotool(std::vector<std::string> arguments)
    {
        StartupTests::runXTool("xdotool", std::move(arguments));
    }

    /// The pointer over the window, which then takes the keyboard.
    void focus(const GameWindow& game)
    {
        game.pointAt(200, 200);
        game.focus();
    }

    /// Holds ctrl while q is pressed, as a person does. The game reads the
    /// modifiers as its last poll left them, and a software-rendered frame
    /// can take a few hundred milliseconds: ctrl is held well around q.
    void quitChord(const GameWindow& game)
    {
        focus(game);
        xdotool({"keydown", "ctrl"});
        std::this_thread::sleep_for(1000ms);
        xdotool({"key", "q"});
        std::this_thread::sleep_for(1000ms);
        xdotool({"keyup", "ctrl"});
    }

    TEST(GameProgramX11, theTownShowsWithTheFrameRateTitleAndOnlyASecondCloseRequestEndsAPausedGame)
    {
        Stage stage;
        stage.useSyntheticGame();
        GameWindow game(stage, {"--level", "0", "--seed", "1"});
        ASSERT_TRUE(game.findWindow()) << game.output();

        std::string title;
        const std::regex rate(R"(Ombrevel \([0-9]+(\.[0-9]+)? FPS\))");
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline && !std::regex_match(title, rate))
        {
            title = StartupTests::runXTool("xdotool", {"getwindowname", game.id()}).out;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(std::regex_match(title, rate)) << title;

        // Open ground of the synthetic town, away from the hero's sprite: the
        // town's ground pieces are palette entries 40 and 41.
        EXPECT_THAT(game.pixel(280, 280), testing::AnyOf("srgb(40,215,37)", "srgb(41,214,44)"));

        focus(game);
        xdotool({"key", "Pause"});
        quitChord(game);
        EXPECT_TRUE(game.process().runsFor(1500ms)) << "Quit ended a paused game";
        game.process().signal(SIGTERM);
        EXPECT_TRUE(game.process().runsFor(1500ms)) << "the first close request ended a paused game";
        EXPECT_EQ(game.terminate(10s), 0) << game.output();
    }

    TEST(GameProgramX11, theQuitKeyEndsTheGameWithStatusZero)
    {
        Stage stage;
        stage.useSyntheticGame();
        GameWindow game(stage, {"--level", "0", "--seed", "1"});
        ASSERT_TRUE(game.findWindow()) << game.output();
        quitChord(game);
        ASSERT_FALSE(game.process().runsFor(15s));
        const Fixtures::ProcessResult& result = game.process().wait(0ms);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.signal, 0);
    }
}
