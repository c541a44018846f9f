/*
 * Drives one start of the game program under X. The constructor launches it with an environment
 * forced to x11 video and dummy audio, and findWindow polls xdotool for a visible window owned by
 * that process id. The input and screenshot methods act on the remembered window id through
 * xdotool and import, so they mean nothing until findWindow succeeds. The waits poll against a
 * steady-clock deadline, and the exit methods use the child's runsFor to tell a running program
 * from one that has ended.
 */
#include <tests/apps/ombrevel/startup/gamewindow.h>

#include <csignal>
#include <thread>

namespace StartupTests
{
    using namespace std::chrono_literals;

    std::vector<std::string> x11GameEnvironment()
    {
        std::vector<std::string> environment;
        // rfind(prefix, 0) is 0 only when the variable starts with that prefix, so every inherited
        // driver entry is dropped before the forced ones are added.
        for (std::string& variable : inheritedEnvironment())
            if (variable.rfind("SDL_VIDEODRIVER=", 0) != 0 && variable.rfind("SDL_AUDIODRIVER=", 0) != 0)
                environment.push_back(std::move(variable));
        environment.push_back("SDL_VIDEODRIVER=x11");
        environment.push_back("SDL_AUDIODRIVER=dummy");
        return environment;
    }

    GameWindow::GameWindow(const Stage& stage, const std::vector<std::string>& arguments) : mStage(stage)
    {
        // argv[0] is the program path itself, followed by the caller's arguments.
        std::vector<std::string> argv{stage.program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        mProcess = std::make_unique<Fixtures::ChildProcess>(stage.program, argv, stage.directory, x11GameEnvironment());
    }

    bool GameWindow::findWindow(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The pattern matches titles that start with Ombrevel; xdotool prints one id per line,
            // and only the first is kept.
            ToolResult found = runXTool("xdotool", {"search", "--onlyvisible", "--pid", std::to_string(mProcess->pid()),
                                                    "--name", "^Ombrevel"});
            if (found.status == 0 && !found.out.empty())
            {
                mWindow = found.out.substr(0, found.out.find('\n'));
                return true;
            }
            // runsFor also serves as the 100 ms pause between searches; once it reports the
            // program has ended, the search stops early.
            if (!mProcess->runsFor(100ms))
                break;
        }
        return false;
    }

    void GameWindow::focus() const
    {
        runXTool("xdotool", {"windowfocus", "--sync", mWindow});
    }

    void GameWindow::pointAt(int x, int y) const
    {
        runXTool("xdotool", {"mousemove", "--sync", "--window", mWindow, std::to_string(x), std::to_string(y)});
    }

    void GameWindow::click(int x, int y) const
    {
        pointAt(x, y);
        runXTool("xdotool", {"click", "1"});
    }

    void GameWindow::doubleClick(int x, int y) const
    {
        pointAt(x, y);
        // Well within the window system's double-click time.
        runXTool("xdotool", {"click", "--repeat", "2", "--delay", "60", "1"});
    }

    void GameWindow::key(const std::string& name) const
    {
        // To the focused window, as a person types.
        runXTool("xdotool", {"key", name});
    }

    std::string GameWindow::pixel(int x, int y) const
    {
        // Every call writes a new screenshot to the same scratch file before reading the pixel.
        runXTool("import", {"-window", mWindow, screenshotFile()});
        return pixelAt(screenshotFile(), x, y);
    }

    std::vector<std::string> GameWindow::waitFor(const std::vector<Pixel>& pixels,
                                                 const std::function<bool(size_t, const std::string&)>& wanted,
                                                 std::chrono::milliseconds timeout) const
    {
        return waitForPixels(mWindow, screenshotFile(), pixels, wanted, timeout);
    }

    std::string GameWindow::waitForTitle(const std::function<bool(const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true)
        {
            std::string title = runXTool("xdotool", {"getwindowname", mWindow}).out;
            // The deadline is checked only after a read, so even a zero timeout returns one title,
            // wanted or not.
            if (wanted(title) || std::chrono::steady_clock::now() > deadline)
                return title;
            std::this_thread::sleep_for(100ms);
        }
    }

    std::optional<int> GameWindow::waitForExit(std::chrono::milliseconds limit)
    {
        // When runsFor is true the program outlived the limit; otherwise wait(0ms) collects the
        // status of a process that has already ended.
        if (mProcess->runsFor(limit))
            return std::nullopt;
        return mProcess->wait(0ms).exitStatus;
    }

    int GameWindow::terminate(std::chrono::milliseconds limit)
    {
        mProcess->signal(SIGTERM);
        // -1 marks a program still running after the limit.
        if (mProcess->runsFor(limit))
            return -1;
        return mProcess->wait(0ms).exitStatus;
    }

    std::string GameWindow::output()
    {
        const Fixtures::ProcessResult& result = mProcess->wait(0ms);
        return result.out + result.err;
    }

    std::string GameWindow::screenshotFile() const
    {
        // All screenshots share this one file in the stage's root directory.
        return mStage.root.file("shot.png");
    }
}
