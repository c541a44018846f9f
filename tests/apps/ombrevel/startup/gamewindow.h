#pragma once

#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/apps/ombrevel/startup/xsession.h>

#include <tests/fixtures/desktopprogram.h>
#include <tests/fixtures/subprocess.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace StartupTests
{
    /// This process's environment with the x11 video driver and dummy audio in
    /// place of the drivers it names: the test environment's (offscreen) would
    /// win over ones added after them.
    std::vector<std::string> x11GameEnvironment();

    /// One start of a stage's game program on this process's X server, and its
    /// window as a user meets it: found by the process's id, clicked and typed
    /// at in window coordinates, read back through screenshots in the stage's
    /// scratch directory. Input is sent as a person sends it (one click, one
    /// key press) and not waited on; the test then waits, with a generous
    /// deadline, for what it can see: a pixel, the title, a file, the end of
    /// the process. Owns the process, which is killed with everything it
    /// started if it still runs when the object goes; the stage must outlive
    /// it. One thread.
    class GameWindow
    {
    public:
        /// Starts the program in the stage's directory with `arguments`.
        explicit GameWindow(const Stage& stage, const std::vector<std::string>& arguments = {});

        /// Waits for the program's window to be mapped and remembers it for the
        /// calls below; false when it did not appear in time or the program ended.
        bool findWindow(std::chrono::milliseconds timeout = Fixtures::desktopDeadline);
        /// The window's id, empty until findWindow has found it.
        const std::string& id() const { return mWindow; }

        /// Gives the window the keyboard focus.
        void focus() const;
        /// Moves the pointer to a point of the window.
        void pointAt(int x, int y) const;
        /// An ordinary left click at a point of the window.
        void click(int x, int y) const;
        /// A double click at a point of the window, as a person makes one.
        void doubleClick(int x, int y) const;
        /// Presses and releases a key or a chord (by X names: "Pause",
        /// "ctrl+q") in the window that has the keyboard focus (focus()).
        void key(const std::string& name) const;
        /// Waits until the window's title satisfies `wanted`; the last title read.
        std::string waitForTitle(const std::function<bool(const std::string&)>& wanted,
                                 std::chrono::milliseconds timeout = Fixtures::desktopDeadline) const;

        /// The colour at a point of the window in a fresh screenshot.
        std::string pixel(int x, int y) const;
        /// waitForPixels on this window.
        std::vector<std::string> waitFor(const std::vector<Pixel>& pixels,
                                         const std::function<bool(size_t, const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout = Fixtures::desktopDeadline) const;

        /// Waits for the program to end by itself: its exit status, or nothing
        /// when it still runs after `limit`.
        std::optional<int> waitForExit(std::chrono::milliseconds limit = Fixtures::desktopDeadline);
        /// Sends SIGTERM; the exit status, or -1 when the program did not end
        /// within `limit`.
        int terminate(std::chrono::milliseconds limit = Fixtures::desktopDeadline);
        /// What the program wrote to its standard output and error, once it has ended.
        std::string output();

        Fixtures::ChildProcess& process() { return *mProcess; }

    private:
        std::string screenshotFile() const;

        const Stage& mStage;
        std::unique_ptr<Fixtures::ChildProcess> mProcess;
        std::string mWindow;
    };
}
