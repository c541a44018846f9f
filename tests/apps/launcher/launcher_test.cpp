#include <apps/launcher/launcher.h>

#include <apps/launcher/launcherlayout.h>
#include <components/guimisc/filepick.h>

#include <tests/components/render/gltesting.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/fakezenity.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/sdlevents.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace
{
    namespace fs = std::filesystem;
    using GuiMisc::GuiRect;
    using Launcher::LauncherLayout;
    using RenderTesting::Picture;
    using RenderTesting::rgba;

    // Banner colour, distinct from both button images, so readWindow can tell banner pixels from
    // button pixels.
    constexpr uint32_t bannerColour = rgba(200, 100, 50, 255);
    // Text counts as drawn wherever a pixel is exactly this white.
    constexpr uint32_t white = rgba(255, 255, 255, 255);

    Picture solid(int32_t width, int32_t height, uint32_t colour)
    {
        // Width and height are multiplied as size_t before the vector is sized.
        return Picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour)};
    }

    /// Resources with a flat 400 x 50 banner, the two button images and the
    /// user settings; the launcher's window in this process.
    class LauncherWindow : public testing::Test
    {
    protected:
        void SetUp() override
        {
            RenderTesting::useResources();
            const Fixtures::TestResources& resources = Fixtures::processResources();
            imageDirectory = resources.path() + "/launcher";
            fs::create_directories(imageDirectory);
            // A 400 x 50 banner in an 800-wide window scales by 2 to 800 x 100, which the first
            // test checks.
            RenderTesting::writePng(solid(400, 50, bannerColour), imageDirectory + "/banner.png");
            // The two button images get their own colours, which the first test reads at each
            // button's centre.
            RenderTesting::writePng(solid(16, 16, rgba(10, 20, 30, 255)), imageDirectory + "/play.png");
            RenderTesting::writePng(solid(16, 16, rgba(40, 50, 60, 255)), imageDirectory + "/graphics.png");
            resources.write("settings-default.ini", "[Game]\nPathEXE =\nPathMPQ =\n");
            // The user settings start with an old exe path and no MPQ path; later tests expect
            // that exe path to survive a save.
            userSettings = resources.write("settings-user.ini", "[Game]\nPathEXE = /old/Diablo.exe\nPathMPQ =\n");
            handler = GuiMisc::StandaloneGuiHandler::create("Ombrevel Launcher", Render::RenderSettings{800, 600});
            ASSERT_TRUE(handler);
            handler->setWaitsForInput(false);
        }

        /// The window, with the recording check below unless given another.
        void open(Launcher::DataCheck check = {})
        {
            // The default check records the paths as "exe | mpq", and the status text and white
            // status pixels at the moment it runs. It returns `refusal`: nullopt lets Play
            // through, while a string refuses Play with that text.
            if (!check)
                check = [this](const Settings::Settings& settings)
                {
                    checkedPaths.push_back(settings.get<std::string>("Game", "PathEXE", "") + " | " +
                                           settings.get<std::string>("Game", "PathMPQ", ""));
                    seenByCheck.push_back({window->getStatus(), whitePixels(layout.status)});
                    return refusal;
                };
            window = std::make_unique<Launcher::LauncherWindow>(*handler, std::move(check));
            // The layout is worked out from the banner size the window actually loaded, so a
            // missing banner gives a zero-height row and moves what lies below it.
            layout = LauncherLayout::of(800, 600, window->getBannerWidth(), window->getBannerHeight());
            // open() draws one frame; `running` becomes false once a frame reports that the window
            // ended.
            running = window->frame();
        }

        void frames(int count)
        {
            // Stops early after a frame returns false, so no frame runs on a window that has
            // finished.
            for (int i = 0; i < count && running; i++)
                running = window->frame();
        }

        /// A left click at the middle of the rectangle, for the next frames.
        static void pushClick(const GuiRect& rect)
        {
            // The pointer moves to the point, then presses and releases there; the events are
            // queued and take effect only in the next frames.
            ImVec2 at = rect.centre();
            Fixtures::pushMouseMotion(int32_t(at.x), int32_t(at.y), 0, 0);
            Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y), 1);
            Fixtures::pushMouseButtonUp(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y));
        }

        /// A click and the frames that show it.
        void click(const GuiRect& rect)
        {
            pushClick(rect);
            // Three frames are allowed for the queued events to be handled and their result drawn.
            frames(3);
        }

        GuiMisc::FilePickLayout picker(const GuiRect& row) const
        {
            // Uses the launcher's own label width, so the button and edit rectangles match the
            // drawn ones.
            return GuiMisc::filePickLayout(row.x, row.y, row.width, row.height, LauncherLayout::pickerLabelWidth);
        }

        /// How many white pixels a rectangle of the last drawn frame holds.
        static int whitePixels(const GuiRect& rect)
        {
            // Reads only the rectangle from the last drawn frame and counts exactly white pixels
            // in it.
            Picture picture =
                GlTesting::readWindow(int32_t(rect.x), int32_t(rect.y), int32_t(rect.width), int32_t(rect.height));
            return int(std::count(picture.pixels.begin(), picture.pixels.end(), white));
        }

        Fixtures::FakeZenity zenity;
        std::string imageDirectory;
        std::string userSettings;
        std::unique_ptr<GuiMisc::StandaloneGuiHandler> handler;
        std::unique_ptr<Launcher::LauncherWindow> window;
        LauncherLayout layout;
        bool running = true;
        /// What the data check says to "Play", and the paths it was asked about.
        std::optional<std::string> refusal;
        std::vector<std::string> checkedPaths;
        /// At each call of the check: the line under the pickers, and the
        /// white pixels the window last drawn had there.
        struct Seen
        {
            std::string status;
            int linePixels = 0;
        };
        std::vector<Seen> seenByCheck;
    };

    TEST_F(LauncherWindow, theBannerFillsTheTopRowAtTheWindowsWidthInItsProportions)
    {
        open();
        frames(1);
        // 800 / 400 = 2, so the 50-pixel-high banner becomes 100 high.
        EXPECT_EQ(layout.banner, (GuiRect{0, 0, 800, 100})) << "800 / 400 x 50";
        // Right of the mode buttons and their labels, the banner alone.
        EXPECT_EQ(GlTesting::readWindow(170, 0, 630, 100), solid(630, 100, bannerColour));
        // Row 100, just below the banner, is some other colour.
        EXPECT_NE(GlTesting::readWindow(0, 100, 1, 1).at(0, 0), bannerColour);
        EXPECT_EQ(
            GlTesting::readWindow(int32_t(layout.playButton.centre().x), int32_t(layout.playButton.centre().y), 1, 1)
                .at(0, 0),
            rgba(10, 20, 30, 255));
        EXPECT_EQ(GlTesting::readWindow(int32_t(layout.graphicsButton.centre().x),
                                        int32_t(layout.graphicsButton.centre().y), 1, 1)
                      .at(0, 0),
                  rgba(40, 50, 60, 255));
    }

    TEST_F(LauncherWindow, thePickersEndTenPixelsBeforeTheWindowsRightEdge)
    {
        open();
        frames(1);
        for (const GuiRect* row : {&layout.exePicker, &layout.mpqPicker})
        {
            const GuiRect button = picker(*row).button;
            // The button ends at 790, 10 pixels inside the 800-wide window.
            EXPECT_EQ(button.right(), 790);
            // x = 795 lies in the right margin, so it gives the background colour to compare
            // against.
            const uint32_t background = GlTesting::readWindow(795, int32_t(row->centre().y), 1, 1).at(0, 0);
            EXPECT_NE(GlTesting::readWindow(int32_t(button.right()) - 2, int32_t(row->centre().y), 1, 1).at(0, 0),
                      background)
                << "the button reaches its place";
            // The 10-pixel strip from the button's right edge to the window's edge, over the row's
            // height, is all background.
            EXPECT_EQ(GlTesting::readWindow(int32_t(button.right()), int32_t(row->y), 10, int32_t(row->height)),
                      solid(10, int32_t(row->height), background))
                << "and no further";
        }
    }

    TEST_F(LauncherWindow, theModeButtonsSwitchBetweenThePickersAndThePlaceholder)
    {
        open();
        frames(1);
        EXPECT_EQ(window->getMode(), Launcher::Mode::play);
        EXPECT_GT(whitePixels(layout.playLabel), 0);
        EXPECT_EQ(whitePixels(layout.graphicsLabel), 0);

        click(layout.graphicsButton);
        frames(1);
        EXPECT_EQ(window->getMode(), Launcher::Mode::graphics);
        EXPECT_EQ(whitePixels(layout.playLabel), 0);
        EXPECT_GT(whitePixels(layout.graphicsLabel), 0);
        // In graphics mode a click where the exe button would be starts no dialog.
        click(picker(layout.exePicker).button);
        EXPECT_TRUE(zenity.runs().empty()) << "no pickers in the GRAPHICS mode";

        click(layout.playButton);
        EXPECT_EQ(window->getMode(), Launcher::Mode::play);
        // The answer holds quotes; getPathExe must return it with the quotes kept and the newline
        // dropped.
        zenity.answer("/games/my \"Diablo\".exe\n");
        click(picker(layout.exePicker).button);
        ASSERT_EQ(zenity.runs().size(), 1u);
        EXPECT_EQ(zenity.runs()[0],
                  (std::vector<std::string>{"zenity", "--file-selection", "--file-filter=*.exe *.EXE"}));
        EXPECT_EQ(window->getPathExe(), "/games/my \"Diablo\".exe");
        EXPECT_TRUE(running);
    }

    TEST_F(LauncherWindow, everyWayOutSavesThePathsAndOnlyPlayAsksForTheGame)
    {
        // Each case ends the window a different way; `typed` also enters an MPQ path first.
        struct
        {
            std::string what;
            bool play;
            bool typed;
            bool closeWindow;
        } cases[] = {
            {"Close with a typed path", false, true, false},
            {"Play", true, false, false},
            {"closing the window", false, true, true},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Each case saves, so the settings file is reset before the next case reads it.
            Fixtures::writeFile(userSettings, "[Game]\nPathEXE = /old/Diablo.exe\nPathMPQ =\n");
            // The previous case left `running` false, and frames() would run nothing without this.
            running = true;
            open();
            if (c.typed)
            {
                click(picker(layout.mpqPicker).edit);
                // The text goes to the MPQ edit field focused by the click before it.
                Fixtures::pushText("/new/DIABDAT.MPQ");
                frames(2);
            }
            if (c.closeWindow)
            {
                // A quit event stands for closing the window.
                Fixtures::pushQuit();
                frames(2);
            }
            else
            {
                click(c.play ? layout.play : layout.close);
            }
            EXPECT_FALSE(running);
            EXPECT_EQ(window->playPressed(), c.play);
            // Saving is called explicitly. Cases without typing keep the MPQ path empty, and the
            // old exe path stays in every case.
            window->saveSettings();
            EXPECT_EQ(Fixtures::readFile(userSettings), std::string("[Game]\nPathEXE = /old/Diablo.exe\nPathMPQ = ") +
                                                            (c.typed ? "/new/DIABDAT.MPQ" : "") + "\n");
            // The old window is released before the next case opens a new one.
            window.reset();
        }
    }

    TEST_F(LauncherWindow, aPlayTheDataCheckRefusesKeepsTheWindowWithTheReasonUnderThePickers)
    {
        refusal = "Invalid MPQ file. Please select another.";
        open();
        click(picker(layout.mpqPicker).edit);
        Fixtures::pushText("/typed/DIABDAT.MPQ");
        frames(2);
        // Typing alone puts no line under the pickers.
        EXPECT_EQ(whitePixels(layout.status), 0) << "no line before a Play";

        click(layout.play);
        frames(1);
        EXPECT_TRUE(running);
        EXPECT_FALSE(window->playPressed());
        EXPECT_EQ(window->getStatus(), *refusal);
        // The check receives the paths as shown in the window: the exe from the settings and the
        // MPQ that was typed.
        EXPECT_EQ(checkedPaths, std::vector<std::string>{"/old/Diablo.exe | /typed/DIABDAT.MPQ"})
            << "the paths as they are in the window";
        EXPECT_GT(whitePixels(layout.status), 0) << "the reason is drawn under the pickers";
        // The 20 pixels just below the status rectangle stay clear, so the reason fits on one
        // line.
        EXPECT_EQ(whitePixels(GuiRect{layout.status.x, layout.status.bottom(), layout.status.width, 20}), 0)
            << "in one line";

        // With no refusal, the next Play passes the check, ends the window and clears the status.
        refusal.reset();
        click(layout.play);
        EXPECT_FALSE(running);
        EXPECT_TRUE(window->playPressed());
        EXPECT_EQ(window->getStatus(), "");
    }

    TEST_F(LauncherWindow, playShowsThatItChecksTheGameFilesInTheFrameDrawnBeforeTheCheckRuns)
    {
        refusal = "Invalid MPQ file. Please select another.";
        open();
        // The click is only queued here; the loop below runs frames one at a time until the check
        // has been called, up to six.
        pushClick(layout.play);
        // The line under the pickers after each frame, until one ran the check.
        std::vector<std::string> lines;
        for (int i = 0; i < 6 && running && seenByCheck.empty(); i++)
        {
            running = window->frame();
            lines.push_back(window->getStatus());
        }
        ASSERT_EQ(seenByCheck.size(), 1u);
        ASSERT_GE(lines.size(), 2u);
        // The frame before the check's frame already showed checkingLine, and the check had not
        // run yet.
        EXPECT_EQ(lines[lines.size() - 2], Launcher::checkingLine) << "Play says what comes, and checks nothing yet";
        EXPECT_EQ(lines.back(), *refusal);
        EXPECT_EQ(seenByCheck[0].status, Launcher::checkingLine);
        // White pixels in the status line at the moment the check ran show that checkingLine had
        // been drawn before it.
        EXPECT_GT(seenByCheck[0].linePixels, 0) << "the frame on screen when the check runs shows the line";
        EXPECT_TRUE(running);
    }

    TEST_F(LauncherWindow, aPlayWhoseSaveFailsStaysOpenSayingWhereAndChecksNothing)
    {
        // settings-user.ini is replaced by a directory, so writing the settings fails. Play stays,
        // the status names that path, and the check is never called.
        fs::remove(userSettings);
        fs::create_directory(userSettings);
        open();
        click(layout.play);
        frames(1);
        EXPECT_TRUE(running);
        EXPECT_FALSE(window->playPressed());
        EXPECT_EQ(window->getStatus(), "The paths cannot be saved to " + userSettings + ".");
        EXPECT_GT(whitePixels(layout.status), 0) << "under the pickers";
        EXPECT_TRUE(checkedPaths.empty());
        // Removes the directory so the settings path is free for the tests that follow.
        fs::remove_all(userSettings);
    }

    TEST_F(LauncherWindow, theGamesCheckSaysATwoLineProblemInOneLineUnderThePickersAndOnStandardError)
    {
        // The synthetic game's executable, which these resources recognise,
        // and a build that accepts no archive: the check's text has two lines.
        Fixtures::TempDir dir;
        const std::string exe = dir.file("Diablo.exe");
        // Installs the synthetic game's executable, which these resources recognise, so the check
        // gets past the exe to the archive.
        Fixtures::syntheticExe().build().install(Fixtures::processResources().path(), exe);
        // The archive's content is not an accepted archive, so the check fails on it.
        const std::string archive = dir.write("DIABDAT.MPQ", "not the accepted archive");
        Fixtures::writeFile(userSettings, "[Game]\nPathEXE = " + exe + "\nPathMPQ = " + archive + "\n");
        // The real game check with no accepted archives replaces the recording one.
        open(Launcher::gameDataCheck({}));

        // Stdout is captured too, so only stderr is compared; the stdout text is read and
        // discarded.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        click(layout.play);
        frames(1);
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        const std::string line = "Invalid MPQ file. Please select another. This build accepts no archive: configure "
                                 "it with OMBREVEL_ARCHIVE_MD5 set to your DIABDAT.MPQ's MD5 digest (see the README's "
                                 "Play section).";
        EXPECT_TRUE(running);
        EXPECT_EQ(window->getStatus(), line);
        // The two-line reason is joined into one line, and stderr gets the same text plus a
        // newline.
        EXPECT_EQ(err, line + "\n");
    }

    TEST_F(LauncherWindow, imagesThatCannotBeLoadedDrawNothingAndTheBannerRowIsEmpty)
    {
        fs::remove_all(imageDirectory);
        testing::internal::CaptureStderr();
        open();
        frames(1);
        // Failing to load the banner is reported on stderr by file name.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("banner.png"), std::string::npos);
        // With no banner, the top row has zero height and the picker rows are placed from that.
        EXPECT_EQ(layout.banner.height, 0);
        EXPECT_EQ(layout.exePicker.y, 10 + 90 + 4);
        click(layout.close);
        EXPECT_FALSE(running);
    }

    TEST_F(LauncherWindow, theCloseBarFollowsTheLowerRightCornerOfAResizedWindow)
    {
        open();
        Fixtures::pushWindowResized(1000, 700);
        frames(2);
        layout = LauncherLayout::of(1000, 700, 400, 50);
        // At width 1000 the 400 x 50 banner scales by 2.5, to 125 high.
        EXPECT_EQ(layout.banner.height, 125);
        // The close bar keeps a 10-pixel margin from the bottom and right edges of the resized
        // window.
        EXPECT_EQ(layout.close.bottom(), 700 - 10);
        EXPECT_EQ(layout.close.right(), 1000 - 10);
        click(layout.close);
        EXPECT_FALSE(running);
    }

    /// The game program's stand-in copied as `ombrevel` into a directory.
    struct StagedGame
    {
        std::string directory;
        // The log file beside that folder, named after it with .log added.
        std::string log;
    };

    StagedGame stageGame(const Fixtures::TempDir& dir, const std::string& name, bool executable = true)
    {
        StagedGame staged{dir.file(name), dir.file(name + ".log")};
        fs::create_directories(staged.directory);
        const fs::path game = fs::path(staged.directory) / "ombrevel";
        fs::copy_file(OMBREVEL_STUB_GAME, game);
        if (!executable)
            fs::permissions(game, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::remove);
        return staged;
    }

    std::vector<std::string> logLines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TEST(StartGame, runsTheGameBesideTheLauncherByItsAbsolutePathAloneWithNoShell)
    {
        Fixtures::TempDir dir;
        const fs::path previous = fs::current_path();
        // The second name holds quotes, $(...), backticks and a semicolon; had it been passed
        // through a shell, a PWNED file would appear.
        for (const std::string name : {"plain", "my \"games\" $(touch PWNED) `touch PWNED`; x"})
        {
            SCOPED_TRACE(name);
            StagedGame staged = stageGame(dir, name);
            setenv("OMBREVEL_STUB_GAME_LOG", staged.log.c_str(), 1);
            // startGame runs from the temp folder, so the log can show that the working directory
            // is kept; the previous directory is restored right after.
            fs::current_path(dir.path());
            // Only a launcher path is given; the game started is the ombrevel beside it.
            EXPECT_EQ(Launcher::startGame(staged.directory + "/launcher"), 0);
            fs::current_path(previous);
            const std::string absolute = fs::canonical(fs::path(staged.directory) / "ombrevel").string();
            EXPECT_EQ(logLines(staged.log), (std::vector<std::string>{"1", absolute, std::to_string(::getpid()),
                                                                      fs::canonical(dir.path()).string(), "1"}))
                << "argv is the absolute path alone, the parent is this process, the working directory is kept, "
                   "and the game knows the launcher started it";
            // The variable marking a launcher start is absent from this process's environment.
            EXPECT_EQ(std::getenv("OMBREVEL_STARTED_BY_LAUNCHER"), nullptr) << "only the game's environment has it";
            EXPECT_FALSE(fs::exists(dir.file("PWNED")));
            EXPECT_FALSE(fs::exists(fs::path(staged.directory) / "PWNED"));
        }
        unsetenv("OMBREVEL_STUB_GAME_LOG");
    }

    TEST(StartGame, aGameThatIsMissingOrCannotRunGivesOneLineAndStatusOne)
    {
        Fixtures::TempDir dir;
        StagedGame locked = stageGame(dir, "locked", false);
        // An empty folder with no ombrevel in it covers the missing case.
        fs::create_directories(dir.file("empty"));
        const std::string lockedPath = fs::canonical(fs::path(locked.directory) / "ombrevel").string();
        struct
        {
            std::string argv0;
            std::string line;
        } cases[] = {
            {dir.file("empty/launcher"), "Cannot start ombrevel: " + dir.file("empty/ombrevel") +
                                             ": Internal error in realpath(): No such file or directory\n"},
            {locked.directory + "/launcher", "Cannot start ombrevel: " + lockedPath + ": Permission denied\n"},
        };
        for (const auto& c : cases)
        {
            testing::internal::CaptureStderr();
            EXPECT_EQ(Launcher::startGame(c.argv0), 1) << c.argv0;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        }
        EXPECT_FALSE(fs::exists(locked.log));
    }

    TEST(LauncherProgram, withoutAWindowSaysWhyAndFails)
    {
        Fixtures::TempDir dir;
        Fixtures::ProcessResult run =
            Fixtures::runProcess(OMBREVEL_LAUNCHER, {"launcher"}, dir.path(), {"SDL_VIDEODRIVER=dummy"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.out.find("Could not create window"), std::string::npos) << run.out;
    }

    TEST(LauncherProgram, withNoDisplaySaysSoAndFailsRatherThanRunOnUnseen)
    {
        Fixtures::TempDir dir;
        for (const std::vector<std::string>& environment :
             {std::vector<std::string>{}, std::vector<std::string>{"SDL_VIDEODRIVER=x11"}})
        {
            Fixtures::ChildProcess launcher(OMBREVEL_LAUNCHER, {"launcher"}, dir.path(), environment);
            // The wait is bounded at 60 seconds, so a launcher that keeps running without a
            // display fails the test instead of blocking it.
            const Fixtures::ProcessResult& run = launcher.wait(std::chrono::seconds(60));
            // Prints the signal if the process was killed rather than exiting.
            EXPECT_EQ(run.exitStatus, 1) << "signal " << run.signal;
            EXPECT_NE(run.err.find("No display could be opened: "), std::string::npos) << run.err;
        }
    }
}
