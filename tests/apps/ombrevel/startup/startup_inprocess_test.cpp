/*
 * Calls the game's startup and data-check functions directly inside the test process instead of
 * running the program. resourcesWithArchive fills this process's resource directory once with the
 * synthetic game's version and default files, then rewrites the user settings on every call, so
 * each Settings built afterwards reads the archive that was named last. The test that changes the
 * process's own limits and signal dispositions forks, so those changes stay in a child.
 */
#include <apps/ombrevel/startup.h>

#include <components/diabloexe/archivedigests.h>
#include <components/diabloexe/datafiles.h>
#include <components/misc/programlocation.h>
#include <components/settings/settings.h>
#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/tempdir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using testing::HasSubstr;

    /// This process's resources with the synthetic executable known and the
    /// user settings naming `archive`.
    const Fixtures::TestResources& resourcesWithArchive(const std::string& archive)
    {
        const Fixtures::TestResources& resources = Fixtures::processResources();
        // The lambda runs once per process; later calls only rewrite settings-user.ini, which lets
        // tests point at different archives in turn.
        static const bool installed = []
        {
            const Fixtures::TestResources& made = Fixtures::processResources();
            const Fixtures::SyntheticGame& game = StartupTests::syntheticGame();
            made.write("exeversions/versions.ini",
                       Fixtures::readFile(game.resourcesPath + "/exeversions/versions.ini"));
            made.write("exeversions/synthetic.ini",
                       Fixtures::readFile(game.resourcesPath + "/exeversions/synthetic.ini"));
            made.write("settings-default.ini", Fixtures::readFile(game.resourcesPath + "/settings-default.ini"));
            return true;
        }();
        (void)installed;
        resources.write("settings-user.ini",
                        "[Game]\nPathMPQ = " + archive + "\nPathEXE = " + StartupTests::syntheticGame().exePath + "\n");
        return resources;
    }

    TEST(StartupInProcess, aFileWhoseDigestIsAcceptedButIsNoArchiveEndsWithTheArchiveLayersReasonAndStatusOne)
    {
        Fixtures::TempDir directory;
        const std::string notAnArchive = directory.write("DIABDAT.MPQ", std::string(4096, 'x'));
        resourcesWithArchive(notAnArchive);
        std::string argv0 = Misc::argv0;
        std::vector<char*> argv{argv0.data(), nullptr};

        testing::internal::CaptureStderr();
        // The file's own digest is passed as the accepted one, so the digest check passes and the
        // failure comes from opening 4096 'x' bytes as an archive.
        int status = kz_main(1, argv.data(), {*Misc::md5File(notAnArchive)});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_THAT(err, HasSubstr("Failed to open " + notAnArchive));
    }

    TEST(StartupInProcess, writesPastAFileSizeLimitFailAfterStartUpInsteadOfEndingTheProcess)
    {
        Fixtures::TempDir directory;
        const std::string notAnArchive = directory.write("DIABDAT.MPQ", std::string(4096, 'x'));
        const std::string written = directory.file("written");
        resourcesWithArchive(notAnArchive);
        std::string argv0 = Misc::argv0;
        std::vector<char*> argv{argv0.data(), nullptr};

        // In a child: the limit and the signal's disposition are the process's.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The default action of SIGXFSZ ends the process, so the child survives the second
            // write only if kz_main has changed that disposition.
            std::signal(SIGXFSZ, SIG_DFL);
            ::freopen("/dev/null", "w", stderr);
            kz_main(1, argv.data(), {*Misc::md5File(notAnArchive)});
            // With a 16-byte limit, the first 64-byte write stops at the limit and returns 16; the
            // second starts at the limit and must fail with EFBIG instead of raising a fatal
            // signal. Any other result exits with 3.
            rlimit limit = {16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::string bytes(64, 'w');
            ssize_t first = ::write(fd, bytes.data(), bytes.size());
            ssize_t second = ::write(fd, bytes.data(), bytes.size());
            ::_exit(first == 16 && second < 0 && errno == EFBIG ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by SIGXFSZ shows here as not exited, with the signal number in the
        // message.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }

    TEST(StartupInProcess, theDataCheckAcceptsAnArchiveWhoseDigestIsEitherOfTheAcceptedOnes)
    {
        const std::string& archive = StartupTests::syntheticGame().archivePath;
        const Misc::Md5Digest digest = *Misc::md5File(archive);
        Misc::Md5Digest other{};
        resourcesWithArchive(archive);
        Settings::Settings settings(Fixtures::processResources().path() + "/settings-default.ini",
                                    Fixtures::processResources().path() + "/settings-user.ini");
        ASSERT_TRUE(settings.loadUserSettings());

        // An empty list and a list holding only other are expected to refuse the archive; the
        // archive's own digest is accepted even behind another entry.
        const struct
        {
            std::vector<Misc::Md5Digest> accepted;
            bool setUp;
        } cases[] = {{{}, false}, {{other}, false}, {{digest}, true}, {{other, digest}, true}};
        for (const auto& c : cases)
        {
            testing::internal::CaptureStderr();
            EXPECT_EQ(dataFilesSetUp(settings, c.accepted), c.setUp);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.find("Invalid MPQ file. Please select another.\n") != std::string::npos, !c.setUp);
            // The hint naming OMBREVEL_ARCHIVE_MD5 is expected only when the accepted list is
            // empty, not whenever the digest fails to match.
            EXPECT_EQ(err.find("OMBREVEL_ARCHIVE_MD5") != std::string::npos, c.accepted.empty())
                << "a build that accepts no archive says how to make one: " << err;
        }
    }

    TEST(StartupInProcess, theDataCheckNamesTheFirstProblemInALineAPlayerCanActOn)
    {
        const std::string& archive = StartupTests::syntheticGame().archivePath;
        const std::string& exe = StartupTests::syntheticGame().exePath;
        const Misc::Md5Digest digest = *Misc::md5File(archive);
        resourcesWithArchive(archive);
        const std::string invalid = "Invalid MPQ file. Please select another.";
        const std::string noDigest = invalid +
                                     "\nThis build accepts no archive: configure it with OMBREVEL_ARCHIVE_MD5 set to "
                                     "your DIABDAT.MPQ's MD5 digest (see the README's Play section).";
        using Kind = DataFilesProblem::Kind;
        // The cases follow the order of the checks: a missing PathEXE is reported first even with
        // a good archive; the archive given as PathEXE is an unknown executable; the executable
        // given as PathMPQ fails the archive check; an empty accepted list adds the build hint;
        // good paths give no problem.
        const struct
        {
            std::string settings;
            std::vector<Misc::Md5Digest> accepted;
            std::optional<Kind> kind;
            std::string text;
        } cases[] = {
            {"PathMPQ = " + archive + "\n", {digest}, Kind::noPaths, "Choose Diablo.exe and DIABDAT.MPQ."},
            {"PathEXE = " + archive + "\nPathMPQ = " + archive + "\n",
             {digest},
             Kind::executable,
             "Unrecognised version of Diablo.exe"},
            {"PathEXE = " + exe + "\nPathMPQ = " + exe + "\n", {digest}, Kind::archive, invalid},
            {"PathEXE = " + exe + "\nPathMPQ = " + archive + "\n", {}, Kind::archive, noDigest},
            {"PathEXE = " + exe + "\nPathMPQ = " + archive + "\n", {digest}, std::nullopt, ""},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.settings);
            // Each case overwrites the user file and builds its own Settings from it, so no path
            // carries over from the previous case.
            Fixtures::processResources().write("settings-user.ini", "[Game]\n" + c.settings);
            Settings::Settings settings(Fixtures::processResources().path() + "/settings-default.ini",
                                        Fixtures::processResources().path() + "/settings-user.ini");
            ASSERT_TRUE(settings.loadUserSettings());
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            std::optional<DataFilesProblem> problem = dataFilesProblem(settings, c.accepted);
            // Whatever the check prints to standard output is discarded; only standard error is
            // compared.
            testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_EQ(problem.has_value(), c.kind.has_value());
            if (problem)
            {
                EXPECT_EQ(problem->kind, *c.kind);
                EXPECT_EQ(problem->text, c.text);
            }
            // Only the executable case writes to standard error; in the other cases the text comes
            // back in the problem alone.
            EXPECT_EQ(err, c.kind == Kind::executable ? "Unrecognised version of Diablo.exe\n" : "")
                << "only the version check writes";
        }
    }

    TEST(StartupInProcess, anArchivePathNamingSomethingOtherThanARegularFileIsAnUnreadableArchive)
    {
        // Both paths exist but are devices, not regular files; the check must refuse them with the
        // archive message.
        for (const char* path : {"/dev/zero", "/dev/null"})
        {
            resourcesWithArchive(path);
            Settings::Settings settings(Fixtures::processResources().path() + "/settings-default.ini",
                                        Fixtures::processResources().path() + "/settings-user.ini");
            ASSERT_TRUE(settings.loadUserSettings());
            Misc::Md5Digest emptyFile = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                         0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
            testing::internal::CaptureStderr();
            // A non-empty accepted list keeps this from being the no-archive case, so the refusal
            // comes from the path itself.
            EXPECT_FALSE(dataFilesSetUp(settings, {emptyFile})) << path;
            EXPECT_THAT(testing::internal::GetCapturedStderr(),
                        HasSubstr("Invalid MPQ file. Please select another.\n"));
        }
    }

    TEST(StartupInProcess, theSyntheticProgramAcceptsExactlyTheArchiveTheSyntheticGameWritesEveryTime)
    {
        Fixtures::TempDir directory;
        // A second writing, into a new directory and without the shipped resources, is compared
        // with the digest built into the program.
        Fixtures::SyntheticGame fresh = Fixtures::writeSyntheticGame(directory.path());
        std::vector<Misc::Md5Digest> accepted = acceptedArchiveDigests();
        // The program accepts exactly one digest, and it must equal the fresh archive's, which
        // holds only if every writing produces the same bytes.
        ASSERT_EQ(accepted.size(), 1u);
        EXPECT_EQ(Misc::md5ToHex(accepted[0]), Misc::md5ToHex(*Misc::md5File(fresh.archivePath)));
    }
}
