// The game program's menus as a user meets them: a real window on an X server
// (CTest runs this suite under xvfb-run with a screen larger than the window),
// real clicks and keys from xdotool, screenshots read back at pixels the menus
// fix, a saved game loaded by a second start, and the exit statuses.

#include <tests/apps/ombrevel/startup/stage.h>

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/syntheticinterface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
    using namespace std::chrono_literals;
    using StartupTests::Stage;

    std::vector<std::string> inheritedEnvironment()
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; variable++)
            environment.emplace_back(*variable);
        return environment;
    }

    /// Runs a tool of the X session; its standard output without the last newline.
    std::string tool(const std::string& name, std::vector<std::string> arguments, int* status = nullptr)
    {
        static const std::string xdotool = Fixtures::findOnPath("xdotool");
        static const std::string import = Fixtures::findOnPath("import");
        static const std::string convert = Fixtures::findOnPath("convert");
        const std::string& program = name == "xdotool" ? xdotool : name == "import" ? import : convert;
        arguments.insert(arguments.begin(), name);
        Fixtures::ProcessResult result = Fixtures::runProcess(program, arguments, "/", inheritedEnvironment());
        if (status)
            *status = result.exitStatus;
        std::string out = result.out;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string srgb(const Fixtures::Rgb& colour)
    {
        return "srgb(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) +
               ")";
    }

    /// The town's ground pieces are palette entries 40 and 41.
    bool isGround(const std::string& pixel)
    {
        return pixel == "srgb(40,215,37)" || pixel == "srgb(41,214,44)";
    }

    struct Pixel
    {
        int x;
        int y;
    };

    /// One start of the game in the stage's directory, with no options.
    class Game
    {
    public:
        explicit Game(const Stage& stage) : mStage(stage)
        {
            // The drivers the test environment names (offscreen) would win over
            // ones added after them.
            std::vector<std::string> environment;
            for (const std::string& variable : inheritedEnvironment())
                if (variable.rfind("SDL_VIDEODRIVER=", 0) != 0 && variable.rfind("SDL_AUDIODRIVER=", 0) != 0)
                    environment.push_back(variable);
            environment.push_back("SDL_VIDEODRIVER=x11");
            environment.push_back("SDL_AUDIODRIVER=dummy");
            process = std::make_unique<Fixtures::ChildProcess>(stage.program, std::vector<std::string>{stage.program},
                                                               stage.directory, environment);
        }

        /// Waits for the window to be mapped; false when it did not appear in time.
        bool findWindow(std::chrono::milliseconds timeout = 30s)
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
                {
                    window = found.substr(0, found.find('\n'));
                    tool("xdotool", {"windowfocus", "--sync", window});
                    return true;
                }
                if (!process->runsFor(100ms))
                    break;
            }
            return false;
        }

        /// Takes screenshots until every pixel satisfies its test (or the time
        /// is up); the colours of the last one.
        std::vector<std::string> waitFor(const std::vector<Pixel>& pixels,
                                         const std::function<bool(size_t, const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout = 20s)
        {
            const std::string shot = mStage.root.file("shot.png");
            std::vector<std::string> colours;
            auto deadline = std::chrono::steady_clock::now() + timeout;
            do
            {
                colours.clear();
                tool("import", {"-window", window, shot});
                // One reading of the file for all the pixels, a line each.
                std::string format;
                for (const Pixel& pixel : pixels)
                    format += "%[pixel:p{" + std::to_string(pixel.x) + "," + std::to_string(pixel.y) + "}]\n";
                std::istringstream lines(tool("convert", {shot, "-format", format, "info:"}));
                bool all = true;
                for (size_t i = 0; i < pixels.size(); i++)
                {
                    colours.emplace_back();
                    std::getline(lines, colours.back());
                    all = all && wanted(i, colours.back());
                }
                if (all)
                    break;
                std::this_thread::sleep_for(200ms);
            } while (std::chrono::steady_clock::now() < deadline);
            return colours;
        }

        /// Every pixel in one colour.
        bool waitForColour(const std::vector<Pixel>& pixels, const std::string& colour)
        {
            std::vector<std::string> seen =
                waitFor(pixels, [&](size_t, const std::string& pixel) { return pixel == colour; });
            for (size_t i = 0; i < seen.size(); i++)
                EXPECT_EQ(seen[i], colour) << "at (" << pixels[i].x << ", " << pixels[i].y << ")";
            return std::all_of(seen.begin(), seen.end(), [&](const std::string& pixel) { return pixel == colour; });
        }

        void click(int x, int y, int count = 1)
        {
            tool("xdotool", {"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
            tool("xdotool", {"click", "--repeat", std::to_string(count), "--delay", "60", "1"});
        }

        void key(const std::string& name) { tool("xdotool", {"key", "--window", window, name}); }

        /// Sends SIGTERM; the exit status, or -1 when the program did not end.
        int terminate()
        {
            process->signal(SIGTERM);
            if (process->runsFor(15s))
                return -1;
            return process->wait(0ms).exitStatus;
        }

        std::string output()
        {
            const Fixtures::ProcessResult& result = process->wait(0ms);
            return result.out + result.err;
        }

        std::unique_ptr<Fixtures::ChildProcess> process;
        std::string window;

    private:
        const Stage& mStage;
    };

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
            Game game(stage);
            ASSERT_TRUE(game.findWindow()) << game.output();
            EXPECT_TRUE(game.waitForColour(menuCorners, srgb(mainMenu)));
            EXPECT_TRUE(game.waitForColour(singlePlayerEnds, srgb(focus42)));

            game.click(640, 453);
            EXPECT_TRUE(game.waitForColour(menuCorners, srgb(selectHero)));
            // Warrior at (262, 278) of the menu, 320 x 33.
            game.click(742, 534, 2);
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
            auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!std::filesystem::exists(save) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(100ms);
            ASSERT_TRUE(std::filesystem::exists(save)) << game.output();
            // The game runs on: the title is gone and the program still there.
            seen = game.waitFor(title, [&](size_t, const std::string& pixel) { return pixel != titleColour; });
            EXPECT_NE(seen[0], titleColour);
            EXPECT_TRUE(game.process->runsFor(500ms));
            EXPECT_EQ(game.terminate(), 0) << game.output();
        }
        {
            Game game(stage);
            ASSERT_TRUE(game.findWindow()) << game.output();
            EXPECT_TRUE(game.waitForColour(menuCorners, srgb(mainMenu)));
            game.click(640, 453);
            EXPECT_TRUE(game.waitForColour(menuCorners, srgb(selectHero)));
            // "Load Game" at (262, 377): selected, it shows the empty portrait
            // at (26, 207), 180 x 76.
            game.click(742, 633);
            EXPECT_TRUE(game.waitForColour({{436, 485}}, srgb(portraits[3])));
            game.click(742, 633, 2);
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

        Game game(stage);
        ASSERT_TRUE(game.findWindow()) << game.output();
        EXPECT_TRUE(game.waitForColour(menuCorners, srgb(mainMenu)));
        game.click(640, 453);
        EXPECT_TRUE(game.waitForColour(menuCorners, srgb(selectHero)));
        game.click(742, 633, 2);
        // The clicks are taken in order: the load has been tried when Cancel,
        // at (427, 422) of the menu, brings back the start menu.
        game.click(817, 679);
        EXPECT_TRUE(game.waitForColour(menuCorners, srgb(mainMenu)));
        // "Exit Diablo" at (65, 363), 510 x 42.
        game.click(640, 624);
        ASSERT_FALSE(game.process->runsFor(15s)) << "Exit Diablo did not end the program";
        const Fixtures::ProcessResult& result = game.process->wait(0ms);
        EXPECT_EQ(result.exitStatus, 0);
        size_t reports = 0;
        for (size_t at = result.err.find("Cannot load the saved game"); at != std::string::npos;
             at = result.err.find("Cannot load the saved game", at + 1))
            reports++;
        EXPECT_EQ(reports, 1u) << result.err;
        EXPECT_EQ(Fixtures::readFile(stage.directory + "/save.sav"), "not a saved game\n");
    }
}
