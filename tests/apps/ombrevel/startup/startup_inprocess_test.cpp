#include <apps/ombrevel/startup.h>

#include <apps/ombrevel/archivedigests.h>
#include <components/misc/programlocation.h>
#include <components/settings/settings.h>
#include <tests/apps/ombrevel/startup/stage.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/tempdir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using testing::HasSubstr;

    /// This process's resources with the synthetic executable known and the
    /// user settings naming `archive`.
    const Fixtures::TestResources& resourcesWithArchive(const std::string& archive)
    {
        const Fixtures::TestResources& resources = Fixtures::processResources();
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
        int status = kz_main(1, argv.data(), {*Misc::md5File(notAnArchive)});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_THAT(err, HasSubstr("Failed to open " + notAnArchive));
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
        }
    }

    TEST(StartupInProcess, theSyntheticProgramAcceptsExactlyTheArchiveTheSyntheticGameWritesEveryTime)
    {
        Fixtures::TempDir directory;
        Fixtures::SyntheticGame fresh = Fixtures::writeSyntheticGame(directory.path());
        std::vector<Misc::Md5Digest> accepted = acceptedArchiveDigests();
        ASSERT_EQ(accepted.size(), 1u);
        EXPECT_EQ(Misc::md5ToHex(accepted[0]), Misc::md5ToHex(*Misc::md5File(fresh.archivePath)));
    }
}
