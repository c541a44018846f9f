/*
 * Exercises the settings store through its public calls: a user file layered over a defaults file
 * over the caller's default, typed conversion of text values with and without checking, and saving
 * back to disk. Each test writes files into a scratch directory through the SettingsFiles fixture.
 * It loads them with loadUserSettings or loadFromFile, then reads, sets and saves. Standard output
 * is captured wherever the exact message text matters. The save tests cover a write cut short by a
 * file size limit, read-only permissions, and symbolic and hard links, and they check that no
 * extra file is left in the directory.
 */
#include <components/settings/settings.h>

#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStdout;

    /// A defaults file and a user file in a scratch directory.
    class SettingsFiles : public ::testing::Test
    {
    protected:
        // The scratch directory is declared before the two paths because members initialise in
        // declaration order, so it exists when their initialisers call dir.file.
        Fixtures::TempDir dir;
        std::string defaults = dir.file("settings-default.ini");
        std::string user = dir.file("settings-user.ini");

        // Writes both files and loads them as a user-over-defaults pair. EXPECT_TRUE records a
        // failed load without stopping the test, so the caller still gets an object, possibly
        // empty, alongside the failure report.
        Settings::Settings loaded(const std::string& defaultsText, const std::string& userText)
        {
            Fixtures::writeFile(defaults, defaultsText);
            Fixtures::writeFile(user, userText);
            Settings::Settings settings(defaults, user);
            EXPECT_TRUE(settings.loadUserSettings());
            return settings;
        }

        /// A settings object over one data file with the given text.
        Settings::Settings dataFile(const std::string& text)
        {
            // The defaults and user paths are passed but never written here. Only data.ini is
            // loaded, so every value read comes from that one file.
            std::string path = dir.write("data.ini", text);
            Settings::Settings settings(defaults, user);
            EXPECT_TRUE(settings.loadFromFile(path));
            return settings;
        }
    };

    // Runs action and returns the what() text of an exception of type Error, or the text "no
    // error" when action returns normally. Any other exception type passes through to the test.
    template <typename Error> std::string errorOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const Error& e)
        {
            return e.what();
        }
        return "no error";
    }

    TEST_F(SettingsFiles, userValueWinsOverTheDefaultsFileWhichWinsOverTheCallersDefault)
    {
        // The user value wins even when it is empty. A non-numeric user height makes get<int>
        // throw, rather than fall back to the 480 in the defaults file.
        auto settings = loaded("[Game]\nname = fromDefaults\nonlyDefault = d\nwidth = 640\nheight = 480\n",
                               "[Game]\nname = fromUser\nwidth = 800\nempty =\nheight = tall\n");
        EXPECT_EQ(settings.get<std::string>("Game", "name", "caller"), "fromUser");
        EXPECT_EQ(settings.get<std::string>("Game", "onlyDefault", "caller"), "d");
        EXPECT_EQ(settings.get<std::string>("Game", "nowhere", "caller"), "caller");
        EXPECT_EQ(settings.get<std::string>("Game", "empty", "caller"), "") << "an empty user value still counts";
        EXPECT_EQ(settings.get<int>("Game", "width", 1), 800);
        EXPECT_EQ(settings.get<int>("Other", "width", 7), 7);
        // The expected message names std::stoll, the conversion that get<int> goes through.
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { settings.get<int>("Game", "height", 1); }), "stoll")
            << "a user value that holds no number hides the default's number";
    }

    TEST_F(SettingsFiles, booleansAreReadFromTheirFirstLetters)
    {
        // Each key is read once with false and once with true as the default. A value counts as
        // recognised only where both reads agree.
        auto settings = dataFile("[b]\nyes = yes\nOn = On\none = 1\nTrue = True\nno = no\nOFF = OFF\nzero = 0\n"
                                 "false = false\nmaybe = maybe\nempty =\no = o\n");
        struct
        {
            std::string key;
            bool whenDefaultFalse, whenDefaultTrue;
        } cases[] = {
            {"yes", true, true},    {"On", true, true},     {"one", true, true},    {"True", true, true},
            {"no", false, false},   {"OFF", false, false},  {"zero", false, false}, {"false", false, false},
            {"maybe", false, true}, {"empty", false, true}, {"o", false, true},     {"missing", false, true},
        };
        // yes, On, 1 and True read true and their opposites read false. maybe, an empty value, a
        // lone o and a missing key all return whichever default was passed, so one matching letter
        // is not enough.
        for (const auto& c : cases)
        {
            EXPECT_EQ(settings.get<bool>("b", c.key, false), c.whenDefaultFalse) << c.key;
            EXPECT_EQ(settings.get<bool>("b", c.key, true), c.whenDefaultTrue) << c.key;
        }
    }

    TEST_F(SettingsFiles, anUnrecognisedUserBooleanGivesTheCallersDefaultNotTheDefaultsFiles)
    {
        // The defaults file's true is not consulted once the user file holds a word that is not a
        // boolean, so passing false returns false.
        auto settings = loaded("[g]\nflag = true\n", "[g]\nflag = perhaps\n");
        EXPECT_FALSE(settings.get<bool>("g", "flag", false));
    }

    TEST_F(SettingsFiles, integersAreReadWithAutomaticBaseAndNarrowedWithoutARangeCheck)
    {
        auto settings = dataFile("[n]\nhex = 0x10\noctal = 010\ntrailing =  12abc\nminus = -1\nbig = 4294967297\n"
                                 "threeHundred = 300\nnegative = -42\nplus = +7\n");
        // The base is taken from the prefix, so 0x10 reads as 16 and 010 as 8. "12abc" stops at
        // the first non-digit and gives 12.
        EXPECT_EQ(settings.get<int>("n", "hex", 0), 16);
        EXPECT_EQ(settings.get<int>("n", "octal", 0), 8);
        EXPECT_EQ(settings.get<int>("n", "trailing", 0), 12);
        EXPECT_EQ(settings.get<int>("n", "negative", 0), -42);
        EXPECT_EQ(settings.get<short>("n", "plus", 0), 7);
        // -1 read through an unsigned conversion wraps to the type's maximum: 2^64 - 1 here for
        // unsigned long, and 2^32 - 1 once cut to unsigned int.
        EXPECT_EQ(settings.get<unsigned long>("n", "minus", 0), 18446744073709551615ul);
        EXPECT_EQ(settings.get<unsigned int>("n", "minus", 0), 4294967295u);
        // 4294967297 is 2^32 + 1. Narrowed to a 32-bit int, only the low 32 bits remain, which
        // gives 1.
        EXPECT_EQ(settings.get<int>("n", "big", 0), 1);
        // 300 narrowed to unsigned char keeps 300 mod 256, which is 44.
        EXPECT_EQ(settings.get<unsigned char>("n", "threeHundred", 0), 44);
        // A missing key returns its default unchanged even outside int's range, so defaults are
        // not squeezed through a narrower type.
        EXPECT_EQ(settings.get<long long>("n", "missing", -9000000000000LL), -9000000000000LL);
        EXPECT_EQ(settings.get<unsigned long long>("n", "missing", 18000000000000000000ull), 18000000000000000000ull);
    }

    TEST_F(SettingsFiles, valuesThatHoldNoNumberRaiseTheConversionsError)
    {
        // Each failure names the conversion used for its type. Signed types go through stoll,
        // unsigned ones through stoull, and floating ones through stold. A 20-digit integer and
        // 1e999999 both raise out_of_range rather than invalid_argument.
        auto settings = dataFile("[n]\nword = abc\nempty =\nhuge = 99999999999999999999\nbigFloat = 1e999999\n");
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { settings.get<int>("n", "word", 0); }), "stoll");
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { settings.get<int>("n", "empty", 0); }), "stoll");
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { settings.get<unsigned short>("n", "word", 0); }), "stoull");
        EXPECT_EQ(errorOf<std::invalid_argument>([&] { settings.get<float>("n", "word", 0); }), "stold");
        EXPECT_EQ(errorOf<std::out_of_range>([&] { settings.get<long>("n", "huge", 0); }), "stoll");
        EXPECT_EQ(errorOf<std::out_of_range>([&] { settings.get<double>("n", "bigFloat", 0); }), "stold");
        EXPECT_EQ(settings.get<int>("n", "missing", 5), 5) << "the object stays usable";
    }

    TEST_F(SettingsFiles, floatingDefaultsPassThroughSixDecimals)
    {
        auto settings = dataFile("[f]\nhalf = 0.5\nhex = 0x1p-2\n");
        // The missing-key results show that a floating default passes through six-decimal text:
        // 0.1234567 becomes 0.123457, and 1e-7 rounds to 0.000000, which is 0.
        EXPECT_DOUBLE_EQ(settings.get<double>("f", "missing", 0.1234567), 0.123457);
        EXPECT_EQ(settings.get<double>("f", "missing", 1e-7), 0.0);
        EXPECT_FLOAT_EQ(settings.get<float>("f", "half", 0), 0.5f);
        // 0x1p-2 is hexadecimal floating notation for 1 times 2^-2, so it reads as 0.25.
        EXPECT_EQ(settings.get<long double>("f", "hex", 0), 0.25L);
    }

    TEST_F(SettingsFiles, checkedReadsWarnOnceNamingTheFileSectionAndKeyAndTakeTheDefault)
    {
        auto settings = loaded("[Game]\nfromDefaults = x\n", "[Game]\nwidth = wide\ngood = 0x20\n");
        CaptureStdout();
        // getChecked catches the failed conversion, prints one line naming the file the value came
        // from, and returns the caller's 640.
        int width = settings.getChecked<int>("Game", "width", 640);
        std::string warning = GetCapturedStdout();
        EXPECT_EQ(width, 640);
        EXPECT_EQ(warning,
                  "Settings file \"" + user +
                      "\": section [Game], key width holds \"wide\", which is not a usable number; using 640\n");

        CaptureStdout();
        // x sits only in the defaults file, so the warning names the defaults path rather than the
        // user path.
        EXPECT_EQ(settings.getChecked<double>("Game", "fromDefaults", 1.5), 1.5);
        EXPECT_NE(GetCapturedStdout().find("\"" + defaults + "\""), std::string::npos)
            << "the value came from the defaults file";

        CaptureStdout();
        // 0x20 converts to 32 without a warning, and a missing key returns its default silently,
        // so the single capture around both reads must stay empty.
        EXPECT_EQ(settings.getChecked<unsigned>("Game", "good", 1), 32u);
        EXPECT_EQ(settings.getChecked<unsigned char>("Game", "missing", 9), 9);
        EXPECT_EQ(GetCapturedStdout(), "");
    }

    TEST_F(SettingsFiles, anUnusableUserValueGivesWayToTheDefaultsFilesValueThenTheCallers)
    {
        // Each key ends differently. width's -5 is unusable as uint16_t, so the defaults file's
        // 1024 is used. height's user value overflows and the defaults file's "tall" is no number
        // either, so the caller's 7 wins. depth's 16 fits and is used with no warning.
        auto settings = loaded("[Display]\nwidth = 1024\nheight = tall\ndepth = 32\n",
                               "[Display]\nwidth = -5\nheight = 99999999999\ndepth = 16\n");
        const struct
        {
            const char* key;
            uint16_t value;
            std::string warning; // empty: none
        } cases[] = {
            {"width", 1024, "key width holds \"-5\", which is not a usable number; using 1024\n"},
            {"height", 7, "key height holds \"99999999999\", which is not a usable number; using 7\n"},
            {"depth", 16, ""},
        };
        for (const auto& c : cases)
        {
            CaptureStdout();
            // Only one warning line is expected per read, even when both the user and the defaults
            // value are unusable.
            EXPECT_EQ(settings.getChecked<uint16_t>("Display", c.key, 7), c.value) << c.key;
            const std::string warning = GetCapturedStdout();
            if (c.warning.empty())
                EXPECT_EQ(warning, "") << c.key;
            else
                EXPECT_EQ(warning, "Settings file \"" + user + "\": section [Display], " + c.warning) << c.key;
        }
    }

    TEST_F(SettingsFiles, checkedReadsOfNumbersThatDoNotFitTheTypeWarnAndTakeTheDefault)
    {
        // Each value here parses as a number; whether it fits the requested type decides the
        // outcome, and a leading tab does not hide a minus sign.
        auto settings = dataFile("[D]\nhuge = 99999999999\nminusOne = -1\nspaced = \t-7\nbyte = 256\n"
                                 "low = -129\nfits = 4294967295\nexp = 1e-5\nbig = 1e39\n");
        struct Case
        {
            // Every read is widened to long double so that integer and floating results share one
            // comparison.
            std::function<long double()> read;
            long double expected;
            bool warns;
        };
        // 99999999999 overflows uint32_t and int but fits int64_t. -1 is refused by unsigned types
        // but fits int. 256 and -129 fall just outside uint8_t and int8_t, while 2^32 - 1 fills
        // uint32_t exactly. An integer read of 1e-5 stops before the e, giving 1. 1e39 exceeds
        // float's range but not double's.
        const std::vector<std::pair<std::string, Case>> cases = {
            {"huge as uint32", {[&] { return settings.getChecked<uint32_t>("D", "huge", 7); }, 7, true}},
            {"huge as int", {[&] { return settings.getChecked<int>("D", "huge", 7); }, 7, true}},
            {"huge as int64", {[&] { return settings.getChecked<int64_t>("D", "huge", 7); }, 99999999999.0L, false}},
            {"-1 as unsigned", {[&] { return settings.getChecked<unsigned>("D", "minusOne", 7); }, 7, true}},
            {"-7 after a tab as unsigned", {[&] { return settings.getChecked<uint64_t>("D", "spaced", 7); }, 7, true}},
            {"-1 as int", {[&] { return settings.getChecked<int>("D", "minusOne", 7); }, -1, false}},
            {"256 as uint8", {[&] { return settings.getChecked<uint8_t>("D", "byte", 7); }, 7, true}},
            {"-129 as int8", {[&] { return settings.getChecked<int8_t>("D", "low", 7); }, 7, true}},
            {"2^32 - 1 as uint32",
             {[&] { return settings.getChecked<uint32_t>("D", "fits", 7); }, 4294967295.0L, false}},
            {"1e-5 as unsigned reads 1", {[&] { return settings.getChecked<unsigned>("D", "exp", 7); }, 1, false}},
            {"1e39 as float", {[&] { return settings.getChecked<float>("D", "big", 7); }, 7, true}},
            {"1e39 as double", {[&] { return settings.getChecked<double>("D", "big", 7); }, 1e39L, false}},
        };
        for (const auto& [name, c] : cases)
        {
            CaptureStdout();
            const long double value = c.read();
            const std::string warning = GetCapturedStdout();
            // The tolerance is one millionth of the expected value, which is exact in effect for
            // the small integers and six significant digits for 1e39.
            EXPECT_NEAR(double(value), double(c.expected), std::fabs(double(c.expected)) * 1e-6) << name;
            EXPECT_EQ(!warning.empty(), c.warns) << name << ": " << warning;
        }
    }

    TEST_F(SettingsFiles, checkedReadWarningsQuoteLongValuesCutWithAnEllipsis)
    {
        // Warnings quote at most 60 bytes of the value. A 60-byte value is shown whole, while a
        // 61st byte, or 10 MiB, brings a cut and an ellipsis.
        const std::string sixty(60, 'a');
        // This character is three bytes long. After 58 other bytes it would end at byte 61 and
        // cross the 60-byte limit, so the cut falls before it.
        const std::string euro = "\xe2\x82\xac";
        const struct
        {
            std::string value;
            std::string quoted;
        } cases[] = {
            {sixty, sixty},
            {sixty + "b", sixty + "..."},
            {std::string(10 * 1024 * 1024, 'c'), std::string(60, 'c') + "..."},
            // The cut never splits a character of UTF-8.
            {std::string(58, 'a') + euro + "z", std::string(58, 'a') + "..."},
        };
        for (const auto& c : cases)
        {
            auto settings = dataFile("[D]\nkey = " + c.value + "\n");
            CaptureStdout();
            EXPECT_EQ(settings.getChecked<int>("D", "key", 3), 3);
            const std::string warning = GetCapturedStdout();
            // dataFile loads data.ini, so that is the path the warning names.
            const std::string expected = "Settings file \"" + dir.file("data.ini") +
                                         "\": section [D], key key holds \"" + c.quoted +
                                         "\", which is not a usable number; using 3\n";
            // Compared as a truth value: a failure must not print megabytes.
            EXPECT_TRUE(warning == expected) << warning.substr(0, 200) << " (" << warning.size() << " bytes)";
        }
    }

    TEST_F(SettingsFiles, setStoresTheTextFormsAndSaveKeepsOrderAndOnlyUserValues)
    {
        auto settings =
            loaded("[Game]\nfromDefaults = 1\n", "; hand-written\n[Game]\nresolution = 800\nvolume = 3\n\n[Empty]\n");
        // set stores text: double and float with six decimals, bool as true, and signed char as
        // the number -3 rather than a character.
        settings.set<double>("Game", "volume", 0.5);
        settings.set<bool>("Game", "fullscreen", true);
        settings.set<signed char>("Audio", "balance", -3);
        settings.set<unsigned long>("Audio", "rate", 44100);
        settings.set<float>("Audio", "width", 1920);
        settings.set<std::string>("Audio", "device", "default");
        // Reading the value back as a string shows the stored text form rather than the number.
        EXPECT_EQ(settings.get<std::string>("Game", "volume", ""), "0.500000");
        ASSERT_TRUE(settings.save());
        // The save keeps the user file's comment, its section and key order and the empty section.
        // It appends new keys after existing ones and new sections at the end, and leaves out the
        // defaults file's fromDefaults. The blank lines between sections are part of the exact
        // output.
        EXPECT_EQ(Fixtures::readFile(user), "; hand-written\n\n\n[Game]\nresolution = 800\nvolume = 0.500000\n"
                                            "fullscreen = true\n\n\n[Empty]\n\n\n[Audio]\nbalance = -3\nrate = 44100\n"
                                            "width = 1920.000000\ndevice = default\n");
        EXPECT_EQ(Fixtures::readFile(defaults), "[Game]\nfromDefaults = 1\n") << "the defaults file is never written";
    }

    TEST_F(SettingsFiles, loadUserSettingsNeedsTheDefaultsFileAndCreatesAMissingUserFile)
    {
        Settings::Settings settings(defaults, user);
        // With no defaults file the load fails, and neither file is created.
        EXPECT_FALSE(settings.loadUserSettings());
        EXPECT_FALSE(std::filesystem::exists(defaults));
        EXPECT_FALSE(std::filesystem::exists(user));

        Fixtures::writeFile(defaults, "[a]\nb = c\n");
        CaptureStdout();
        // Once the defaults file exists, a missing user file is created empty with no message
        // printed.
        EXPECT_TRUE(settings.loadUserSettings());
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(Fixtures::readFile(user), "");
        EXPECT_EQ(settings.get<std::string>("a", "b", ""), "c");
        // Lookups still reach the defaults file, but getSections lists only the empty user
        // document.
        EXPECT_TRUE(settings.getSections().empty()) << "section queries see the user document only";
    }

    TEST_F(SettingsFiles, loadFromFileCreatesAMissingFileWithAMessage)
    {
        Settings::Settings settings(defaults, user);
        std::string path = dir.file("hotkeys.ini");
        CaptureStdout();
        // Unlike loadUserSettings, loadFromFile prints a line announcing the file it creates, and
        // the exact text is checked.
        EXPECT_TRUE(settings.loadFromFile(path));
        EXPECT_EQ(GetCapturedStdout(), "Settings file \"" + path + "\" does not exists. Creating file...\n");
        EXPECT_EQ(Fixtures::readFile(path), "");
        EXPECT_EQ(settings.get<int>("k", "v", 3), 3);

        // After loadFromFile, save writes to that file rather than to the user path.
        settings.set<int>("k", "v", 4);
        EXPECT_TRUE(settings.save());
        EXPECT_EQ(Fixtures::readFile(path), "[k]\nv = 4\n");
    }

    TEST_F(SettingsFiles, aFileThatCannotBeReadIsReportedAndRefused)
    {
        Settings::Settings settings(defaults, user);
        CaptureStdout();
        // A directory cannot be read as an INI file, so the load fails with a generic message. The
        // second load shows the same check applies to the user file even when the defaults file is
        // fine.
        EXPECT_FALSE(settings.loadFromFile(dir.path()));
        EXPECT_EQ(GetCapturedStdout(), "Error loading INI file\n");

        Fixtures::writeFile(defaults, "[a]\nb = c\n");
        std::filesystem::create_directory(user);
        CaptureStdout();
        EXPECT_FALSE(settings.loadUserSettings());
        EXPECT_EQ(GetCapturedStdout(), "Error loading INI file\n");
    }

    TEST_F(SettingsFiles, saveWithoutALoadedFileSaysSo)
    {
        Settings::Settings settings(defaults, user);
        CaptureStdout();
        // Without any load there is no target file, so save refuses and prints a message.
        EXPECT_FALSE(settings.save());
        EXPECT_EQ(GetCapturedStdout(), "Settings file is not set.\n");
    }

    TEST_F(SettingsFiles, namesAreCaseSensitiveAndListedInByteOrder)
    {
        // Sections and keys differ by case, and both listings come back in byte order, where
        // capitals sort first: Empty, Game, game and B, a, b. The repeated key a is listed once.
        auto settings = dataFile("[game]\nb = 1\n[Game]\nb = 2\na = 3\nB = 4\na = 5\n[Empty]\n");
        EXPECT_EQ(settings.get<int>("game", "b", 0), 1);
        EXPECT_EQ(settings.get<int>("Game", "b", 0), 2);
        EXPECT_EQ(settings.get<int>("Game", "a", 0), 5) << "a repeated key keeps its later value";
        EXPECT_EQ(settings.getSections(), (std::vector<std::string>{"Empty", "Game", "game"}));
        EXPECT_EQ(settings.getPropertiesInSection("Game"), (std::vector<std::string>{"B", "a", "b"}));
        EXPECT_TRUE(settings.getPropertiesInSection("Nope").empty());
        EXPECT_TRUE(settings.isSectionExists("Empty"));
        EXPECT_FALSE(settings.isSectionExists("empty"));
    }

    TEST_F(SettingsFiles, aFailedSaveLeavesTheOldFileByteIdenticalAndNoTemporaryBehind)
    {
        std::string before = "[Game]\nresolution = 800\n";
        auto settings = loaded("[Game]\n", before);
        // The 4096-byte value makes the new content larger than the 1024-byte limit, so the write
        // cannot finish.
        settings.set<std::string>("Game", "padding", std::string(4096, 'x'));

        // The size limit makes the write fail part-way, as a full disk would.
        bool saved = false;
        Fixtures::withFileSizeLimit(1024, [&] { saved = settings.save(); });

        EXPECT_FALSE(saved);
        EXPECT_EQ(Fixtures::readFile(user), before);
        // Only the defaults and user files may remain, so a third entry would be a leftover
        // temporary file.
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files++;
        EXPECT_EQ(files, 2u);

        EXPECT_TRUE(settings.save()) << "the next save goes through";
        EXPECT_NE(Fixtures::readFile(user).find("padding"), std::string::npos);
    }

    TEST_F(SettingsFiles, saveKeepsTheFilesModeAndALinkStaysALink)
    {
        // The real file lives in a subdirectory and is reached through a symbolic link, with mode
        // 0640 set so the test can check that save keeps it.
        std::string real = dir.write("elsewhere/real.ini", "[a]\nb = 1\n");
        ::chmod(real.c_str(), 0640);
        std::string link = dir.file("link.ini");
        ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

        Settings::Settings settings(defaults, user);
        ASSERT_TRUE(settings.loadFromFile(link));
        settings.set<int>("a", "b", 2);
        ASSERT_TRUE(settings.save());

        // The link must survive as a link, and the new content must land in its target.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(Fixtures::readFile(real), "[a]\nb = 2\n");
        struct stat info;
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        // Masking with 07777 drops the file type bits and keeps the permission, setuid, setgid and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }

    /// Saves while the settings file is writable and its directory is not: as
    /// another user when the test runs as the superuser (whom permissions do
    /// not bind), else with the directory made read-only for the save.
    bool saveWithAReadOnlyDirectory(Settings::Settings& settings, const std::string& directory, const std::string& file)
    {
        // As an ordinary user, mode 0555 removes write permission on the directory while the file
        // stays writable. The directory goes back to 0700 afterwards so later steps can create and
        // delete entries in it again.
        if (::geteuid() != 0)
        {
            ::chmod(directory.c_str(), 0555);
            bool saved = settings.save();
            ::chmod(directory.c_str(), 0700);
            return saved;
        }
        // The superuser is not bound by permission bits, so the save runs in a child process that
        // has dropped to this uid. Mode 0755 lets that user enter the directory but not write in
        // it, and the file is handed to that user first.
        const uid_t nobody = 65534;
        ::chmod(directory.c_str(), 0755);
        if (::chown(file.c_str(), nobody, nobody) != 0)
            return false;
        pid_t child = ::fork();
        if (child == 0)
        {
            // The steps run in order and all must succeed. Supplementary groups are cleared and
            // the gid set before setuid, because without privilege they could no longer be
            // changed. access confirms the directory really is unwritable before the save runs.
            bool saved = ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 &&
                         ::access(directory.c_str(), W_OK) != 0 && settings.save();
            ::_exit(saved ? 0 : 1);
        }
        // Only a normal exit with status 0 counts as a saved file. A crash or any failed step in
        // the child reads as false.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::chmod(directory.c_str(), 0700);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Counts the directory's own entries, subdirectories included, without descending into them.
    size_t entriesIn(const std::string& directory)
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
            count++;
        return count;
    }

    TEST_F(SettingsFiles, aWritableFileInADirectoryThatIsNotIsWrittenInPlace)
    {
        auto settings = loaded("[a]\n", "[a]\nb = 1\n");
        ::chmod(user.c_str(), 0644);
        settings.set<int>("a", "b", 2);
        // With the directory unwritable, no new file can be made beside the target, so the save
        // has to overwrite the existing file.
        EXPECT_TRUE(saveWithAReadOnlyDirectory(settings, dir.path(), user));
        EXPECT_EQ(Fixtures::readFile(user), "[a]\nb = 2\n");
        EXPECT_EQ(entriesIn(dir.path()), 2u) << "nothing else was made beside it";
    }

    // A hard link gives the file two names. Putting a new file under one name would leave the
    // other on the old content, so both names must show the new value and the link count must stay
    // 2.
    TEST_F(SettingsFiles, aFileWithASecondNameIsWrittenInPlaceSoThatBothNamesSeeTheSave)
    {
        auto settings = loaded("[a]\n", "[a]\nb = 1\n");
        std::string other = dir.file("linked.ini");
        ASSERT_EQ(::link(user.c_str(), other.c_str()), 0);
        settings.set<int>("a", "b", 2);
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(Fixtures::readFile(user), "[a]\nb = 2\n");
        EXPECT_EQ(Fixtures::readFile(other), "[a]\nb = 2\n");
        struct stat info;
        ASSERT_EQ(::stat(user.c_str(), &info), 0);
        EXPECT_EQ(info.st_nlink, 2u);
    }

    TEST_F(SettingsFiles, anInPlaceWriteThatFailsSaysSo)
    {
        auto settings = loaded("[a]\n", "[a]\nb = 1\n");
        // The second name makes the save take the in-place path, which the size limit then cuts
        // short.
        ASSERT_EQ(::link(user.c_str(), dir.file("linked.ini").c_str()), 0);
        settings.set<std::string>("a", "padding", std::string(4096, 'x'));

        bool saved = false;
        Fixtures::withFileSizeLimit(1024, [&] { saved = settings.save(); });

        EXPECT_FALSE(saved);
        // Only the return values are checked, not what the failed write left in the file.
        EXPECT_TRUE(settings.save()) << "the next save goes through";
        EXPECT_NE(Fixtures::readFile(dir.file("linked.ini")).find("padding"), std::string::npos);
    }

    TEST_F(SettingsFiles, aReadOnlyFileIsNotReplaced)
    {
        // The superuser is not bound by permission bits, so the read-only check would not hold and
        // the test is skipped.
        if (::geteuid() == 0)
            GTEST_SKIP() << "permissions do not bind the superuser";
        auto settings = loaded("[a]\n", "[a]\nb = 1\n");
        ::chmod(user.c_str(), 0444);
        settings.set<int>("a", "b", 2);
        EXPECT_FALSE(settings.save());
        EXPECT_EQ(Fixtures::readFile(user), "[a]\nb = 1\n");
    }
}
