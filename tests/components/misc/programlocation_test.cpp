/*
 * Runs a probe program in scratch trees to check how the resources directory is found from the
 * real location of the running program. The search looks in the program's directory and the ones
 * above it, and the cases cover symbolic links, relative argv[0] values and names found through
 * PATH. The result is cached per process, so each case copies the probe where it wants it and runs
 * it afresh. The fixture builds the tree and foundOutput spells out the expected stdout.
 * escapePathForShell and numberToHumanFileSize are checked alongside as plain functions.
 */
#include <components/misc/programlocation.h>

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace
{
    /// A scratch tree into which the probe program is copied, so that each
    /// case places the program and its resources where it wants them.
    class ResourcesSearch : public ::testing::Test
    {
    protected:
        Fixtures::TempDir dir;
        // Canonical, because the probe reports resolved paths; a temporary directory reached
        // through a link would otherwise never match.
        std::string root = std::filesystem::canonical(dir.path()).string();

        std::string placeProbe(const std::string& relative)
        {
            std::string target = root + "/" + relative;
            std::filesystem::create_directories(std::filesystem::path(target).parent_path());
            // RESOURCES_PROBE is the built probe. It is copied, not linked, so the copy's resolved
            // path is target itself.
            std::filesystem::copy_file(RESOURCES_PROBE, target);
            return target;
        }
        void makeDir(const std::string& relative) { std::filesystem::create_directories(root + "/" + relative); }

        static std::string foundOutput(const std::string& resources)
        {
            // Only one "Using resources path" line appears for two calls, so the second
            // getResourcesPath must come from the cache without logging again.
            return "Using resources path: \"" + resources + "\"\nfound " + resources + "\nagain " + resources + "\n";
        }
    };

    TEST_F(ResourcesSearch, findsTheNearestResourcesWithinFiveDirectories)
    {
        // The search starts in the program's own directory and climbs four more. From
        // c/1/2/3/4/bin, c/1 is the fifth directory looked in, so it is found. From
        // d/1/2/3/4/5/bin it would be the sixth, so d fails. a/bin/resources beats a/resources
        // because the nearer one wins.
        struct
        {
            std::string program;
            std::vector<std::string> resources; // made before the run
            std::string found;                  // empty: not found
        } cases[] = {
            {"a/bin/probe", {"a/bin/resources", "a/resources"}, "a/bin/resources"},
            {"b/x/bin/probe", {"b/resources"}, "b/resources"},
            {"c/1/2/3/4/bin/probe", {"c/1/resources"}, "c/1/resources"},
            {"d/1/2/3/4/5/bin/probe", {"d/1/resources"}, ""},
        };
        // Each case has its own top-level directory, so the resources made for one case lie beyond
        // the reach of the others' searches.
        for (const auto& c : cases)
        {
            for (const auto& r : c.resources)
                makeDir(r);
            std::string program = placeProbe(c.program);
            Fixtures::ProcessResult run = Fixtures::runProcess(program, {program}, root);
            // A failed search ends the process with EXIT_FAILURE, prints nothing on stdout and
            // names the binary's path on stderr.
            if (c.found.empty())
            {
                EXPECT_EQ(run.exitStatus, EXIT_FAILURE) << c.program;
                EXPECT_EQ(run.out, "") << c.program;
                EXPECT_EQ(run.err, "Unable to find resources path, binary path: " + program + "\n") << c.program;
            }
            else
            {
                EXPECT_EQ(run.exitStatus, 0) << c.program << ": " << run.err;
                EXPECT_EQ(run.out, foundOutput(root + "/" + c.found)) << c.program;
            }
        }
    }

    TEST_F(ResourcesSearch, aRegularFileNamedResourcesCounts)
    {
        std::string program = placeProbe("bin/probe");
        // Only the name is checked, not the kind of entry, so a plain file there is accepted.
        dir.write("bin/resources", "not a directory");
        Fixtures::ProcessResult run = Fixtures::runProcess(program, {program}, root);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out, foundOutput(root + "/bin/resources"));
    }

    TEST_F(ResourcesSearch, aProgramStartedThroughASymbolicLinkLooksBesideItsTarget)
    {
        std::string program = placeProbe("real/bin/probe");
        makeDir("real/bin/resources");
        // The link sits beside a resources directory of its own, which must be passed over in
        // favour of the one beside the target.
        makeDir("links/resources");
        std::string link = root + "/links/probe";
        ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);

        Fixtures::ProcessResult run = Fixtures::runProcess(link, {link}, root);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, foundOutput(root + "/real/bin/resources"));
    }

    TEST_F(ResourcesSearch, aRelativeArgv0IsTakenAgainstTheWorkingDirectory)
    {
        std::string program = placeProbe("game/bin/probe");
        makeDir("game/resources");
        // elsewhere/resources is what a search starting near the working directory would find.
        // Reaching game/resources instead shows that argv[0] is resolved against the working
        // directory and followed to the file.
        makeDir("elsewhere/resources");
        makeDir("elsewhere/deeper");

        for (auto [cwd, argv0] :
             {std::pair{"game", "bin/probe"}, std::pair{"elsewhere/deeper", "../../game/bin/probe"}})
        {
            Fixtures::ProcessResult run = Fixtures::runProcess(program, {argv0}, root + "/" + cwd);
            EXPECT_EQ(run.exitStatus, 0) << argv0 << ": " << run.err;
            EXPECT_EQ(run.out, foundOutput(root + "/game/resources")) << argv0;
        }
    }

    TEST_F(ResourcesSearch, aBareNameFoundThroughThePathOrAnEmptyArgv0LooksBesideTheFileThatRuns)
    {
        // A shell finds the program through PATH and passes only its name,
        // which names nothing in the working directory; the link in PATH
        // leads to the real file, whose resources are the ones found.
        std::string program = placeProbe("game/bin/probe");
        makeDir("game/resources");
        makeDir("path/resources");
        ASSERT_EQ(::symlink(program.c_str(), (root + "/path/probe").c_str()), 0);
        // A decoy named like argv[0] in the working directory, which must not be taken for the
        // program. path/resources must likewise lose to the resources beside the real file.
        dir.write("probe", "a file of the same name in the working directory");

        // An empty argv[0] must also fall back to the file that runs.
        for (const std::string argv0 : {"probe", ""})
        {
            Fixtures::ProcessResult run =
                Fixtures::runProcess(root + "/path/probe", {argv0}, root, {"PATH=" + root + "/path"});
            EXPECT_EQ(run.exitStatus, 0) << "\"" << argv0 << "\": " << run.err;
            EXPECT_EQ(run.out, foundOutput(root + "/game/resources")) << "\"" << argv0 << "\"";
        }
    }

    TEST_F(ResourcesSearch, aProgramPathThatCannotBeResolvedEndsWithAFailureStatus)
    {
        std::string program = placeProbe("game/bin/probe");
        makeDir("game/resources");
        // The file runs by its real path but gets an argv[0] that names nothing, so resolving it
        // fails. The run ends with EXIT_FAILURE and the realpath error text, not a signal.
        Fixtures::ProcessResult run = Fixtures::runProcess(program, {"./gone/probe"}, root);
        EXPECT_EQ(run.exitStatus, EXIT_FAILURE);
        EXPECT_EQ(run.signal, 0) << "no abort";
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Internal error in realpath(): No such file or directory\n");
    }

    TEST_F(ResourcesSearch, searchingBeforeSavingArgv0IsAProgrammerError)
    {
        std::string program = placeProbe("game/bin/probe");
        makeDir("game/resources");
        // --unsaved makes the probe skip saveArgv0, so the search trips its assertion and the
        // process dies on a signal.
        Fixtures::ProcessResult run = Fixtures::runProcess(program, {program, "--unsaved"}, root);
        EXPECT_NE(run.signal, 0);
        EXPECT_NE(run.err.find("ASSERTION FAILED: (!argv0.empty())"), std::string::npos) << run.err;
    }

    TEST(EscapePathForShell, quotesEverythingAndSpellsOutSingleQuotes)
    {
        struct
        {
            std::string text, quoted;
        } cases[] = {
            {"", "''"},
            {"/opt/my game/\"x\"/$HOME/`id`\\n", "'/opt/my game/\"x\"/$HOME/`id`\\n'"},
            {"/it's/here", "'/it'\\''s/here'"},
            {"'", "''\\'''"},
            {"a\nb", "'a\nb'"},
        };
        // Everything goes inside single quotes, where the shell takes each character literally.
        // Each quote is closed, given as \' and reopened, so "'" becomes '' then \' then ''.
        for (const auto& c : cases)
            EXPECT_EQ(Misc::escapePathForShell(c.text), c.quoted) << c.text;
    }

    TEST(EscapePathForShell, theShellRunsExactlyTheNamedFile)
    {
        Fixtures::TempDir dir;
        // The name holds quotes, a $ expansion and backticks, and sh must take all of them as
        // plain characters for the script to run.
        std::string script = dir.write("it's a \"$weird\" `name`", "#!/bin/sh\necho ran\n");
        // owner_all replaces the permissions, which makes the script executable by its owner.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        Fixtures::ProcessResult run =
            Fixtures::runProcess("/bin/sh", {"sh", "-c", Misc::escapePathForShell(script)}, dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "ran\n");
    }

    TEST(NumberToHumanFileSize, usesStrictThresholdsAndTwoDecimals)
    {
        // Thresholds are strict: a value moves to the next unit only above 1024 of the current
        // one. So 1024 stays plain, 1025 / 1024 = 1.0009 shows as 1.00K, and 1048576 is 1024.00K.
        // G is the largest unit, so 2 TiB shows as 2048.00G. Negative and fractional values print
        // as plain numbers with two decimals, and 0.125 prints as 0.12.
        struct
        {
            double bytes;
            std::string text;
        } cases[] = {
            {0, "0.00"},
            {1024, "1024.00"},
            {1025, "1.00K"},
            {1536, "1.50K"},
            {1048575, "1024.00K"},
            {1048576, "1024.00K"},
            {1572864, "1.50M"},
            {1073741824, "1024.00M"},
            {1.5 * 1073741824, "1.50G"},
            {2199023255552.0, "2048.00G"},
            {-5, "-5.00"},
            {0.5, "0.50"},
            {0.125, "0.12"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Misc::numberToHumanFileSize(c.bytes), c.text) << c.bytes;
    }
}
