#pragma once

#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/apps/ombrevel/startup/xsession.h>

#include <tests/fixtures/subprocess.h>

#include <chrono>
#include <functional>
#include <memory>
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
    /// scratch directory. Owns the process, which is killed with everything it
    /// started if it still runs when the object goes; the stage must outlive
    /// it. One thread.
    class GameWindow
    {
    public:
        /// Starts the program in the stage's directory with `arguments`.
        explicit GameWindow(const Stage& stage, const std::vector<std::string>& arguments = {});

        /// Waits for the program's window to be mapped and remembers it for the
        /// calls below; false when it did not appear in time or the program ended.
        bool findWindow(std::chrono::milliseconds timeout = std::chrono::seconds(30));
        /// The window's id, empty until findWindow has found it.
        const std::string& id() const { return mWindow; }

        /// Gives the window the keyboard focus.
        void focus() const;
        /// Moves the pointer to a point of the window.
        void pointAt(int x, int y) const;
        /// Left clicks `count` times at a point of the window.
        void click(int x, int y, int count = 1) const;
        /// Presses and releases a key (by its X name) in the window.
        void key(const std::string& name) const;

        /// The colour at a point of the window in a fresh screenshot.
        std::string pixel(int x, int y) const;
        /// waitForPixels on this window.
        std::vector<std::string> waitFor(const std::vector<Pixel>& pixels,
                                         const std::function<bool(size_t, const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

        /// Sends SIGTERM; the exit status, or -1 when the program did not end
        /// within `limit`.
        int terminate(std::chrono::milliseconds limit = std::chrono::seconds(15));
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
