/*
 * Runs a copy of the program as a subprocess in a fresh Stage and checks what it prints and its
 * exit status. StartupOptions covers the command line, which is judged before any window;
 * StartupData covers settings and data files, where unusable paths hand over to the launcher;
 * StartupLauncher covers how that launcher is found and started, read back through the record file
 * named in the Stage's environment. A Stage built without useSyntheticGame has no paths set, so
 * its runs go to the launcher.
 */
#include <tests/apps/ombrevel/startup/stage.h>

#include <tests/fixtures/tempdir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using StartupTests::Stage;
    using testing::EndsWith;
    using testing::HasSubstr;
    using testing::Not;
    using testing::StartsWith;

    /// What the program says when it went past the options to open its
    /// window, which the runs here have none for.
    const std::string reachedTheWindow = "Could not open the game window: ";

    // Accepted and refused lines both end with status 1, since accepted ones go on to a window
    // that cannot open; the start of standard error tells them apart.
    TEST(StartupOptions, theCommandLineIsAcceptedOrRefusedBeforeAnyWindowOpens)
    {
        Stage stage;
        stage.useSyntheticGame();
        // Levels run from 0 to 16: 16 is accepted and 17 refused, and -2 is refused the same way
        // whether joined by '=' or given as the next argument. A negative seed, a word for a
        // level, an unknown option and a missing value are refused with any reason.
        const struct
        {
            std::vector<std::string> arguments;
            std::string errorStart; ///< empty: accepted
        } cases[] = {
            {{}, ""},
            {{"--level", "16"}, ""},
            {{"--level", "0", "--character", "Sorceror", "--invuln", "On", "--seed", "5"}, ""},
            {{"-l", "3", "-c", "Rogue"}, ""},
            {{"--level", "17"}, "ERROR: There is no level after 16\n\n"},
            {{"--level=-2"}, "ERROR: There is no level before 0\n\n"},
            {{"--level", "-2"}, "ERROR: There is no level before 0\n\n"},
            {{"--level", "three"}, "ERROR: "},
            {{"--seed", "-1"}, "ERROR: "},
            {{"--foo"}, "ERROR: "},
            {{"--level"}, "ERROR: "},
        };
        for (const auto& c : cases)
        {
            std::string shown = testing::PrintToString(c.arguments);
            Fixtures::ProcessResult result = stage.run(c.arguments);
            EXPECT_EQ(result.exitStatus, 1) << shown;
            if (c.errorStart.empty())
            {
                EXPECT_THAT(result.err, StartsWith(reachedTheWindow)) << shown;
                continue;
            }
            EXPECT_THAT(result.err, StartsWith(c.errorStart)) << shown;
            // The help follows the reason after an empty line.
            EXPECT_THAT(result.err, HasSubstr("\n\nUsage:")) << shown;
            EXPECT_THAT(result.err, HasSubstr("Level number to load (0-16)")) << shown;
            EXPECT_THAT(result.err, Not(HasSubstr(reachedTheWindow))) << shown;
        }
    }

    TEST(StartupOptions, theHelpIsShownBeforeTheLevelIsCheckedAndEndsTheProgram)
    {
        Stage stage;
        stage.useSyntheticGame();
        // --help comes first and 17 is out of range, so the help must win: it goes to standard
        // output, standard error stays empty, and the status is still 1.
        Fixtures::ProcessResult result = stage.run({"--help", "--level", "17"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.out, HasSubstr("Usage:\n  Options [OPTION...]"));
        for (const char* text : {"-h, --help", "Print help", "-c, --character arg", "Choose Warrior, Rogue or Sorceror",
                                 "--invuln arg", "on or off", "--connect arg", "Ip Address or hostname to connect to",
                                 "--seed arg", "Seed for level generation"})
            EXPECT_THAT(result.out, HasSubstr(text));
        EXPECT_EQ(result.err, "");
    }

    TEST(StartupOptions, aCharacterThatNamesNoClassIsRefusedByItsNameWithNoWindow)
    {
        Stage stage;
        stage.useSyntheticGame();
        // Class names are matched exactly: another class, a lowercase valid name, a different
        // spelling of the accepted Sorceror and an empty string are each quoted back as given.
        for (const char* name : {"Paladin", "warrior", "Sorcerer", ""})
        {
            Fixtures::ProcessResult result = stage.run({"--character", name, "--level", "0"});
            EXPECT_EQ(result.exitStatus, 1) << name;
            EXPECT_EQ(result.err, "Invalid character class string: \"" + std::string(name) + "\"\n");
        }
    }

    TEST(StartupData, settingsThatDoNotNameUsableDataFilesStartTheLauncherAndEndWithStatusZero)
    {
        Fixtures::TempDir elsewhere;
        const std::string other = elsewhere.write("DIABDAT.MPQ", "not the synthetic archive");
        const std::string& archive = StartupTests::syntheticGame().archivePath;
        const std::string& exe = StartupTests::syntheticGame().exePath;
        const std::string invalid = "Invalid MPQ file. Please select another.\n";
        // Each case gets a fresh Stage, so its record holds only that run. The archive line
        // appears only when PathEXE names the synthetic executable and PathMPQ a wrong or missing
        // file; a wrong executable with the good archive gives no archive line.
        const struct
        {
            const char* what;
            std::string settings;
            bool reportsTheArchive;
        } cases[] = {
            {"no paths", "", false},
            {"no executable", "[Game]\nPathMPQ = " + archive + "\n", false},
            {"no archive", "[Game]\nPathEXE = " + exe + "\n", false},
            {"an unknown executable", "[Game]\nPathMPQ = " + archive + "\nPathEXE = " + other + "\n", false},
            {"another archive", "[Game]\nPathMPQ = " + other + "\nPathEXE = " + exe + "\n", true},
            {"a missing archive", "[Game]\nPathMPQ = " + elsewhere.file("none.mpq") + "\nPathEXE = " + exe + "\n",
             true},
        };
        for (const auto& c : cases)
        {
            Stage stage;
            stage.setUserSettings(c.settings);
            Fixtures::ProcessResult result = stage.run({"--level", "0"});
            EXPECT_EQ(result.exitStatus, 0) << c.what;
            EXPECT_EQ(result.err.find(invalid) != std::string::npos, c.reportsTheArchive)
                << c.what << ": " << result.err;
            EXPECT_THAT(result.err, Not(HasSubstr(reachedTheWindow))) << c.what;
            // Whichever path is unusable, the launcher is started by the absolute path beside the
            // program.
            EXPECT_THAT(stage.launcherRecord(), HasSubstr("argv " + stage.directory + "/launcher\n")) << c.what;
        }
    }

    TEST(StartupData, displaySizesThatAreNoUsableNumbersAreNamedAndTheShippedSizeIsUsedInstead)
    {
        // Each user value that is no usable number is named on standard output with its
        // replacement. Words, a negative width, 70000 and a height of 99999999999 all fall back.
        // In the third case the shipped width is edited to 800, so 800 is used; in the last, the
        // shipped width is no number either, yet 1280 is still used. usedHeight is checked only
        // when a height is written.
        const struct
        {
            std::string width, height; // the user's values
            std::string shippedWidth;  // written into the defaults file when not empty
            std::string usedWidth, usedHeight;
        } cases[] = {
            {"wide", "tall", "", "1280", "960"},
            {"-5", "99999999999", "", "1280", "960"},
            {"70000", "-1", "800", "800", "960"},
            {"none", "", "also not a number", "1280", ""},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.width + " x " + c.height);
            Stage stage;
            if (!c.shippedWidth.empty())
            {
                const std::string defaults = stage.resources + "/settings-default.ini";
                std::string text = Fixtures::readFile(defaults);
                // Only the Stage's copy of the defaults is edited, and the assert stops the case
                // if that copy does not hold this exact line.
                const size_t at = text.find("resolutionWidth = 1280");
                ASSERT_NE(at, std::string::npos) << "the shipped width";
                text.replace(at, std::string("resolutionWidth = 1280").size(), "resolutionWidth = " + c.shippedWidth);
                Fixtures::writeFile(defaults, text);
            }
            std::string display = "\n[Display]\nresolutionWidth = " + c.width + "\n";
            if (!c.height.empty())
                display += "resolutionHeight = " + c.height + "\n";
            stage.setUserSettings("[Game]\nPathMPQ = " + StartupTests::syntheticGame().archivePath +
                                  "\nPathEXE = " + StartupTests::syntheticGame().exePath + display);
            Fixtures::ProcessResult result = stage.run({"--level", "0"});
            EXPECT_EQ(result.exitStatus, 1) << result.err;
            EXPECT_THAT(result.err, StartsWith(reachedTheWindow));
            EXPECT_THAT(result.out, HasSubstr("section [Display], key resolutionWidth holds \"" + c.width +
                                              "\", which is not a usable number; using " + c.usedWidth + "\n"));
            if (!c.height.empty())
            {
                EXPECT_THAT(result.out, HasSubstr("section [Display], key resolutionHeight holds \"" + c.height +
                                                  "\", which is not a usable number; using " + c.usedHeight + "\n"));
            }
        }
    }

    TEST(StartupData, withNoDisplayTheGameSaysSoAndEndsWithStatusOneAsDoesAFailedLauncher)
    {
        Stage stage;
        stage.useSyntheticGame();
        // No DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER: SDL would draw into memory.
        Fixtures::ChildProcess game(stage.program, {stage.program, "--level", "0"}, stage.directory,
                                    {"SDL_AUDIODRIVER=dummy"});
        // With no display variable set, the run is given up to 60 seconds and must end with status
        // 1, naming the display failure.
        const Fixtures::ProcessResult& run = game.wait(std::chrono::seconds(60));
        EXPECT_EQ(run.exitStatus, 1) << "signal " << run.signal;
        EXPECT_THAT(run.err, HasSubstr("No display could be opened: ")) << run.err;

        // The launcher that would pick the paths fails likewise (the stand-in
        // fails without its record file): so does the game.
        Stage unset;
        // Only SDL_VIDEODRIVER is set, so this run has no RUNPROGRAM_STUB_RECORD.
        Fixtures::ProcessResult result =
            Fixtures::runProcess(unset.program, {unset.program}, unset.directory, {"SDL_VIDEODRIVER=dummy"});
        EXPECT_EQ(result.exitStatus, 1) << result.err;
    }

    TEST(StartupData, aGameTheLauncherStartedThatRefusesItsDataEndsWithItsLineInsteadOfAnotherLauncher)
    {
        Fixtures::TempDir elsewhere;
        const std::string other = elsewhere.write("DIABDAT.MPQ", "not the synthetic archive");
        const struct
        {
            std::string settings;
            std::string line;
        } cases[] = {
            {"", "Choose Diablo.exe and DIABDAT.MPQ.\n"},
            {"[Game]\nPathMPQ = " + other + "\nPathEXE = " + StartupTests::syntheticGame().exePath + "\n",
             "Invalid MPQ file. Please select another.\n"},
        };
        for (const auto& c : cases)
        {
            Stage stage;
            stage.setUserSettings(c.settings);
            std::vector<std::string> environment = stage.environment();
            // With this variable set, the game ends with status 1 instead of starting the launcher
            // again, and the last line of standard error is the problem's text, such as the
            // no-paths text for empty settings.
            environment.push_back("OMBREVEL_STARTED_BY_LAUNCHER=1");
            Fixtures::ProcessResult result =
                Fixtures::runProcess(stage.program, {stage.program}, stage.directory, environment);
            EXPECT_EQ(result.exitStatus, 1) << c.line;
            EXPECT_THAT(result.err, EndsWith(c.line));
            EXPECT_EQ(stage.launcherRecord(), "") << "no launcher started";
        }
    }

    TEST(StartupData, settingsWithoutTheirDefaultsFileStartTheLauncher)
    {
        Stage stage;
        stage.useSyntheticGame();
        // Even with usable paths in the user file, a missing defaults file sends the program to
        // the launcher, which must run to its final done line.
        std::filesystem::remove(stage.resources + "/settings-default.ini");
        Fixtures::ProcessResult result = stage.run({});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_THAT(stage.launcherRecord(), HasSubstr("done"));
    }

    TEST(StartupLauncher, theLauncherRunsByItsAbsolutePathAloneInTheInheritedDirectoryAndIsWaitedFor)
    {
        Stage stage;
        Fixtures::TempDir working;
        // argv[0] is relative and --level 0 is given, yet the launcher must see argc 1 and the
        // absolute path, compared in canonical form; a record ending in done shows that the
        // launcher finished.
        Fixtures::ProcessResult result = stage.run({"--level", "0"}, "./ombrevel", stage.directory);
        EXPECT_EQ(result.exitStatus, 0);
        std::string canonical = std::filesystem::canonical(stage.directory).string();
        EXPECT_THAT(stage.launcherRecord(), StartsWith("argc 1\nargv " + canonical + "/launcher\n"));
        EXPECT_THAT(stage.launcherRecord(), HasSubstr("cwd " + canonical + "\n"));
        EXPECT_THAT(stage.launcherRecord(), EndsWith("done\n"));

        // From another working directory, which the launcher inherits.
        Stage second;
        // The second run starts in an unrelated directory, which must be the launcher's cwd.
        second.run({}, second.program, working.path());
        EXPECT_THAT(second.launcherRecord(),
                    HasSubstr("cwd " + std::filesystem::canonical(working.path()).string() + "\n"));
    }

    TEST(StartupLauncher, aProgramStartedThroughThePathOrALinkRunsTheLauncherBesideItsRealFile)
    {
        // An installed game: a link in a directory of PATH, which a shell
        // runs by its bare name from anywhere.
        Stage stage(true, "opt/game");
        const std::string bin = stage.root.file("bin");
        std::filesystem::create_directories(bin);
        // bin/ombrevel links to the program in opt/game; the launcher must still be found beside
        // the real file, not beside the link.
        ASSERT_EQ(::symlink(stage.program.c_str(), (bin + "/ombrevel").c_str()), 0);
        const std::string canonical = std::filesystem::canonical(stage.directory).string();

        for (const std::string& argv0 : {std::string("ombrevel"), bin + "/ombrevel"})
        {
            // The record is removed before each run, so the check reads only that run's lines.
            std::filesystem::remove(stage.root.file("launcher.log"));
            std::vector<std::string> environment = stage.environment();
            environment.push_back("PATH=" + bin);
            Fixtures::ProcessResult result =
                Fixtures::runProcess(bin + "/ombrevel", {argv0}, stage.root.path(), environment);
            EXPECT_EQ(result.exitStatus, 0) << argv0 << ": " << result.err;
            EXPECT_THAT(stage.launcherRecord(), StartsWith("argc 1\nargv " + canonical + "/launcher\n")) << argv0;
        }
    }

    TEST(StartupLauncher, aDirectoryNameThatAShellWouldRunIsOnlyAName)
    {
        // The directory name holds shell command substitution; the record must show it literally,
        // and no PWNED file may appear in the working directory, which is the root, or in the
        // Stage directory.
        Stage stage(true, "x$(touch PWNED)y");
        Fixtures::ProcessResult result = stage.run({}, "", stage.root.path());
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_THAT(stage.launcherRecord(), HasSubstr("/x$(touch PWNED)y/launcher\n"));
        EXPECT_FALSE(std::filesystem::exists(stage.root.file("PWNED")));
        EXPECT_FALSE(std::filesystem::exists(stage.directory + "/PWNED"));
    }

    TEST(StartupLauncher, withoutAUsableLauncherTheProgramSaysWhyAndEndsWithStatusOne)
    {
        Stage missing(false);
        // With no launcher file, the program names the failure and ends with status 1, and no
        // record is written.
        Fixtures::ProcessResult result = missing.run({});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, StartsWith("Cannot start launcher: "));
        EXPECT_EQ(missing.launcherRecord(), "");

        Stage notRunnable(false);
        // A launcher file that holds text instead of a program must get a message that names its
        // full path before the reason.
        Fixtures::writeFile(notRunnable.directory + "/launcher", "not a program");
        result = notRunnable.run({});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, StartsWith("Cannot start launcher: " + notRunnable.directory + "/launcher: "));
    }

    TEST(StartupData, aHalfGibibyteArchiveIsCheckedInLittleMemory)
    {
        Stage stage;
        const std::string archive = stage.root.file("huge.mpq");
        {
            std::ofstream file(archive, std::ios::binary);
        }
        // The empty file is extended to 512 << 20 = 536870912 bytes, which is 512 MiB. Peak memory
        // must stay under 100 * 1024 KiB, a fifth of that, so the check cannot hold the whole
        // archive in memory; a peak above 0 shows that a measurement was taken.
        std::filesystem::resize_file(archive, uint64_t(512) << 20);
        stage.setUserSettings("[Game]\nPathMPQ = " + archive + "\nPathEXE = " + StartupTests::syntheticGame().exePath +
                              "\n");
        Fixtures::ProcessResult result = stage.runMeasuringMemory({});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_THAT(result.err, HasSubstr("Invalid MPQ file. Please select another.\n"));
        EXPECT_GT(result.peakMemoryKiB, 0);
        EXPECT_LT(result.peakMemoryKiB, 100 * 1024);
    }
}
