/*
 * Tests small helpers. It covers how StringUtils splits, matches, lowercases and swaps file
 * endings, and how MaxCurrentItem clamps its current value and round-trips through the text serial
 * format. It also covers Averager's running average per name and the exact messages of the fatal
 * stops.
 */
#include <components/misc/averager.h>
#include <components/misc/maxcurrentitem.h>
#include <components/misc/stringutils.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

namespace
{
    using Misc::StringUtils;
    using Parts = std::vector<std::string>;

    TEST(StringUtils, splitKeepsOrDropsEmptyPartsAndNeverATrailingOne)
    {
        struct
        {
            std::string s;
            Parts keep;
            Parts skip;
        } cases[] = {
            {"a,b", {"a", "b"}, {"a", "b"}},
            {"a,,b", {"a", "", "b"}, {"a", "b"}},
            {",a", {"", "a"}, {"a"}},
            {"a,", {"a"}, {"a"}},
            {",", {""}, {}},
            {"", {}, {}},
            {",,", {"", ""}, {}},
        };
        for (const auto& c : cases)
        {
            // KeepEmpty keeps empty parts before and between delimiters, but "a," and ",," show it
            // never keeps the one after the last delimiter. An empty string gives no parts at all.
            EXPECT_EQ(StringUtils::split(c.s, ',', StringUtils::KeepEmpty), c.keep) << c.s;
            EXPECT_EQ(StringUtils::split(c.s, ',', StringUtils::SkipEmpty), c.skip) << c.s;
        }
    }

    TEST(StringUtils, prefixesAndSuffixesCompareBytes)
    {
        EXPECT_TRUE(StringUtils::endsWith("a.cel", ".cel"));
        EXPECT_FALSE(StringUtils::endsWith("cel", ".cel"));
        // Comparison is byte for byte, so a difference in case does not match. An empty suffix or
        // prefix always matches.
        EXPECT_FALSE(StringUtils::endsWith("A.CEL", ".cel"));
        EXPECT_TRUE(StringUtils::endsWith("x", ""));
        EXPECT_TRUE(StringUtils::startsWith("levels/town", "levels/"));
        EXPECT_FALSE(StringUtils::startsWith("lev", "levels"));
        EXPECT_TRUE(StringUtils::startsWith("", ""));
    }

    TEST(StringUtils, lowerCaseAndReplaceEnd)
    {
        EXPECT_EQ(StringUtils::lowerCase("Levels/TownData"), "levels/towndata");
        EXPECT_EQ(StringUtils::lowerCase("\xC4Z"), "\xC4z") << "bytes above ASCII stay";
        EXPECT_EQ(StringUtils::replaceEnd(".cel", ".pal", "town.cel"), "town.pal");
        // When the text does not end with the old suffix, the new one is appended to the whole
        // text, so "el" becomes "el.pal".
        EXPECT_EQ(StringUtils::replaceEnd(".cel", ".pal", "el"), "el.pal");
    }

    TEST(MaxCurrentItem, keepsCurrentBetweenZeroAndMax)
    {
        // Starts full, with current equal to the maximum of 100.
        Misc::MaxCurrentItem<int32_t> hp(100);
        hp.add(-30);
        EXPECT_EQ(hp.current, 70);
        // Changes clamp rather than wrap: 70 - 100 stops at 0, and 0 + 500 stops at the maximum.
        hp.add(-100);
        EXPECT_EQ(hp.current, 0);
        hp.add(500);
        EXPECT_EQ(hp.current, 100);
        // Lowering the maximum pulls current down to it. Raising it again leaves current where it
        // was.
        hp.setMax(50);
        EXPECT_EQ(hp.current, 50);
        hp.setMax(80);
        EXPECT_EQ(hp.current, 50);
        EXPECT_EQ(hp.max, 80);

        // A zero maximum pins current at 0 whatever is added.
        Misc::MaxCurrentItem<int32_t> none(0);
        none.add(10);
        EXPECT_EQ(none.current, 0);
    }

    TEST(MaxCurrentItemDeathTest, negativeMaximumIsAProgrammerError)
    {
        Misc::MaxCurrentItem<int32_t> hp(10);
        EXPECT_DEATH(hp.setMax(-1), "ASSERTION FAILED: \\(newMax >= 0\\) in .*maxcurrentitem.h:[0-9]+");
    }

    TEST(MaxCurrentItem, savesMaxThenCurrentAndRefusesCurrentOutsideRange)
    {
        Serial::TextWriteStream out;
        Serial::Saver saver(out);
        Misc::MaxCurrentItem<int32_t> mana(40);
        mana.add(-15);
        mana.save(saver);
        auto [data, size] = out.getData();
        std::string text(reinterpret_cast<const char*>(data), size);
        // Written as a U32 header, then max, then current: 40, and 40 - 15 = 25.
        EXPECT_EQ(text, "U32 3\nI32 40\nI32 25\n");

        Serial::TextReadStream in(text);
        Serial::Loader loader(in);
        Misc::MaxCurrentItem<int32_t> loaded(loader);
        EXPECT_EQ(loaded.max, 40);
        EXPECT_EQ(loaded.current, 25);

        // Current above max, current below zero and a negative max are each refused on load with a
        // LoadError.
        for (const char* bad : {"U32 3\nI32 40\nI32 41\n", "U32 3\nI32 40\nI32 -1\n", "U32 3\nI32 -5\nI32 0\n"})
        {
            Serial::TextReadStream badIn(bad);
            Serial::Loader badLoader(badIn);
            EXPECT_THROW(Misc::MaxCurrentItem<int32_t>{badLoader}, Serial::LoadError) << bad;
        }
    }

    TEST(Averager, isAnExponentialAverageStartingAtZero)
    {
        Misc::Averager averager;
        // Fits avg += (sample - avg) * 0.005 starting from 0: 200 gives 1, then 1 + 199 * 0.005 =
        // 1.995. A new name starts from 0 again, so 400 gives 2.
        EXPECT_DOUBLE_EQ(averager.getAverage("ping", 200), 1);
        EXPECT_DOUBLE_EQ(averager.getAverage("ping", 200), 1.995);
        EXPECT_DOUBLE_EQ(averager.getAverage("other", 400), 2) << "names are independent";
    }

    TEST(FatalStopsDeathTest, printTheirDocumentedLines)
    {
        // invalid_enum names the enum type and the caller's file and line, then the value.
        EXPECT_DEATH(invalid_enum(Direction, 9), "Invalid Direction enum used at .*misc_test.cpp:[0-9]+, value 9");
        EXPECT_DEATH(Misc::fatalError("plain message"), "^plain message\n");
    }
}
