// Real keys and buttons from an X server, sent with xdotool to a window of
// this process. CTest runs the suite under xvfb-run with SDL's x11 driver;
// polling and delivery share this thread, as in the tools.

#include <components/input/inputmanager.h>

#include <tests/components/input/devicelog.h>
#include <tests/components/input/x11window.h>
#include <tests/fixtures/subprocess.h>

#include <SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

// Drives the input manager with real X events: each test has xdotool move, click or type into one
// SDL window, then polls SDL and hands the events to the manager until the device log shows the
// lines it expects. The window, its X id and the log are statics made once per suite. Later tests
// therefore rely on earlier ones leaving the pointer buttons up and the window focused. SetUp
// drains leftovers and clears the log before every test. A log line is a call name, its numbers,
// and the modifiers in brackets. The environ declaration lets the whole environment, and with it
// the X display, reach xdotool.
extern char** environ;

namespace
{
    using testing::ElementsAre;

    // Walks PATH from left to right and returns the first entry this process may execute. With
    // PATH unset only /usr/bin is searched. With no match it throws rather than return an empty
    // path.
    std::string findProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::istringstream directories(path ? path : "/usr/bin");
        std::string directory;
        while (std::getline(directories, directory, ':'))
        {
            std::string candidate = directory + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        throw std::runtime_error(name + " is not on the search path");
    }

    /// A shown window at (100, 100), focused, and a device manager whose calls are logged.
    class X11Input : public testing::Test
    {
    protected:
        // Runs once for the suite. The x11 driver is required because xdotool and window ids only
        // mean something on X. The pointer is put at the window's middle (160, 120 of 320 by 240)
        // before focusing. The suite then polls up to a minute for SDL to report keyboard focus.
        static void SetUpTestSuite()
        {
            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
            ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
            window = SDL_CreateWindow("input", 100, 100, 320, 240, SDL_WINDOW_SHOWN);
            ASSERT_NE(window, nullptr) << SDL_GetError();
            windowId = InputTests::x11WindowId(window);
            ASSERT_FALSE(windowId.empty()) << SDL_GetError();
            // Made before the first pollUntil, which polls through it. release() leaves the raw
            // static as its only owner until TearDownTestSuite deletes it.
            log = std::make_unique<InputTests::DeviceLog>(InputTests::DeviceLog::Modifiers::ofEvent).release();

            xdotool({"mousemove", "--sync", "--window", windowId, "160", "120"});
            xdotool({"windowfocus", "--sync", windowId});
            ASSERT_TRUE(pollUntil([] { return SDL_GetKeyboardFocus() == window; }))
                << "the window never got the keyboard";
        }

        static void TearDownTestSuite()
        {
            // The log goes before SDL_Quit, in reverse of the order SetUpTestSuite made things.
            delete log;
            SDL_DestroyWindow(window);
            SDL_Quit();
        }

        void SetUp() override
        {
            // Polls for 100 ms with a condition that never holds. Events still in flight from the
            // previous test reach the log before it is cleared, so they cannot show up in this
            // test's lines.
            pollUntil([] { return false; }, 100);
            log->clear();
        }

        static void xdotool(std::vector<std::string> arguments)
        {
            // Looked up once per process; a missing xdotool throws here on first use.
            static const std::string program = findProgram("xdotool");
            std::vector<std::string> environment;
            // Copies every variable of this process into the child's environment.
            for (char** variable = environ; *variable; variable++)
                environment.emplace_back(*variable);
            // The program's name goes first in the argument list, ahead of the subcommand.
            arguments.insert(arguments.begin(), "xdotool");
            Fixtures::ProcessResult result =
                Fixtures::runProcess(program, arguments, std::filesystem::current_path().string(), environment);
            // An ASSERT in a helper returns only from the helper. The calling test goes on,
            // already marked failed, with xdotool's stderr as the message.
            ASSERT_EQ(result.exitStatus, 0) << result.err;
        }

        /// Polls and delivers until `done` holds or `milliseconds` pass; whether it held.
        static bool pollUntil(const std::function<bool()>& done, uint32_t milliseconds = 60000)
        {
            uint32_t start = SDL_GetTicks();
            // Unsigned subtraction keeps the elapsed time right even if SDL_GetTicks wraps between
            // the start and now.
            while (SDL_GetTicks() - start < milliseconds)
            {
                // Reads pending SDL events first and then delivers them, so done() sees this
                // round's events. The 5 ms sleep keeps the loop from spinning.
                log->manager().poll();
                log->manager().processInput();
                if (done())
                    return true;
                SDL_Delay(5);
            }
            return false;
        }

        static bool logged(const std::string& line)
        {
            // Exact match against any line logged since the last clear.
            return std::find(log->lines().begin(), log->lines().end(), line) != log->lines().end();
        }

        /// The lines that start with `prefix`, except Num Lock's, which xdotool may press for a keypad key.
        static std::vector<std::string> linesStartingWith(const std::string& prefix)
        {
            std::vector<std::string> lines;
            for (const std::string& line : log->lines())
                if (line.starts_with(prefix) && line.find(" 300 ") == std::string::npos)
                    lines.push_back(line);
            return lines;
        }

        // Shared by every test; the window is created at (100, 100) with a size of 320 by 240.
        static SDL_Window* window;
        // The decimal X id xdotool takes with --window.
        static std::string windowId;
        // Owned here, and deleted in TearDownTestSuite.
        static InputTests::DeviceLog* log;
    };

    SDL_Window* X11Input::window = nullptr;
    std::string X11Input::windowId;
    InputTests::DeviceLog* X11Input::log = nullptr;

    TEST_F(X11Input, lettersTheKeypadShiftAndFunctionKeysArriveAsTheirNumbers)
    {
        // Each key waits for its release before the next is sent, so the order of the log is
        // fixed: 97 for a, 256 for keypad 0, 286 for F5.
        xdotool({"key", "a"});
        ASSERT_TRUE(pollUntil([] { return logged("keyRelease 97 []"); }));
        xdotool({"key", "KP_0"});
        ASSERT_TRUE(pollUntil([] { return logged("keyRelease 256 []"); }));
        xdotool({"key", "F5"});
        ASSERT_TRUE(pollUntil([] { return logged("keyRelease 286 []"); }));
        EXPECT_THAT(linesStartingWith("key"), ElementsAre("keyPress 97 []", "keyRelease 97 []", "keyPress 256 []",
                                                          "keyRelease 256 []", "keyPress 286 []", "keyRelease 286 []"));

        // Each key comes with the modifiers held when it went down or up,
        // however the poll that reads them ends.
        log->clear();
        xdotool({"key", "shift+a"});
        // Two releases, shift's and a's, mean both keys have come and gone.
        ASSERT_TRUE(pollUntil([] { return linesStartingWith("keyRelease").size() == 2; }));
        // 304 is left shift. Its own press already lists shift among the modifiers.
        EXPECT_THAT(linesStartingWith("keyPress"), ElementsAre("keyPress 304 [shift]", "keyPress 97 [shift]"));
        // xdotool lets go of shift first.
        EXPECT_THAT(linesStartingWith("keyRelease 304"), ElementsAre("keyRelease 304 []"));
    }

    TEST_F(X11Input, aDoubleClickIsAClickThenADoubleClick)
    {
        xdotool({"mousemove", "--sync", "--window", windowId, "40", "50"});
        // Two clicks of button 1, 80 ms apart, at the position set just before.
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        // Waiting for both releases makes sure both clicks are in the log.
        ASSERT_TRUE(pollUntil([] { return linesStartingWith("mouseRelease").size() == 2; }));
        // Positions are window-relative. Only the second click is marked double.
        EXPECT_THAT(linesStartingWith("mouseClick"),
                    ElementsAre("mouseClick 40 50 400 []", "mouseClick 40 50 400 double []"));
    }

    TEST_F(X11Input, droppingWaitingPressesDropsThoseTheServerSentWhileNothingReadTheWindow)
    {
        xdotool({"mousemove", "--sync", "--window", windowId, "30", "40"});
        // Nothing polls meanwhile, as while the program waits in a dialog.
        xdotool({"click", "1"});
        xdotool({"key", "b"});
        // Called before any poll, while the X events for the button and the key still wait. The
        // presses go, and the releases stay.
        log->manager().dropWaitingPresses();
        ASSERT_TRUE(pollUntil([] { return logged("keyRelease 98 []"); }));
        // No click, no key press and no text survive the drop; each release still arrives without
        // its press.
        EXPECT_THAT(linesStartingWith("mouseClick"), ElementsAre());
        EXPECT_THAT(linesStartingWith("mouseRelease"), ElementsAre("mouseRelease 30 40 400 []"));
        EXPECT_THAT(linesStartingWith("key"), ElementsAre("keyRelease 98 []"));
        EXPECT_THAT(linesStartingWith("text"), ElementsAre());
    }

    TEST_F(X11Input, theFourthButtonGivesOnlyAReleaseWithTheUndefinedKey)
    {
        // SDL's fourth button is the X server's eighth: X buttons 4 to 7 are the wheel.
        xdotool({"mousemove", "--sync", "--window", windowId, "60", "70"});
        // The X server's button 8 becomes SDL's fourth button. getMouseKey gives the undefined key
        // for it, logged as 324.
        xdotool({"click", "8"});
        ASSERT_TRUE(pollUntil([] { return !linesStartingWith("mouseRelease").empty(); }));
        EXPECT_THAT(linesStartingWith("mouseRelease"), ElementsAre("mouseRelease 60 70 324 []"));
        // The press of this button produces no click line.
        EXPECT_THAT(linesStartingWith("mouseClick"), ElementsAre());
    }

    TEST_F(X11Input, aDragOutOfTheWindowGivesNegativePositionsAndMotion)
    {
        xdotool({"mousemove", "--sync", "--window", windowId, "20", "20"});
        xdotool({"mousedown", "1"});
        // Waiting for the click makes sure the button is down before the pointer moves.
        ASSERT_TRUE(pollUntil([] { return !linesStartingWith("mouseClick").empty(); }));
        // From (20, 20) the pointer goes 60 left and 70 up, landing outside the window's top-left
        // corner.
        xdotool({"mousemove_relative", "--sync", "--", "-60", "-70"});
        // The result is kept and only asserted after the button is let go and drained. A failure
        // therefore still leaves the button up for later tests.
        bool leftward = pollUntil(
            []
            {
                for (const std::string& line : linesStartingWith("mouseMove"))
                {
                    int x = 0, y = 0, xrel = 0, yrel = 0;
                    // A line counts only when its position and its motion are all below zero: left
                    // of and above the window, moving up and to the left.
                    if (std::sscanf(line.c_str(), "mouseMove %d %d %d %d", &x, &y, &xrel, &yrel) == 4 && x < 0 &&
                        y < 0 && xrel < 0 && yrel < 0)
                        return true;
                }
                return false;
            });
        xdotool({"mouseup", "1"});
        pollUntil([] { return !linesStartingWith("mouseRelease").empty(); });
        EXPECT_TRUE(leftward) << testing::PrintToString(linesStartingWith("mouseMove"));
    }

    TEST_F(X11Input, aButtonLetGoOfWhileAnotherWindowHasTheFocusIsReleasedOnceOutsideTheWindow)
    {
        xdotool({"mousemove", "--sync", "--window", windowId, "20", "20"});
        xdotool({"mousedown", "1"});
        ASSERT_TRUE(pollUntil([] { return !linesStartingWith("mouseClick").empty(); }));
        xdotool({"mousemove_relative", "--sync", "--", "-60", "-70"});
        // Giving the root window the focus takes the keyboard from the SDL window.
        xdotool({"windowfocus", InputTests::x11RootWindowId(window)});
        // Recorded now and asserted later, so that a failure does not skip giving the focus back.
        const bool focusLost = pollUntil([] { return SDL_GetKeyboardFocus() == nullptr; });
        // Let go while SDL's window is unfocused.
        xdotool({"mouseup", "1"});
        // Whatever the X server sent before the focus came back is delivered by then.
        xdotool({"windowfocus", "--sync", windowId});
        ASSERT_TRUE(pollUntil([] { return SDL_GetKeyboardFocus() == window; }));
        EXPECT_TRUE(focusLost);
        // The release is logged once, with -1 -1 as its position.
        EXPECT_THAT(linesStartingWith("mouseRelease"), ElementsAre("mouseRelease -1 -1 400 []"));

        // SDL never saw that release and still holds the button; it lets go
        // of it at the next release in the window, which the later tests
        // need.
        xdotool({"mousemove", "--sync", "--window", windowId, "160", "120"});
        xdotool({"click", "1"});
        // Waits until SDL's own mouse state shows the left button up, so the next test starts with
        // no button held.
        EXPECT_TRUE(pollUntil([] { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) == 0; }));
    }
}
