// The panels of the game program as a player uses them: a real window on an
// X server (CTest runs this suite under xvfb-run), clicks from xdotool, and
// screenshots read back at pixels whose synthetic colours say which picture
// is drawn there.

#include <tests/apps/ombrevel/startup/stage.h>

#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/syntheticinterface.h>
#include <tests/fixtures/syntheticpanels.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
    using namespace std::chrono_literals;
    namespace Synthetic = Fixtures::SyntheticPanels;

    // The 1280 x 960 window and the synthetic panel sizes place everything.
    constexpr int32_t panelX = 1280 / 2 - Synthetic::controlPanelWidth / 2;
    constexpr int32_t panelY = 960 - Synthetic::controlPanelHeight;
    constexpr int32_t sidePanelWidth = Fixtures::SyntheticInterface::panelWidth;
    constexpr int32_t sidePanelHeight = Fixtures::SyntheticInterface::panelHeight;
    constexpr int32_t sidePanelY = (960 - 125 - sidePanelHeight) / 2;
    constexpr int32_t menuY = 960 - 3 * Synthetic::spellIconSize - 144;
    constexpr int32_t iconCentre = Synthetic::spellIconSize / 2;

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
        arguments.insert(arguments.begin(), name);
        Fixtures::ProcessResult result =
            Fixtures::runProcess(Fixtures::findOnPath(name), arguments, "/", inheritedEnvironment());
        if (status)
            *status = result.exitStatus;
        std::string out = result.out;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    /// How ImageMagick names the colour of a palette index of the synthetic sprites.
    std::string colourName(int16_t index)
    {
        const Fixtures::PaletteBuilder palette = Fixtures::PaletteBuilder::distinct(0);
        const auto i = uint8_t(index);
        return "srgb(" + std::to_string(palette.red(i)) + "," + std::to_string(palette.green(i)) + "," +
               std::to_string(palette.blue(i)) + ")";
    }

    /// The game on the synthetic town in its own window.
    class PanelGame
    {
    public:
        PanelGame()
        {
            stage.useSyntheticGame();
            // The drivers the test environment names would win over ones added after them.
            std::vector<std::string> environment;
            for (const std::string& variable : inheritedEnvironment())
                if (variable.rfind("SDL_VIDEODRIVER=", 0) != 0 && variable.rfind("SDL_AUDIODRIVER=", 0) != 0)
                    environment.push_back(variable);
            environment.push_back("SDL_VIDEODRIVER=x11");
            environment.push_back("SDL_AUDIODRIVER=dummy");
            process = std::make_unique<Fixtures::ChildProcess>(
                stage.program, std::vector<std::string>{stage.program, "--level", "0", "--seed", "1"}, stage.directory,
                environment);
        }

        /// Waits for the window; false when it did not appear in time.
        bool findWindow()
        {
            auto deadline = std::chrono::steady_clock::now() + 30s;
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
                    return true;
                }
                if (!process->runsFor(100ms))
                    break;
            }
            return false;
        }

        /// A left click at a point of the window.
        void click(int32_t x, int32_t y)
        {
            tool("xdotool", {"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
            tool("xdotool", {"click", "1"});
        }

        /// The colour at a point of the window in a fresh screenshot.
        std::string pixel(int32_t x, int32_t y)
        {
            const std::string shot = stage.root.file("shot.png");
            tool("import", {"-window", window, shot});
            return tool("convert",
                        {shot, "-format", "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
        }

        /// Waits until the point shows the colour (frames are software-rendered
        /// and may be slow); the colour it last showed.
        std::string waitForPixel(int32_t x, int32_t y, const std::string& expected)
        {
            std::string seen;
            auto deadline = std::chrono::steady_clock::now() + 15s;
            while (std::chrono::steady_clock::now() < deadline)
            {
                seen = pixel(x, y);
                if (seen == expected)
                    break;
                std::this_thread::sleep_for(200ms);
            }
            return seen;
        }

        /// Waits until the point shows another colour than `before`; the colour it shows then.
        std::string waitForChange(int32_t x, int32_t y, const std::string& before)
        {
            std::string seen = before;
            auto deadline = std::chrono::steady_clock::now() + 15s;
            while (std::chrono::steady_clock::now() < deadline && seen == before)
            {
                std::this_thread::sleep_for(200ms);
                seen = pixel(x, y);
            }
            return seen;
        }

        std::string output()
        {
            const Fixtures::ProcessResult& result = process->wait(0ms);
            return result.out + result.err;
        }

        StartupTests::Stage stage;
        std::unique_ptr<Fixtures::ChildProcess> process;
        std::string window;
    };

    TEST(PanelsProgramX11, ThePanelButtonsAndTheSpellMenuWorkWithRealClicks)
    {
        PanelGame game;
        ASSERT_TRUE(game.findWindow()) << game.output();

        // The control panel at the bottom centre in its colours, both globes full.
        EXPECT_EQ(game.waitForPixel(panelX + 50, panelY + 10, colourName(Synthetic::controlPanelColour)),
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
        const std::string background = game.waitForChange(right + 2, sidePanelY + 5, townRight);
        EXPECT_NE(background, townRight);
        EXPECT_EQ(game.pixel(1280 - 3, sidePanelY + sidePanelHeight - 4), background);
        EXPECT_NE(game.pixel(right - 2, sidePanelY + 5), background) << "the inventory is wider than its picture";
        EXPECT_NE(game.pixel(5, sidePanelY + 5), background) << "the inventory opened on the left";

        game.click(panelX + 10 + 35, panelY + 25 + 9);
        EXPECT_EQ(game.waitForChange(5, sidePanelY + 5, townLeft), background);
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
        EXPECT_EQ(game.waitForPixel(entryX + iconCentre, entryY + iconCentre, firstIcon), firstIcon);

        // Choosing it closes the menu and shows its icon in the panel.
        game.click(entryX + iconCentre, entryY + iconCentre);
        EXPECT_EQ(game.waitForPixel(panelX + 565 + iconCentre, panelY + 80 + iconCentre, firstIcon), firstIcon);
        EXPECT_NE(game.pixel(entryX + iconCentre, entryY + iconCentre), firstIcon);

        game.process->signal(SIGTERM);
        ASSERT_FALSE(game.process->runsFor(15s));
        EXPECT_EQ(game.process->wait(0ms).exitStatus, 0) << game.process->wait(0ms).err;
    }
}
