// Two copies of the game program as two users run them: one starts a game,
// the other joins it over the loopback. Each has an X server of its own, as a
// window covered by another reads back black. CTest runs the suite in a
// private network namespace, so the game's fixed port collides with nothing.

#include <tests/apps/ombrevel/startup/gamewindow.h>

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/waituntil.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace std::chrono_literals;
    using StartupTests::Stage;
    using StartupTests::XServer;

    /// Counts the places `needle` starts in `text`.
    size_t occurrences(const std::string& text, const std::string& needle)
    {
        size_t count = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            count++;
        return count;
    }

    std::string readFile(const std::string& path)
    {
        std::ifstream file(path);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    /// One copy of the game on an X server of its own (xvfb-run with a screen
    /// larger than the window), the x11 driver and dummy audio. A small shell
    /// between xvfb-run and the game tells the test where the server listens
    /// and then becomes the game, so the game's process id is the one to
    /// signal; the game's standard output goes to a file the test can read
    /// while it runs.
    class GameOnOwnDisplay
    {
    public:
        explicit GameOnOwnDisplay(const std::vector<std::string>& arguments)
        {
            stage.useSyntheticGame();
            // xvfb-run names the server of its own.
            std::vector<std::string> environment;
            for (std::string& variable : StartupTests::x11GameEnvironment())
                if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("XAUTHORITY=", 0) != 0)
                    environment.push_back(std::move(variable));

            static const std::string xvfbRun = Fixtures::findOnPath("xvfb-run");
            static const std::string shell = Fixtures::findOnPath("sh");
            // The paths reach the shell as arguments, never as part of its script.
            const char* script = "info=$1; out=$2; shift 2\n"
                                 "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" $$ > \"$info.part\"\n"
                                 "mv \"$info.part\" \"$info\"\n"
                                 "exec \"$@\" > \"$out\"\n";
            std::vector<std::string> argv{xvfbRun,    "-a",         "-s",         "-screen 0 1600x1200x24",
                                          shell,      "-c",         script,       "sh",
                                          infoFile(), outputFile(), stage.program};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            process = std::make_unique<Fixtures::ChildProcess>(xvfbRun, argv, stage.directory, environment);
        }

        /// Waits for the X server and the game's window; false when either did
        /// not come in time.
        bool waitForWindow(std::chrono::milliseconds timeout = Fixtures::desktopDeadline)
        {
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            while (std::chrono::steady_clock::now() < deadline && !readInfo())
                if (!process->runsFor(100ms))
                    return false;
            while (std::chrono::steady_clock::now() < deadline)
            {
                StartupTests::ToolResult found = tool("xdotool", {"search", "--onlyvisible", "--name", "^Ombrevel"});
                if (found.status == 0 && !found.out.empty())
                    window = found.out.substr(0, found.out.find('\n'));
                if (!window.empty())
                    return true;
                if (!process->runsFor(100ms))
                    return false;
            }
            return !window.empty();
        }

        StartupTests::ToolResult tool(const std::string& name, std::vector<std::string> arguments) const
        {
            return StartupTests::runXTool(name, std::move(arguments), mServer);
        }

        /// A screenshot of the window, in a file named `name`.
        std::string screenshot(const std::string& name) const
        {
            std::string path = stage.root.file(name + ".png");
            tool("import", {"-window", window, path});
            return path;
        }

        /// waitForPixels on the window, its screenshots in a file named `name`.
        std::vector<std::string> waitFor(const std::string& name, const std::vector<StartupTests::Pixel>& pixels,
                                         const std::function<bool(size_t, const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout) const
        {
            return StartupTests::waitForPixels(window, stage.root.file(name + ".png"), pixels, wanted, timeout,
                                               mServer);
        }

        /// An ordinary left click at (x, y) of the window.
        void click(int x, int y) const
        {
            tool("xdotool", {"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
            tool("xdotool", {"windowfocus", "--sync", window});
            tool("xdotool", {"click", "1"});
        }

        /// What the game has written to standard output so far.
        std::string output() const { return readFile(outputFile()); }

        /// Sends the game, not the shell around it, a signal.
        void signal(int number) const
        {
            if (mPid)
                ::kill(*mPid, number);
        }

        /// Everything the run said, for failure messages once it has ended.
        std::string transcript()
        {
            const Fixtures::ProcessResult& result = process->wait(0ms);
            return output() + result.out + result.err;
        }

        Stage stage;
        std::string window;
        std::unique_ptr<Fixtures::ChildProcess> process;

    private:
        std::string infoFile() const { return stage.root.file("xserver"); }
        std::string outputFile() const { return stage.root.file("game.out"); }

        bool readInfo()
        {
            std::ifstream file(infoFile());
            std::string pid;
            if (!std::getline(file, mServer.display) || !std::getline(file, mServer.authority) ||
                !std::getline(file, pid))
                return false;
            mPid = pid_t(std::stol(pid));
            return true;
        }

        XServer mServer;
        std::optional<pid_t> mPid;
    };

    // The "Players" window's first rectangle is (0, 0, 600, 200): its title bar
    // in the GUI's colour for a focused window's title, its body a dark
    // translucent panel over the town, and the town's ground beyond both edges.
    constexpr const char* titleBarColour = "srgb(41,74,122)";

    /// The town's ground pieces are palette entries 40 and 41.
    bool isGround(const std::string& colour)
    {
        return colour == "srgb(40,215,37)" || colour == "srgb(41,214,44)";
    }

    bool isDark(const std::string& colour)
    {
        int r = 255, g = 255, b = 255;
        return std::sscanf(colour.c_str(), "srgb(%d,%d,%d)", &r, &g, &b) == 3 && r < 48 && g < 48 && b < 48;
    }

    TEST(GamesOverTheLoopback, aClientJoinsTheServersGameAndItsClickWalksItsOwnHero)
    {
        GameOnOwnDisplay server({"--level", "0", "--seed", "9"});
        ASSERT_TRUE(server.waitForWindow()) << server.transcript();
        // Alone, the server is a single-player game: no statistics window.
        EXPECT_NE(StartupTests::pixelAt(server.screenshot("alone"), 300, 5), titleBarColour);

        // Started once the first X server holds its display number, so that
        // the two xvfb-runs never pick the same one.
        const auto clientStart = std::chrono::steady_clock::now();
        GameOnOwnDisplay client({"--connect", "127.0.0.1"});
        while (std::chrono::steady_clock::now() - clientStart < Fixtures::desktopDeadline &&
               client.output().find("RECEIVED MAP\n\n") == std::string::npos)
            if (!client.process->runsFor(100ms))
                break;
        ASSERT_NE(client.output().find("RECEIVED MAP\n\n"), std::string::npos) << "no map in time:\n"
                                                                               << client.transcript();
        ASSERT_TRUE(client.waitForWindow()) << client.transcript();

        // The server draws the window from its next frame on.
        const std::vector<std::string> joined = server.waitFor(
            "joined", {{300, 5}, {590, 5}, {590, 190}, {610, 190}, {590, 210}},
            [](size_t i, const std::string& colour) { return i != 0 || colour == titleBarColour; },
            Fixtures::desktopDeadline);
        EXPECT_EQ(joined[0], titleBarColour);
        EXPECT_EQ(joined[1], titleBarColour);
        EXPECT_TRUE(isDark(joined[2]));
        EXPECT_FALSE(isDark(joined[3]));
        EXPECT_FALSE(isDark(joined[4]));

        // Open ground up and to the left of the client's hero, which the view
        // keeps at the window's centre: once the hero walks, the whole town
        // moves under it. On the server, where the view follows the server's
        // own hero, only the walking hero and the statistics change. The
        // client draws the town once its hero is in the world, and from then
        // on a click walks it.
        const std::vector<std::string> ground = client.waitFor(
            "client-town", {{400, 300}}, [](size_t, const std::string& colour) { return isGround(colour); },
            Fixtures::desktopDeadline);
        ASSERT_TRUE(isGround(ground[0])) << "the client shows no town: " << ground[0];
        const std::string clientBefore = client.screenshot("client-before");
        const std::string serverBefore = server.screenshot("server-before");
        const long windowPixels = 1280L * 960L;
        client.click(400, 300);
        long clientMoved = 0;
        Fixtures::waitUntil(
            [&]
            {
                clientMoved = StartupTests::differingPixels(clientBefore, client.screenshot("client-after"));
                return clientMoved >= windowPixels / 10;
            },
            Fixtures::desktopDeadline);
        EXPECT_GE(clientMoved, windowPixels / 10) << "the client's view did not follow a walking hero";
        const long serverMoved = StartupTests::differingPixels(serverBefore, server.screenshot("server-after"));
        EXPECT_GE(serverMoved, 0);
        EXPECT_LT(serverMoved, windowPixels / 50) << "the click moved the server's view";

        client.signal(SIGTERM);
        server.signal(SIGTERM);
        for (GameOnOwnDisplay* game : {&client, &server})
        {
            ASSERT_FALSE(game->process->runsFor(Fixtures::desktopDeadline)) << "a game ignored SIGTERM";
            const Fixtures::ProcessResult& result = game->process->wait(0ms);
            EXPECT_EQ(result.exitStatus, 0) << game->transcript();
            EXPECT_EQ(result.signal, 0);
        }
        EXPECT_EQ(occurrences(client.output(), "RECEIVED MAP"), 1u) << client.output();
    }
}
