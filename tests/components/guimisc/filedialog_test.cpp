/*
 * Drives GuiMisc::openFileDialog and saveFileDialog against a fake zenity from the fixtures. The
 * fake records the argument vector of each run and replies with a preset output and exit status.
 * The tests pin the exact arguments built from a comma-separated filter list and which replies
 * count as a chosen file. They also check that a reply full of shell syntax comes back as plain
 * text. The fake's directory is made the working directory, so any touch that actually ran would
 * leave a PWNED file there.
 */
#include <components/guimisc/filedialog.h>

#include <tests/fixtures/fakezenity.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    namespace fs = std::filesystem;
    using Argv = std::vector<std::string>;

    /// The fake dialog first on PATH, and its directory as the working
    /// directory, where anything a shell made of an answer would land.
    class FileDialog : public ::testing::Test
    {
    protected:
        Fixtures::FakeZenity zenity;
        // Captured at construction, before SetUp moves into the fake's directory, so TearDown can
        // restore it and later tests start where they expect.
        fs::path previousDirectory = fs::current_path();

        void SetUp() override { fs::current_path(zenity.dir().path()); }
        void TearDown() override { fs::current_path(previousDirectory); }

        bool anythingPwned() const
        {
            // Either file would mean part of a dialog answer had been run as a command.
            return fs::exists(zenity.dir().file("PWNED")) || fs::exists(zenity.dir().file("PWNED2"));
        }
    };

    TEST_F(FileDialog, runsZenityWithTheExactArgumentVectorOfEachDialog)
    {
        // Filters are split on commas and empty parts are dropped. Each remaining part becomes
        // "*.ext" inside one --file-filter argument, and if none remain there is no filter
        // argument at all. Saving adds --save and --confirm-overwrite.
        struct
        {
            bool save;
            std::string filters;
            Argv argv;
        } cases[] = {
            {false, "mpq,MPQ", {"zenity", "--file-selection", "--file-filter=*.mpq *.MPQ"}},
            {false, "exe", {"zenity", "--file-selection", "--file-filter=*.exe"}},
            {true, "png", {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--file-filter=*.png"}},
            {true, "gif", {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--file-filter=*.gif"}},
            {false, "", {"zenity", "--file-selection"}},
            {true, ",", {"zenity", "--file-selection", "--save", "--confirm-overwrite"}},
            {false, "a,,b,", {"zenity", "--file-selection", "--file-filter=*.a *.b"}},
        };
        zenity.answer("/home/player/chosen\n");
        for (const auto& c : cases)
        {
            std::optional<std::string> chosen =
                c.save ? GuiMisc::saveFileDialog(c.filters) : GuiMisc::openFileDialog(c.filters);
            EXPECT_EQ(chosen, "/home/player/chosen") << c.filters;
            ASSERT_FALSE(zenity.runs().empty());
            EXPECT_EQ(zenity.runs().back(), c.argv) << c.filters;
        }
        // Each call runs the dialog exactly once.
        EXPECT_EQ(zenity.runs().size(), std::size(cases));
    }

    TEST_F(FileDialog, choosesAFileOnlyForStatusZeroWithOneNonEmptyLineShorterThan4095)
    {
        // Quotes, $(...), backticks, ;, | and & must all come back verbatim.
        const std::string hostile = "/data/my \"games\"/it's $(touch PWNED) `touch PWNED2`; rm -rf x | y &/DIABDAT.MPQ";
        struct
        {
            std::string what;
            std::string output;
            int status;
            std::optional<std::string> chosen;
        } cases[] = {
            {"a path", "/games/DIABDAT.MPQ\n", 0, "/games/DIABDAT.MPQ"},
            {"a path with no line end", "/games/DIABDAT.MPQ", 0, "/games/DIABDAT.MPQ"},
            {"spaces, quotes, $(...) and backticks", hostile + "\n", 0, hostile},
            {"4094 characters", std::string(4094, 'a') + "\n", 0, std::string(4094, 'a')},
            {"cancel", "/games/DIABDAT.MPQ\n", 1, std::nullopt},
            {"time-out", "/games/DIABDAT.MPQ\n", 5, std::nullopt},
            {"error", "/games/DIABDAT.MPQ\n", 255, std::nullopt},
            {"no output", "", 0, std::nullopt},
            {"an empty line", "\n", 0, std::nullopt},
            {"two lines", "/games/a.mpq\n/games/b.mpq\n", 0, std::nullopt},
            {"a line and an empty one", "/games/a.mpq\n\n", 0, std::nullopt},
            {"4095 characters", std::string(4095, 'a') + "\n", 0, std::nullopt},
            {"4094 characters and a second line", std::string(4094, 'a') + "\nb\n", 0, std::nullopt},
            {"more than a pipe holds", std::string(100000, 'a'), 0, std::nullopt},
        };
        for (const auto& c : cases)
        {
            zenity.answer(c.output, c.status);
            testing::internal::CaptureStderr();
            EXPECT_EQ(GuiMisc::openFileDialog("mpq,MPQ"), c.chosen) << c.what;
            EXPECT_EQ(GuiMisc::saveFileDialog("png"), c.chosen) << c.what;
            // Whatever the dialog writes to standard error must not reach the caller's standard
            // error.
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what << ": the dialog's complaints are dropped";
        }
        EXPECT_FALSE(anythingPwned());
    }

    TEST_F(FileDialog, choosesNothingWhenZenityCannotBeFound)
    {
        zenity.answer("/games/DIABDAT.MPQ\n");
        // With zenity hidden, both calls give nothing and nothing runs.
        zenity.hide();
        EXPECT_EQ(GuiMisc::openFileDialog("mpq,MPQ"), std::nullopt);
        EXPECT_EQ(GuiMisc::saveFileDialog("gif"), std::nullopt);
        EXPECT_TRUE(zenity.runs().empty());
    }
}
