/*
 * Exercises how DiabloExe identifies an executable. It hashes the whole file with MD5, looks up
 * the lowercase hex digest in exeversions/versions.ini under the process's resources directory,
 * and loads the matching per-version ini, reporting each step on stdout or stderr. The fixture
 * empties that folder before every test, and captured records both streams around one call so the
 * exact messages can be compared. Cases cover a known digest, the lookup order and case, and the
 * not-loaded object left by an unknown digest, a missing file, an empty path, and a missing or
 * unreadable ini.
 */
#include <tests/components/diabloexe/loadimage.h>

#include <tests/fixtures/processresources.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using Fixtures::FakeExeFiles;

    /// Every test here works in the process's own resources directory, whose
    /// exeversions folder it rewrites, and in a scratch directory for the
    /// executable.
    class VersionDetection : public testing::Test
    {
    protected:
        // Resolved once before any test runs, so the resources directory exists when SetUp clears
        // its exeversions folder.
        static void SetUpTestSuite() { Fixtures::processResources(); }

        // Removing and recreating the folder means no test sees a versions list or ini written by
        // an earlier one.
        void SetUp() override
        {
            std::filesystem::remove_all(exeVersions());
            std::filesystem::create_directories(exeVersions());
        }

        static std::string resources() { return Fixtures::processResources().path(); }
        static std::string exeVersions() { return resources() + "/exeversions"; }
        void writeVersions(const std::string& text) const
        {
            Fixtures::writeFile(exeVersions() + "/versions.ini", text);
        }

        Fixtures::TempDir mDir;
        std::string mExePath = mDir.file("Diablo.exe");
    };

    struct Output
    {
        std::string out;
        std::string err;
    };

    // Both streams are captured before action runs and read back after it returns, so each capture
    // is ended by its matching GetCaptured call.
    template <typename F> Output captured(F&& action)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        action();
        Output output;
        output.out = testing::internal::GetCapturedStdout();
        output.err = testing::internal::GetCapturedStderr();
        return output;
    }

    TEST_F(VersionDetection, ofAKnownDigestPrintsOneLineAndLoadsTheTables)
    {
        FakeExeFiles files = Fixtures::syntheticExe().build();
        files.install(resources(), mExePath, "1.09");
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(mExePath); });
        EXPECT_EQ(output.out, "Diablo.exe 1.09 detected\n");
        EXPECT_EQ(output.err, "");
        EXPECT_TRUE(exe->isLoaded());
        // The loaded tables must dump the same as an image built directly from the same fake
        // files.
        EXPECT_EQ(exe->dump(), DiabloExeTest::loadImage(files)->dump());
    }

    TEST_F(VersionDetection, hashesTheWholeFileAsLowerCaseHex)
    {
        Fixtures::writeFile(mExePath, "abc");
        EXPECT_EQ(DiabloExe::DiabloExe::getMD5(mExePath), "900150983cd24fb0d6963f7d28e17f72");
        Fixtures::writeFile(mExePath, "");
        EXPECT_EQ(DiabloExe::DiabloExe::getMD5(mExePath), "d41d8cd98f00b204e9800998ecf8427e");
    }

    TEST_F(VersionDetection, findsTheVersionsIniFileByNameOrByItsIniKey)
    {
        Fixtures::writeFile(mExePath, "abc");
        // With no ini_ key, the version's ini defaults to <version>.ini in exeversions; the second
        // list adds ini_1.09 to name another file.
        writeVersions("1.09 = 900150983cd24fb0d6963f7d28e17f72\n");
        std::pair<std::string, std::string> version;
        Output output = captured([&] { version = DiabloExe::DiabloExe::getVersion(mExePath); });
        EXPECT_EQ(version, std::make_pair(std::string("1.09"), exeVersions() + "/1.09.ini"));
        EXPECT_EQ(output.out, "Diablo.exe 1.09 detected\n");

        writeVersions("1.09 = 900150983cd24fb0d6963f7d28e17f72\nini_1.09 = classic.ini\n");
        captured([&] { version = DiabloExe::DiabloExe::getVersion(mExePath); });
        EXPECT_EQ(version.second, exeVersions() + "/classic.ini");
    }

    TEST_F(VersionDetection, takesTheFirstVersionInNameOrderAndMatchesOnlyLowerCaseDigests)
    {
        Fixtures::writeFile(mExePath, "abc");
        // b comes first in the file, yet a is returned, so the lookup follows key name order
        // rather than file order.
        writeVersions("b = 900150983cd24fb0d6963f7d28e17f72\na = 900150983cd24fb0d6963f7d28e17f72\n");
        std::pair<std::string, std::string> version;
        captured([&] { version = DiabloExe::DiabloExe::getVersion(mExePath); });
        EXPECT_EQ(version.first, "a");

        // Neither an uppercase digest nor one missing its last character matches, and in that case
        // nothing is printed to stdout.
        writeVersions("1.09 = 900150983CD24FB0D6963F7D28E17F72\n1.09b = 900150983cd24fb0d6963f7d28e17f7\n");
        Output output = captured([&] { version = DiabloExe::DiabloExe::getVersion(mExePath); });
        EXPECT_EQ(version, std::make_pair(std::string(), std::string()));
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "Unrecognised version of Diablo.exe\n");
    }

    TEST_F(VersionDetection, ofAnUnknownDigestLeavesASafeNotLoadedObject)
    {
        Fixtures::syntheticExe().build().install(resources(), mExePath);
        // Overwriting the executable after install keeps the version files in place but changes
        // the digest.
        Fixtures::writeFile(mExePath, "another executable");
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(mExePath); });
        EXPECT_EQ(output.err, "Unrecognised version of Diablo.exe\n");
        EXPECT_EQ(output.out, "");
        EXPECT_FALSE(exe->isLoaded());
        // List lookups return empty or null, while named monster and character lookups throw
        // std::out_of_range.
        EXPECT_TRUE(exe->getNpcs().empty());
        EXPECT_TRUE(exe->getMonstersInLevel(1).empty());
        EXPECT_EQ(exe->getNpc("NPCsmith"), nullptr);
        EXPECT_THROW(exe->getMonster("Grave Walker"), std::out_of_range);
        EXPECT_THROW(exe->getCharacterStat("Warrior"), std::out_of_range);
    }

    TEST_F(VersionDetection, ofAMissingFileReportsOnlyTheFileLayersMessage)
    {
        std::string missing = mDir.file("nowhere/Diablo.exe");
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(missing); });
        EXPECT_EQ(output.err, "File " + missing + " not found\n");
        EXPECT_EQ(output.out, "");
        EXPECT_FALSE(exe->isLoaded());
        // A missing file hashes to an empty string.
        EXPECT_EQ(DiabloExe::DiabloExe::getMD5(missing), "");
    }

    TEST_F(VersionDetection, ofAnEmptyPathDoesNothingAtAll)
    {
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(""); });
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(output.err, "");
        EXPECT_FALSE(exe->isLoaded());
        EXPECT_TRUE(exe->getBaseItems().empty());
    }

    TEST_F(VersionDetection, withoutAVersionListCreatesAnEmptyOne)
    {
        Fixtures::writeFile(mExePath, "abc");
        std::string list = exeVersions() + "/versions.ini";
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(mExePath); });
        // The list is created empty, so the digest is still not found.
        EXPECT_EQ(output.out, "Settings file \"" + list + "\" does not exists. Creating file...\n");
        EXPECT_EQ(output.err, "Unrecognised version of Diablo.exe\n");
        EXPECT_TRUE(std::filesystem::exists(list));
        EXPECT_FALSE(exe->isLoaded());
    }

    TEST_F(VersionDetection, withoutTheVersionsIniFileLoadsNothing)
    {
        FakeExeFiles files = Fixtures::syntheticExe().build();
        files.install(resources(), mExePath, "1.09");
        std::string ini = exeVersions() + "/1.09.ini";
        // Only the per-version ini is removed, so detection succeeds and loading fails; unlike the
        // unknown-digest case, getCharacterStat does not throw here.
        std::filesystem::remove(ini);
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(mExePath); });
        EXPECT_EQ(output.out,
                  "Diablo.exe 1.09 detected\nSettings file \"" + ini + "\" does not exists. Creating file...\n");
        EXPECT_FALSE(exe->isLoaded());
        EXPECT_NO_THROW(exe->getCharacterStat("Warrior"));
    }

    TEST_F(VersionDetection, withAnUnreadableVersionsIniFileSaysSoWithoutALineEnd)
    {
        FakeExeFiles files = Fixtures::syntheticExe().build();
        files.install(resources(), mExePath, "1.09");
        std::string ini = exeVersions() + "/1.09.ini";
        std::filesystem::remove(ini);
        // A directory at the ini path exists but cannot be loaded as a file.
        std::filesystem::create_directory(ini);
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        Output output = captured([&] { exe = std::make_unique<DiabloExe::DiabloExe>(mExePath); });
        EXPECT_EQ(output.out, "Diablo.exe 1.09 detected\nError loading INI file\nCannot load settings file.");
        EXPECT_FALSE(exe->isLoaded());
    }
}
