/*
 * Checks how Input::Hotkey reads and writes bindings in hotkeys.ini, in the test process's
 * resources directory, and how it names a key. The HotkeyFile fixture deletes that file before and
 * after each test. Each file test writes the contents it needs, then builds Hotkey values by
 * section name and compares them with operator==, which takes the key and all three modifiers into
 * account. Some tests capture standard output or standard error to check the one-line reports for
 * files that are missing, malformed, unreadable or unwritable, and the summary from
 * Input::hotkeyFileProblem. The naming and modifier tests need no file.
 */
#include <components/input/hotkey.h>

#include <tests/fixtures/processresources.h>
#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/tempdir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using Input::Hotkey;
    using testing::HasSubstr;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    /// hotkeys.ini in the resources directory of this test process.
    class HotkeyFile : public testing::Test
    {
    protected:
        // The resources are shared by the whole process; the fixture only writes hotkeys.ini into
        // them and reads it back.
        const Fixtures::TestResources& resources = Fixtures::processResources();
        std::string path = resources.path() + "/hotkeys.ini";

        // remove_all rather than remove, so that the directory and symlink left by the failure
        // tests are cleared too, and no test sees bindings left by another.
        void SetUp() override { std::filesystem::remove_all(path); }
        void TearDown() override { std::filesystem::remove_all(path); }

        // write takes a name inside the resources directory, while contents reads the full path;
        // both must name the same hotkeys.ini.
        void write(const std::string& text) const { resources.write("hotkeys.ini", text); }
        std::string contents() const { return Fixtures::readFile(path); }
    };

    // Splits captured output at each newline, so lines.size() counts reported lines. A trailing
    // newline adds no empty last line: "a\nb\n" gives {"a", "b"}, and "" gives no lines at all.
    std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            // When no newline is left, end is text.size(), so start moves one past the end and the
            // loop stops.
            start = end + 1;
        }
        return lines;
    }

    TEST_F(HotkeyFile, aBindingLoadsFromTheSectionOfItsAction)
    {
        // Pause uses shift = 2 and alt = -1 to show that any nonzero value counts as held. Accept
        // has no modifier lines at all.
        write("[Quit]\nkey = 113\nctrl = 1\n\n[Pause]\nkey = 19\nshift = 2\nalt = -1\n\n[Accept]\nkey = 13\n");

        Hotkey quit("Quit");
        EXPECT_EQ(quit, Hotkey(113, false, true, false));
        EXPECT_FALSE(quit == Hotkey(113, false, false, false)) << "the modifiers must match too";
        // Passes a std::string, so that overload is checked next to the const char* one.
        EXPECT_EQ(Hotkey(std::string("Pause")), Hotkey(19, true, false, true)) << "any value but 0 is held";
        EXPECT_EQ(Hotkey("Accept"), Hotkey(13, false, false, false)) << "a missing key reads as 0";
        EXPECT_EQ(Hotkey("Noclip"), Hotkey()) << "a missing section is unbound";
        EXPECT_EQ(Hotkey("quit"), Hotkey()) << "section names are case-sensitive";
    }

    TEST_F(HotkeyFile, savingWritesTheModifiersAs0Or1AndLeavesTheOtherSectionsAsTheyWere)
    {
        // The comment before the first section and Reject's ctrl = 7 check that saving one section
        // leaves the rest of the file untouched.
        write("; Menus\n[Accept]\nkey = 13\n\n[Quit]\nkey = 113\nshift = 2\n\n[Reject]\nkey = 27\nctrl = 7\n");
        const Hotkey accept("Accept");
        const Hotkey reject("Reject");

        Hotkey quit("Quit");
        // Guards the premise: shift = 2 must load as held, or the saved "shift = 1" would not show
        // that saving turns every held value into 1.
        ASSERT_TRUE(quit.shift);
        quit.save("Quit");
        Hotkey(282, false, false, false).save("Noclip");

        // Saving writes the modifiers in the order shift, ctrl, alt and writes those not held as
        // explicit 0 lines.
        EXPECT_THAT(contents(), HasSubstr("[Quit]\nkey = 113\nshift = 1\nctrl = 0\nalt = 0\n"));
        EXPECT_EQ(Hotkey("Quit"), quit);
        // Saving under a section the file lacks adds that section.
        EXPECT_EQ(Hotkey("Noclip"), Hotkey(282, false, false, false));
        // accept and reject were read before either save, so these compare against the file's
        // original bindings.
        EXPECT_EQ(Hotkey("Accept"), accept);
        EXPECT_EQ(Hotkey("Reject"), reject);
        EXPECT_THAT(contents(), HasSubstr("; Menus\n")) << "people's notes in the file stay";
    }

    TEST_F(HotkeyFile, aMissingFileIsCreatedEmptyAndEveryActionIsUnbound)
    {
        // Creating the file prints a line, which is captured and checked. The file is then left
        // behind with no contents.
        CaptureStdout();
        EXPECT_EQ(Hotkey("Quit"), Hotkey());
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("Creating file"));
        EXPECT_EQ(contents(), "");
    }

    TEST_F(HotkeyFile, aValueThatIsNotAWholeNumberReadsAs0WithOneLineNamingTheFileSectionAndKey)
    {
        // "q" and "yes" are not whole numbers, so key and shift read as 0 and each adds one report
        // line. "0x1" reads as held and adds no line, so exactly two lines come out.
        write("[Quit]\nkey = q\nshift = yes\nctrl = 1\nalt = 0x1\n");
        CaptureStdout();
        Hotkey quit("Quit");
        std::vector<std::string> lines = linesOf(GetCapturedStdout());

        EXPECT_EQ(quit, Hotkey(0, false, true, true));
        ASSERT_EQ(lines.size(), 2u);
        // Each report line names the file path, the section in brackets, the word "key" followed
        // by the entry's name, and the rejected value in quotes.
        EXPECT_THAT(lines[0], AllOf(HasSubstr(path), HasSubstr("[Quit]"), HasSubstr("key key "), HasSubstr("\"q\"")));
        EXPECT_THAT(lines[1],
                    AllOf(HasSubstr(path), HasSubstr("[Quit]"), HasSubstr("key shift "), HasSubstr("\"yes\"")));
    }

    TEST_F(HotkeyFile, aFileThatCannotBeCreatedLeavesEveryActionUnbound)
    {
        // The symlink points into a directory that does not exist, so the file cannot be created.
        // The Hotkey still constructs, unbound.
        std::filesystem::create_symlink(resources.root().file("missing/hotkeys.ini"), path);
        CaptureStdout();
        EXPECT_EQ(Hotkey("Quit"), Hotkey());
        // Only drains the capture; the text is not checked here.
        GetCapturedStdout();
    }

    TEST_F(HotkeyFile, aFileThatBindsNothingIsNamedWithTheReason)
    {
        // Each case sets up the file with make and expects hotkeyFileProblem's message, or nullopt
        // once the file has any section. A section without keys still counts as a binding.
        const struct
        {
            const char* what;
            std::function<void()> make;
            std::optional<std::string> problem;
        } cases[] = {
            {"missing", [] {}, "No key is bound: \"" + path + "\" was missing"},
            {"empty", [&] { write(""); }, "No key is bound: \"" + path + "\" holds no bindings"},
            {"comments only", [&] { write("; none yet\n"); }, "No key is bound: \"" + path + "\" holds no bindings"},
            {"unreadable", [&] { std::filesystem::create_directory(path); },
             "No key is bound: \"" + path + "\" cannot be read"},
            {"one section", [&] { write("[Quit]\nkey = 113\n"); }, std::nullopt},
            {"a section without keys", [&] { write("[Quit]\n"); }, std::nullopt},
        };
        for (const auto& c : cases)
        {
            // Clears whatever the previous case made, including the directory from the unreadable
            // case.
            std::filesystem::remove_all(path);
            c.make();
            CaptureStdout();
            CaptureStderr();
            EXPECT_EQ(Input::hotkeyFileProblem(), c.problem) << c.what;
            GetCapturedStdout();
            // hotkeyFileProblem only returns its message; printing it is left to the caller.
            EXPECT_EQ(GetCapturedStderr(), "") << c.what << ": the caller reports it";
        }
    }

    TEST_F(HotkeyFile, aFileThatCannotBeReadIsNotOverwrittenBySavingAndOneLineSaysSo)
    {
        // A directory at the file's path makes reading fail, and the save must not replace it.
        std::filesystem::create_directory(path);
        CaptureStdout();
        CaptureStderr();
        Hotkey(113, false, true, false).save("Quit");
        GetCapturedStdout();
        std::vector<std::string> lines = linesOf(GetCapturedStderr());

        EXPECT_TRUE(std::filesystem::is_directory(path));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], AllOf(HasSubstr("\"Quit\""), HasSubstr(path), HasSubstr("cannot be read")));
    }

    TEST_F(HotkeyFile, aFileThatCannotBeWrittenKeepsItsContentsAndOneLineSaysSo)
    {
        // More than the file size limit below, so that the new contents cannot be written.
        std::string text;
        // One-digit sections are 18 bytes and two-digit ones 20, so 10 × 18 + 90 × 20 = 1980
        // bytes, far above the 512-byte limit.
        for (int i = 0; i < 100; i++)
            text += "[Unused" + std::to_string(i) + "]\nkey = " + std::to_string(i) + "\n";
        write(text);

        CaptureStderr();
        // Inside withFileSizeLimit, writing the new contents fails. Because contents() must still
        // equal text afterwards, the failed write must leave the old file whole.
        Fixtures::withFileSizeLimit(512, [&] { Hotkey(113, false, true, false).save("Quit"); });
        std::vector<std::string> lines = linesOf(GetCapturedStderr());

        EXPECT_EQ(contents(), text);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], AllOf(HasSubstr("\"Quit\""), HasSubstr(path), HasSubstr("cannot be written")));
    }

    TEST(Hotkey, theNameIsTheHeldModifiersThenTheKeysWord)
    {
        // The expected names put the held modifiers first, in the order SHIFT, CTRL, ALT, joined
        // by " + ", then the key's word. A key without a word, including 0 and negative keys, is
        // named "KEY" followed by its number.
        struct Case
        {
            Hotkey hotkey;
            const char* name;
        };
        const std::vector<Case> cases = {
            {{113, false, true, false}, "CTRL + Q"},
            {{286, true, true, true}, "SHIFT + CTRL + ALT + F5"},
            {{97, true, false, true}, "SHIFT + ALT + A"},
            {{97, false, false, false}, "A"},
            {{53, false, false, false}, "5"},
            {{256, false, false, false}, "KP0"},
            {{265, false, false, false}, "KP9"},
            {{281, false, false, false}, "PAGEDOWN"},
            {{8, false, false, false}, "BACKSPACE"},
            {{9, false, false, false}, "TAB"},
            {{12, false, false, false}, "CLEAR"},
            {{32, false, false, false}, "SPACE"},
            {{127, false, false, false}, "DELETE"},
            {{266, false, false, false}, "KP_PERIOD"},
            {{267, false, false, false}, "KP_DIVIDE"},
            {{268, false, false, false}, "KP_MULTIPLY"},
            {{269, false, false, false}, "KP_MINUS"},
            {{270, false, false, false}, "KP_PLUS"},
            {{272, false, false, false}, "KP_EQUALS"},
            {{273, false, false, false}, "UP"},
            {{274, false, false, false}, "DOWN"},
            {{275, false, false, false}, "RIGHT"},
            {{276, false, false, false}, "LEFT"},
            {{277, false, false, false}, "INSERT"},
            {{278, false, false, false}, "HOME"},
            {{279, false, false, false}, "END"},
            {{280, false, false, false}, "PAGEUP"},
            {{282, false, false, false}, "F1"},
            {{296, false, false, false}, "F15"},
            {{91, false, false, false}, "["},
            {{47, true, false, false}, "SHIFT + /"},
            // Keys without a word.
            {{13, false, false, false}, "KEY 13"},
            {{27, false, true, false}, "CTRL + KEY 27"},
            {{271, false, false, false}, "KEY 271"},
            {{301, false, false, false}, "KEY 301"},
            {{304, false, false, false}, "KEY 304"},
            {{400, false, false, false}, "KEY 400"},
            {{324, false, false, false}, "KEY 324"},
            {{0, false, false, false}, "KEY 0"},
            {{-5, false, false, false}, "KEY -5"},
        };
        // Prints the key on failure, so the failing case can be found.
        for (const Case& c : cases)
            EXPECT_EQ(c.hotkey.name(), c.name) << "key " << c.hotkey.key;
    }

    TEST(Hotkey, anyOneModifierMakesAHotkeyHaveModifiers)
    {
        EXPECT_FALSE(Hotkey(97, false, false, false).has_modifiers());
        // A default Hotkey holds no modifiers.
        EXPECT_FALSE(Hotkey().has_modifiers());
        EXPECT_TRUE(Hotkey(97, true, false, false).has_modifiers());
        EXPECT_TRUE(Hotkey(97, false, true, false).has_modifiers());
        EXPECT_TRUE(Hotkey(97, false, false, true).has_modifiers());
    }
}
