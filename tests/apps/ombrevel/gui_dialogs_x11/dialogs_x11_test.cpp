// The dialogs and the multiplayer screens of the game program as a user meets them: a real
// window on an X server (CTest runs this suite under xvfb-run), real clicks
// from xdotool, screenshots read back at pixels of the screens, and the
// process's own exit status.

#include <tests/apps/ombrevel/startup/gamewindow.h>
#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/apps/ombrevel/startup/xsession.h>

#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/waituntil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace std::chrono_literals;

    /// The game as a user starts it on the synthetic data, and ordinary clicks
    /// and key presses into it.
    class Game
    {
        static const StartupTests::Stage& synthetic(const StartupTests::Stage& stage)
        {
            stage.useSyntheticGame();
            return stage;
        }

    public:
        explicit Game(const std::vector<std::string>& arguments) : window(synthetic(stage), arguments) {}

        /// A left click at a point of the game window.
        void click(int32_t x, int32_t y)
        {
            window.click(x, y);
            // Away again, so a screenshot shows no hover.
            window.pointAt(5, 5);
        }

        /// The window's pixels, 3 bytes each, rows top first; `width` gets the row length.
        std::string screenshot(int32_t& width)
        {
            const std::string shot = stage.root.file("shot.png");
            StartupTests::runXTool("import", {"-window", window.id(), shot});
            width = std::stoi(StartupTests::runXTool("convert", {shot, "-format", "%w", "info:"}).out);
            return StartupTests::runXTool("convert", {shot, "-depth", "8", "rgb:-"}).out;
        }

        /// Presses and releases a key in the game window.
        void key(const std::string& name)
        {
            window.focus();
            window.key(name);
        }

        /// Waits until the condition holds on the window.
        bool waitFor(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = Fixtures::desktopDeadline)
        {
            return Fixtures::waitUntil(condition, timeout);
        }

        std::string pixel(int32_t x, int32_t y) const { return window.pixel(x, y); }

        StartupTests::Stage stage;
        StartupTests::GameWindow window;
    };

    /// The town's ground pieces are palette entries 40 and 41.
    bool isGround(const std::string& pixel)
    {
        return pixel == "srgb(40,215,37)" || pixel == "srgb(41,214,44)";
    }

    std::string srgb(const Fixtures::PaletteBuilder& palette, uint8_t index)
    {
        return "srgb(" + std::to_string(palette.red(index)) + "," + std::to_string(palette.green(index)) + "," +
               std::to_string(palette.blue(index)) + ")";
    }

    // In window coordinates of the 1280 x 960 window: the starting menu's
    // "Multi Player" line, and the button of each multiplayer screen (the
    // third row of "Connect", the second of "Ok").
    constexpr int32_t multiPlayerX = 640;
    constexpr int32_t multiPlayerY = 240 + 256;
    constexpr int32_t connectY = 318;
    constexpr int32_t okY = 297;
    /// Inside the screens' 640 x 480 window, beside the buttons' text.
    constexpr int32_t probeX = 360;

    TEST(MultiplayerScreensX11, anEmptyAddressFailsAtOnceAndOkLeadsBackToTheStartingMenu)
    {
        Game game({});
        ASSERT_TRUE(game.window.findWindow()) << game.window.output();

        // The starting menu's synthetic background is one colour.
        const std::string menuBackground = "srgb(30,60,90)";
        ASSERT_TRUE(game.waitFor([&] { return game.pixel(probeX, 400) == menuBackground; }));

        game.click(multiPlayerX, multiPlayerY);
        std::string windowBackground;
        std::string button;
        ASSERT_TRUE(game.waitFor(
            [&]
            {
                windowBackground = game.pixel(probeX, 400);
                button = game.pixel(probeX, connectY);
                return windowBackground != menuBackground && button != windowBackground;
            }));
        // The address field, not a button, lies where "Ok" will be.
        EXPECT_NE(game.pixel(probeX, okY), button);

        game.click(multiPlayerX, connectY);
        // "Ok" appears below "Connection failed".
        ASSERT_TRUE(game.waitFor([&] { return game.pixel(probeX, okY) == button; }));
        EXPECT_NE(Fixtures::readFile(game.stage.resources + "/settings-user.ini").find("last_server"),
                  std::string::npos);

        game.click(multiPlayerX, okY);
        EXPECT_TRUE(game.waitFor([&] { return game.pixel(probeX, 400) == menuBackground; }));

        EXPECT_EQ(game.window.terminate(), 0) << game.window.output();
    }
}

namespace
{
    // The synthetic sprites are drawn in the town's palette: the smith is a
    // block of entry 180, the dialog boxes frames of entry 200.
    constexpr uint8_t smithColour = 180;
    constexpr uint8_t boxColour = 200;
    constexpr int32_t narrowBoxLeft = (1280 - 320) / 2;
    constexpr int32_t wideBoxLeft = (1280 - 560) / 2;
    constexpr int32_t boxMiddleY = 480;
    /// The smith's box: two header rows of 30 and their spacing, the list's
    /// padding of 10, then lines of 15 and spacing 4; "buyBasic" is the
    /// fourth line, after the two of the introduction and the talk line.
    constexpr int32_t buyLineY = (960 - 300) / 2 + 2 * 34 + 10 + 3 * 19 + 7;

    TEST(DialogsX11, theSmithsDialogTalkGossipAndShopOpenByClicksAndKeysAndPauseClosesThem)
    {
        const Fixtures::PaletteBuilder palette = Fixtures::PaletteBuilder::distinct(0);
        Game game({"--level", "0", "--seed", "1"});
        ASSERT_TRUE(game.window.findWindow()) << game.window.output();
        // Open ground of the town, away from the hero: the town is on screen.
        ASSERT_TRUE(game.waitFor([&] { return isGround(game.pixel(280, 280)); })) << "no town";

        // Find the smith on screen, walking up the town, where he stands,
        // while he is out of view; then click on him once.
        const std::string frame = srgb(palette, boxColour);
        std::optional<std::pair<int32_t, int32_t>> smith;
        auto findSmith = [&]
        {
            int32_t width = 0;
            const std::string pixels = game.screenshot(width);
            int64_t sumX = 0;
            int64_t sumY = 0;
            int64_t count = 0;
            for (size_t at = 0; width > 0 && at + 2 < pixels.size(); at += 3)
            {
                if (uint8_t(pixels[at]) == palette.red(smithColour) &&
                    uint8_t(pixels[at + 1]) == palette.green(smithColour) &&
                    uint8_t(pixels[at + 2]) == palette.blue(smithColour))
                {
                    const auto index = int64_t(at / 3);
                    sumX += index % width;
                    sumY += index / width;
                    count++;
                }
            }
            // Above the control panel only: a click there would not reach the town.
            if (count > 100 && sumY / count < 800)
                smith = std::pair{int32_t(sumX / count), int32_t(sumY / count)};
            return smith.has_value();
        };
        // Each click walks the hero up the town as far as the view reaches;
        // the smith comes into view on the way, or a further walk is needed.
        const auto walkDeadline = std::chrono::steady_clock::now() + Fixtures::desktopDeadline;
        while (!findSmith() && std::chrono::steady_clock::now() < walkDeadline)
        {
            game.click(640, 200);
            game.waitFor(findSmith, 10s);
        }
        ASSERT_TRUE(smith) << "the smith never came into view";
        game.click(smith->first, smith->second);
        ASSERT_TRUE(game.waitFor([&] { return game.pixel(narrowBoxLeft + 1, boxMiddleY) == frame; }))
            << "no dialog opened by the smith";
        EXPECT_NE(game.pixel(narrowBoxLeft - 1, boxMiddleY), frame);
        EXPECT_EQ(game.pixel(narrowBoxLeft + 318, boxMiddleY), frame);

        // Down to the talk line, Enter: the talk dialog, narrow too; Enter on
        // "Gossip": the wide popup.
        game.key("Down");
        game.key("Return");
        game.key("Return");
        ASSERT_TRUE(game.waitFor([&] { return game.pixel(wideBoxLeft + 1, boxMiddleY) == frame; })) << "no gossip";

        // Pause closes the popup, then the talk dialog: the smith's dialog shows again.
        game.key("Pause");
        game.key("Pause");
        ASSERT_TRUE(game.waitFor(
            [&] {
                return game.pixel(wideBoxLeft + 1, boxMiddleY) != frame &&
                       game.pixel(narrowBoxLeft + 1, boxMiddleY) == frame;
            }))
            << "the smith's dialog did not come back";

        // A click on the buy line, the fourth line below the two header rows:
        // the wide list of the smith's stock.
        game.click(640, buyLineY);
        EXPECT_TRUE(game.waitFor([&] { return game.pixel(wideBoxLeft + 1, boxMiddleY) == frame; })) << "no shop";

        EXPECT_EQ(game.window.terminate(), 0) << game.window.output();
    }
}
