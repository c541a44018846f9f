#pragma once

// The launcher: the settings front end of the game program, in which the
// user picks the paths of Diablo.exe and DIABDAT.MPQ. However its window is
// left the two paths are saved to the user settings file; after "Play" the
// game program beside the launcher is started and waited for.

#include <apps/launcher/launcherlayout.h>
#include <components/guimisc/standaloneguihandler.h>
#include <components/settings/settings.h>

#include <memory>
#include <string>

namespace Launcher
{
    enum class Mode
    {
        play = 0,
        graphics = 1,
    };

    /// The launcher's window and state, built into the host's GUI frame by
    /// frame. Borrows the host, which must outlive it; owns its settings and
    /// its three images. The host's thread only.
    class LauncherWindow
    {
    public:
        /// Loads the images from the resources directory's launcher folder
        /// and the paths from the user settings. An image that cannot be
        /// loaded draws nothing.
        explicit LauncherWindow(GuiMisc::StandaloneGuiHandler& handler);
        LauncherWindow(const LauncherWindow&) = delete;
        LauncherWindow& operator=(const LauncherWindow&) = delete;

        /// Builds one frame and has the host draw it. False once "Play" or
        /// "Close" was pressed in it or the window was asked to close.
        bool frame();

        /// Writes the two paths as they are to the user settings file; one
        /// line on standard error when that fails.
        void saveSettings();

        bool playPressed() const { return mPlayPressed; }
        Mode getMode() const { return mMode; }
        const std::string& getPathExe() const { return mPathExe; }
        const std::string& getPathMpq() const { return mPathMpq; }
        /// The banner's size in pixels; 0 x 0 when it could not be loaded.
        float getBannerWidth() const { return mBannerWidth; }
        float getBannerHeight() const { return mBannerHeight; }

    private:
        void buildModeSelector(const LauncherLayout& layout);
        void buildBottomSection(const LauncherLayout& layout);

        GuiMisc::StandaloneGuiHandler& mHandler;
        Settings::Settings mSettings;
        std::unique_ptr<GuiMisc::GuiSprite> mBanner;
        std::unique_ptr<GuiMisc::GuiSprite> mGraphics;
        std::unique_ptr<GuiMisc::GuiSprite> mPlay;
        float mBannerWidth = 0;
        float mBannerHeight = 0;
        Mode mMode = Mode::play;
        bool mPlayPressed = false;
        bool mClosePressed = false;
        std::string mPathExe;
        std::string mPathMpq;
    };

    /// Starts the game program `ombrevel` in the directory part of the
    /// launcher's argv[0], by its absolute path (symbolic links resolved),
    /// with argv = {that path} alone, no shell, in this working directory,
    /// and waits for it; its status is not looked at. 0 once it ran, else 1
    /// after one line "Cannot start ombrevel: <reason>" on standard error.
    int startGame(const std::string& launcherArgv0);

    /// The program: no arguments are read. Runs the window until it is left,
    /// saves the paths, and after "Play" starts the game program `ombrevel`
    /// from the launcher's own directory (argv[0]'s) by its absolute path,
    /// with no arguments and no shell, and waits for it. 0, or 1 after one
    /// line "Cannot start ombrevel: <reason>" on standard error, or 1 when
    /// there is no window.
    int runLauncher(int argc, char** argv);
}
