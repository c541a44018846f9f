// The game program as a user runs it: a real window on an X server (CTest
// runs this suite under xvfb-run with a screen larger than the window), real
// keys from xdotool, a screenshot read back at a pixel of the synthetic town,
// and the process's own exit status.

#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/apps/ombrevel/startup/xsession.h>

#include <tests/fixtures/subprocess.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace std::chrono_literals;
    using StartupTests::inheritedEnvironment;
    using StartupTests::Stage;

    /// Runs a tool of this process's X session; its standard output without the last newline.
    std::string tool(const std::string& name, std::vector<std::string> arguments, int* status = nullptr)
    {
        StartupTests::ToolResult result = StartupTests::runXTool(name, std::move(arguments));
        if (status)
            *status = result.status;
        return result.out;
    }

    /// The game as a user starts it: its window on this X server at (20, 20).
    class Game
    {
    public:
        explicit Game(const std::vector<std::string>& arguments)
        {
            stage.useSyntheticGame();
            // The drivers the test environment names (offscreen) would win over
            // ones added after them.
            std::vector<std::string> environment;
            for (const std::string& variable : inheritedEnvironment())
                if (variable.rfind("SDL_VIDEODRIVER=", 0) != 0 && variable.rfind("SDL_AUDIODRIVER=", 0) != 0)
                    environment.push_back(variable);
            environment.push_back("SDL_VIDEODRIVER=x11");
            environment.push_back("SDL_AUDIODRIVER=dummy");
            std::vector<std::string> argv{stage.program};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            process = std::make_unique<Fixtures::ChildProcess>(stage.program, argv, stage.directory, environment);
        }

        /// The window's id once it is mapped; empty when it did not appear in time.
        std::string findWindow(std::chrono::milliseconds timeout = 30s)
        {
            auto deadline = std::chrono::steady_clock::now() + timeout;
            while (std::chrono::steady_clock::now() < deadline)
            {
                int status = 0;
                std::string found =
                    tool("xdotool",
                         {"search", "--onlyvisible", "--pid", std::to_string(process->pid()), "--name", "^Ombrevel"},
                         &status);
                if (status == 0 && !found.empty())
                    return found.substr(0, found.find('\n'));
                if (!process->runsFor(100ms))
                    break;
            }
            return "";
        }

        void focus(const std::string& window)
        {
            tool("xdotool", {"mousemove", "--sync", "--window", window, "200", "200"});
            tool("xdotool", {"windowfocus", "--sync", window});
        }

        /// Holds ctrl while q is pressed, as a person does. The game reads the
        /// modifiers as its last poll left them, and a software-rendered frame
        /// can take a few hundred milliseconds: ctrl is held well around q.
        void quitChord(const std::string& window)
        {
            focus(window);
            tool("xdotool", {"keydown", "ctrl"});
            std::this_thread::sleep_for(1000ms);
            tool("xdotool", {"key", "q"});
            std::this_thread::sleep_for(1000ms);
            tool("xdotool", {"keyup", "ctrl"});
        }

        /// What the program said, once it has been ended.
        std::string output()
        {
            const Fixtures::ProcessResult& result = process->wait(0ms);
            return result.out + result.err;
        }

        /// Whether the process is still running `wait` later.
        bool stillRunningAfter(std::chrono::milliseconds wait) { return process->runsFor(wait); }

        Stage stage;
        std::unique_ptr<Fixtures::ChildProcess> process;
    };

    TEST(GameProgramX11, theTownShowsWithTheFrameRateTitleAndOnlyASecondCloseRequestEndsAPausedGame)
    {
        Game game({"--level", "0", "--seed", "1"});
        std::string window = game.findWindow();
        ASSERT_FALSE(window.empty()) << game.output();

        std::string title;
        const std::regex rate(R"(Ombrevel \([0-9]+(\.[0-9]+)? FPS\))");
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline && !std::regex_match(title, rate))
        {
            title = tool("xdotool", {"getwindowname", window});
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(std::regex_match(title, rate)) << title;

        // Open ground of the synthetic town, away from the hero's sprite: the
        // town's ground pieces are palette entries 40 and 41.
        std::string shot = game.stage.root.file("shot.png");
        tool("import", {"-window", window, shot});
        std::string pixel = StartupTests::pixelAt(shot, 280, 280);
        EXPECT_THAT(pixel, testing::AnyOf("srgb(40,215,37)", "srgb(41,214,44)"));

        game.focus(window);
        tool("xdotool", {"key", "Pause"});
        game.quitChord(window);
        EXPECT_TRUE(game.stillRunningAfter(1500ms)) << "Quit ended a paused game";
        game.process->signal(SIGTERM);
        EXPECT_TRUE(game.stillRunningAfter(1500ms)) << "the first close request ended a paused game";
        game.process->signal(SIGTERM);
        ASSERT_FALSE(game.process->runsFor(10s));
        EXPECT_EQ(game.process->wait(0ms).exitStatus, 0) << game.process->wait(0ms).err;
    }

    TEST(GameProgramX11, theQuitKeyEndsTheGameWithStatusZero)
    {
        Game game({"--level", "0", "--seed", "1"});
        std::string window = game.findWindow();
        ASSERT_FALSE(window.empty()) << game.output();
        game.quitChord(window);
        ASSERT_FALSE(game.process->runsFor(15s));
        const Fixtures::ProcessResult& result = game.process->wait(0ms);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.signal, 0);
    }
}
