/*
 * Tests KzGui::saveGame against a real temporary directory. A successful save must overwrite a
 * longer file exactly, leave no other entries, and load back into a world whose save text is the
 * same. A target that is a directory, and a save cut short by a file size limit, must both report
 * a failure and leave the earlier contents untouched. Each test gets a fresh TownWorld and
 * TempDir, with the save path inside that directory, so counting the directory's entries shows
 * whether any extra file was left behind.
 */
#include <apps/ombrevel/gui/savegame.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    using TestDoubles::saveText;

    // Counts newline characters only, so "a\nb\n" gives 2, and text without a trailing newline
    // counts one fewer than its visible lines.
    size_t lineCount(const std::string& text)
    {
        return size_t(std::count(text.begin(), text.end(), '\n'));
    }

    class SaveGameTest : public testing::Test
    {
    protected:
        KzRenderTesting::TownWorld town;
        Fixtures::TempDir directory;
        // Members are initialised in declaration order, so this must stay below directory; moved
        // above it, it would call path() on a TempDir not yet constructed.
        std::string path = directory.path() + "/save.sav";
    };

    TEST_F(SaveGameTest, aSaveReplacesTheWholeFileWithTheWorldWhichLoadsBackToTheSameText)
    {
        const std::string expected = saveText(town.world());
        // Longer than the save: any of it left over would show.
        Fixtures::writeFile(path, std::string(expected.size() * 2, 'x'));

        // An empty returned string means success, and the captured stderr checks that a successful
        // save prints nothing.
        CaptureStderr();
        EXPECT_EQ(KzGui::saveGame(town.world(), path), "");
        EXPECT_EQ(GetCapturedStderr(), "");
        const std::string saved = Fixtures::readFile(path);
        ASSERT_EQ(saved, expected);
        // Nothing else is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);

        Serial::TextReadStream in(saved);
        KzSaveGame::GameLoader loader(in);
        // The file is read through the original world's loadReplacement and then saved again, so
        // equal text shows that saving and loading round-trip.
        std::unique_ptr<KzWorld::World> loaded = town.world().loadReplacement(loader);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(saveText(*loaded), expected);
    }

    TEST_F(SaveGameTest, aSaveFileThatIsADirectoryFailsInOneLineAndStaysAsItWas)
    {
        std::filesystem::create_directory(path);
        Fixtures::writeFile(path + "/inside", "kept");

        CaptureStderr();
        const std::string failure = KzGui::saveGame(town.world(), path);
        const std::string reported = GetCapturedStderr();
        EXPECT_NE(failure, "");
        // The returned failure text and the stderr report are the same message, the report adding
        // only a newline.
        EXPECT_EQ(reported, failure + "\n");
        EXPECT_EQ(lineCount(reported), 1u);
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(Fixtures::readFile(path + "/inside"), "kept");
        // The one entry is the save path itself, still a directory, so the failed save left no
        // extra file beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
    }

    TEST_F(SaveGameTest, aSaveCutShortByTheFileSizeLimitLeavesTheOldSaveByteForByte)
    {
        const std::string old = "the old save\n";
        Fixtures::writeFile(path, old);
        // The limit applies to the whole process, so a child saves under it.
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0)
        {
            // With SIGXFSZ ignored, a write past the limit fails with an error rather than killing
            // the child, so saveGame can see the failure and report it.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are both 64 bytes; the test relies on the town's save being
            // longer than that, so the write is cut short.
            rlimit limit{64, 64};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Exit status 0 means a failure was reported and 1 means the save claimed success;
            // _exit keeps the forked copy from running the parent's gtest teardown and static
            // destructors.
            const std::string failure = KzGui::saveGame(town.world(), path);
            ::_exit(failure.empty() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // If this fails, the child ended by a signal rather than by _exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
        EXPECT_EQ(Fixtures::readFile(path), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
    }
}
