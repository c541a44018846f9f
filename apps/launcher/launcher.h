#pragma once

// The launcher: the settings front end of the game program, in which the
// user picks the paths of Diablo.exe and DIABDAT.MPQ. However its window is
// left the two paths are saved to the user settings file. "Play" first saves
// them, then runs the game's own data check: when either fails the launcher
// stays open and says why; else the game program beside the launcher is
// started and waited for.

#include <apps/launcher/launcherlayout.h>
#include <components/guimisc/standaloneguihandler.h>
#include <components/misc/md5.h>
#include <components/settings/settings.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Launcher
{
    enum class Mode
    {
        play = 0,
        graphics = 1,
    };

    /// Why settings naming the chosen paths are not playable, in one line;
    /// nothing when the game would accept them.
    using DataCheck = std::function<std::optional<std::string>(const Settings::Settings&)>;

    /// Under the pickers while the data check has yet to run: it reads the
    /// whole archive, and the window does not draw meanwhile.
    inline constexpr const char* checkingLine = "Checking the game files...";

    /// The launcher's window and state, built into the host's GUI frame by
    /// frame. Borrows the host, which must outlive it; owns its settings and
    /// its three images. The host's thread only.
    class LauncherWindow
    {
    public:
        /// Loads the images from the resources directory's launcher folder
        /// and the paths from the user settings. An image that cannot be
        /// loaded draws nothing. "Play" asks `check` about the chosen paths.
        LauncherWindow(GuiMisc::StandaloneGuiHandler& handler, DataCheck check);
        LauncherWindow(const LauncherWindow&) = delete;
        LauncherWindow& operator=(const LauncherWindow&) = delete;

        /// Builds one frame and has the host draw it. False once "Play" with
        /// paths the check accepts or "Close" was pressed in it, or the window
        /// was asked to close. "Play" saves the paths and shows checkingLine
        /// under the pickers; the check runs in the next frame, once that
        /// frame, with the line, was drawn. A save that fails (the check is
        /// then not run) or paths the check refuses leave their line there
        /// until the next "Play".
        bool frame();

        /// Writes the two paths as they are to the user settings file; one
        /// line on standard error when that fails.
        void saveSettings();

        bool playPressed() const { return mPlayPressed; }
        Mode getMode() const { return mMode; }
        const std::string& getPathExe() const { return mPathExe; }
        const std::string& getPathMpq() const { return mPathMpq; }
        /// The line under the pickers; empty until a "Play".
        const std::string& getStatus() const { return mStatus; }
        /// The banner's size in pixels; 0 x 0 when it could not be loaded.
        float getBannerWidth() const { return mBannerWidth; }
        float getBannerHeight() const { return mBannerHeight; }

    private:
        void buildModeSelector(const LauncherLayout& layout);
        void buildBottomSection(const LauncherLayout& layout);
        void play();
        void check();

        GuiMisc::StandaloneGuiHandler& mHandler;
        std::string mUserSettingsPath;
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
        DataCheck mCheck;
        std::string mStatus;
        /// Set by "Play" once the paths were saved, until the check ran.
        bool mCheckPending = false;
    };

    /// The game's data check over `acceptedArchiveDigests` (dataFilesProblem),
    /// its lines joined into one.
    DataCheck gameDataCheck(std::vector<Misc::Md5Digest> acceptedArchiveDigests);

    /// Starts the game program `ombrevel` in the directory of `launcherPath`
    /// (the launcher's own file, Misc::programPath), by its absolute path (symbolic links resolved),
    /// with argv = {that path} alone, no shell, in this working directory and
    /// this environment with OMBREVEL_STARTED_BY_LAUNCHER set (so that a game
    /// refusing its data ends rather than start another launcher), and waits
    /// for it; its status is not looked at. 0 once it ran, else 1
    /// after one line "Cannot start ombrevel: <reason>" on standard error.
    int startGame(const std::string& launcherPath);

    /// The program: no arguments are read. Runs the window until it is left,
    /// saves the paths, and after "Play" starts the game program `ombrevel`
    /// from the launcher's own directory (Misc::programPath's) by its absolute path,
    /// with no arguments and no shell, and waits for it. 0, or 1 after one
    /// line "Cannot start ombrevel: <reason>" on standard error, or 1 when
    /// there is no window.
    int runLauncher(int argc, char** argv, const std::vector<Misc::Md5Digest>& acceptedArchiveDigests);
}
