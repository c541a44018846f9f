// The launcher and the game as a user meets them: Play in the launcher's
// window under Xvfb, and the game it starts showing its start menu.

#include <apps/launcher/launcherlayout.h>

#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/apps/ombrevel/startup/xsession.h>
#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/desktopprogram.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/syntheticinterface.h>
#include <tests/fixtures/waituntil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace
{
    using namespace std::chrono_literals;
    using RenderTesting::Picture;
    using RenderTesting::rgba;

    /// Runs a program of the X session (xdotool or one under `timeout`); its
    /// standard output without the last newlines.
    std::string xtool(std::vector<std::string> arguments)
    {
        static const std::vector<std::string> environment = StartupTests::inheritedEnvironment();
        const std::string name = arguments.front();
        Fixtures::ProcessResult result = Fixtures::runProcess(Fixtures::findOnPath(name), arguments, "/", environment);
        while (!result.out.empty() && result.out.back() == '\n')
            result.out.pop_back();
        return result.out;
    }

    TEST(LauncherAndGame, playStartsTheGameBesideTheLauncherOnItsStartMenu)
    {
        // The game with the synthetic data set, the real launcher beside it.
        StartupTests::Stage stage(false);
        stage.useSyntheticGame();
        std::filesystem::copy_file(OMBREVEL_LAUNCHER, stage.directory + "/launcher");
        // A flat banner of 200 x 40 fixes the launcher's layout.
        RenderTesting::writePng(Picture{200, 40, std::vector<uint32_t>(200 * 40, rgba(30, 140, 220, 255))},
                                stage.resources + "/launcher/banner.png");

        Fixtures::DesktopProgram launcher(stage.directory + "/launcher", {stage.directory + "/launcher"},
                                          stage.directory, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(launcher.waitForWindow("Ombrevel Launcher"));
        const auto layout = Launcher::LauncherLayout::of(800, 600, 200, 40);
        // Play closes the launcher's window, and the launcher waits for the
        // game it started.
        launcher.click(int(layout.play.centre().x), int(layout.play.centre().y));
        auto launcherShows = [] {
            return !xtool({"xdotool", "search", "--onlyvisible", "--name", "^Ombrevel Launcher$"}).empty();
        };
        ASSERT_TRUE(Fixtures::waitUntil([&] { return !launcherShows(); }, Fixtures::desktopDeadline));

        const std::string window =
            xtool({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Ombrevel"});
        ASSERT_FALSE(window.empty()) << "the game's window did not show";
        const std::string firstWindow = window.substr(0, window.find('\n'));
        const pid_t game = pid_t(std::stol(xtool({"xdotool", "getwindowpid", firstWindow})));

        // The start menu's background fills the 640 x 480 menu at (320, 240)
        // of the 1280 x 960 window; the first frames may come a moment later.
        const std::string wanted = StartupTests::srgb(Fixtures::SyntheticInterface::mainMenu);
        const std::vector<std::string> corners = StartupTests::waitForPixels(
            firstWindow, stage.root.file("game.png"), {{322, 242}, {957, 242}, {322, 717}, {957, 717}},
            [&](size_t, const std::string& colour) { return colour == wanted; }, Fixtures::desktopDeadline);
        EXPECT_EQ(corners, std::vector<std::string>(4, wanted));

        // The launcher ends with the game.
        ::kill(game, SIGTERM);
        EXPECT_EQ(launcher.waitForExit(), 0);
    }
}
