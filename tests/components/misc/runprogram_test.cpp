/*
 * Checks that runProgram starts a program directly from its absolute path, with only that path as
 * its argument, as a child of the caller and in the caller's working directory, and that it waits
 * for it. A stub records what it saw into a file named through the environment. Paths full of
 * shell syntax must make no stray files, and Ctrl+C sent by the child must neither end the caller
 * nor leave its signal handlers changed. A program that cannot start yields a failure text
 * instead.
 */
#include <components/misc/runprogram.h>

#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    /// A scratch tree that is also the working directory while the test runs,
    /// so that anything a shell might make from a path would land in it.
    class RunProgram : public ::testing::Test
    {
    protected:
        Fixtures::TempDir dir;
        std::string root = fs::canonical(dir.path()).string();
        std::string record = root + "/record.txt";
        // Taken at construction, before SetUp moves into work, so TearDown can go back.
        fs::path previousDirectory = fs::current_path();

        void SetUp() override
        {
            fs::create_directories(root + "/work");
            fs::current_path(root + "/work");
            // The stub appends its record here. Without the variable it exits at once and writes
            // nothing.
            setenv("RUNPROGRAM_STUB_RECORD", record.c_str(), 1);
        }
        void TearDown() override
        {
            fs::current_path(previousDirectory);
            unsetenv("RUNPROGRAM_STUB_RECORD");
        }

        std::string placeStub(const std::string& relative)
        {
            std::string target = root + "/" + relative;
            fs::create_directories(fs::path(target).parent_path());
            // RUNPROGRAM_STUB is the built stub, copied so that each test chooses where it lives.
            fs::copy_file(RUNPROGRAM_STUB, target);
            return target;
        }

        /// What a shell would have made of the test's paths, in the working directory.
        bool anythingPwned() const
        {
            // Shell syntax in the directory names would create these files in the working
            // directory or the tree's root. Any of them means the path went through a shell.
            for (const char* name : {"PWNED", "PWNED2", "PWNED3"})
                if (fs::exists(root + "/work/" + name) || fs::exists(root + "/" + name))
                    return true;
            return false;
        }
    };

    TEST_F(RunProgram, runsTheProgramByItsPathAloneAsOurChildInOurDirectoryAndWaitsForIt)
    {
        // Each name would run touch or start a new command if a shell read the path.
        const std::string directories[] = {
            "bin",
            "x$(touch PWNED)y",
            "a \"quoted\" `touch PWNED2` 'single' ; touch PWNED3 & dir",
        };
        for (const std::string& directory : directories)
        {
            std::string program = placeStub(directory + "/ombrevel");
            // The stub appends, so each round starts from no record.
            fs::remove(record);

            Misc::ProgramRun run = Misc::runProgram(program);

            EXPECT_TRUE(run.started) << directory;
            EXPECT_EQ(run.failure, "") << directory;
            // argc 1 and an argv equal to the path show nothing was split or added. A parent of
            // this process rules out a shell in between. The closing "done" comes about 300 ms
            // after the rest, so its presence shows runProgram waited.
            std::string expected =
                "argc 1\nargv " + program + "\nparent " + std::to_string(getpid()) + "\ncwd " + root + "/work\ndone\n";
            EXPECT_EQ(Fixtures::readFile(record), expected) << directory;
        }
        EXPECT_FALSE(anythingPwned());
    }

    // Does nothing; it only gives SIGQUIT a non-default handler to compare afterwards.
    void countSignal(int) {}

    TEST_F(RunProgram, ctrlCEndsTheProgramAndLeavesTheWaitingCallerWithItsOwnHandlers)
    {
        std::string program = placeStub("bin/ombrevel");
        // Set before fork, so the caller inherits it and the stub inherits it in turn.
        setenv("RUNPROGRAM_STUB_INTERRUPT", "1", 1);
        // In a child of its own, so that a caller the signals did reach ends
        // there rather than taking the test runner with it.
        pid_t caller = fork();
        ASSERT_GE(caller, 0);
        if (caller == 0)
        {
            // SIGINT is left at default and SIGQUIT is caught. runProgram must give the stub
            // default handlers for both and hand the caller back exactly these.
            struct sigaction own = {};
            own.sa_handler = countSignal;
            signal(SIGINT, SIG_DFL);
            sigaction(SIGQUIT, &own, nullptr);
            // The stub sends SIGINT and SIGQUIT to this process while it waits. With SIGINT at
            // default, reaching _exit shows the signals did not end the caller.
            bool started = Misc::runProgram(program).started;
            struct sigaction interrupt = {}, quit = {};
            sigaction(SIGINT, nullptr, &interrupt);
            sigaction(SIGQUIT, nullptr, &quit);
            bool restored = interrupt.sa_handler == SIG_DFL && quit.sa_handler == countSignal;
            // _exit skips the test runner's exit handlers in the forked copy. Status 3 marks a
            // failed start or handlers left changed.
            _exit(started && restored ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(caller, &status, 0), caller);
        unsetenv("RUNPROGRAM_STUB_INTERRUPT");

        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "started, and the handlers restored after";
        // The parent is the forked caller, and both signals read as default inside the stub.
        EXPECT_EQ(Fixtures::readFile(record), "argc 1\nargv " + program + "\nparent " + std::to_string(caller) +
                                                  "\ncwd " + root + "/work\nSIGINT default\nSIGQUIT default\ndone\n");
    }

    TEST_F(RunProgram, givesTheReasonWhenTheProgramCannotBeStarted)
    {
        // This script would create PWNED if it were ever run.
        std::string plainFile = dir.write("notes.txt", "#!/bin/sh\ntouch PWNED\n");
        chmod(plainFile.c_str(), 0644);
        fs::create_directories(root + "/folder");
        // A real stub in the working directory, so "ombrevel" and "./ombrevel" would start
        // something if relative names were looked up there.
        placeStub("work/ombrevel");

        struct
        {
            std::string path;
            std::string failure;
        } cases[] = {
            {root + "/missing", root + "/missing: No such file or directory"},
            {root + "/nodir/ombrevel", root + "/nodir/ombrevel: No such file or directory"},
            {root + "/notes.txt", root + "/notes.txt: Permission denied"},
            {root + "/folder", root + "/folder: Permission denied"},
            {"ombrevel", "\"ombrevel\" is not an absolute path"},
            {"./ombrevel", "\"./ombrevel\" is not an absolute path"},
            {"", "\"\" is not an absolute path"},
        };
        // A missing file or missing directory reports the system's error text after the path. A
        // non-executable file and a directory give Permission denied. Relative or empty paths are
        // refused with a quoted message.
        for (const auto& c : cases)
        {
            Misc::ProgramRun run = Misc::runProgram(c.path);
            EXPECT_FALSE(run.started) << c.path;
            EXPECT_EQ(run.failure, c.failure) << c.path;
        }
        // No record file means the stub never ran in any case.
        EXPECT_FALSE(fs::exists(record)) << "nothing ran";
        EXPECT_FALSE(anythingPwned());
    }
}
