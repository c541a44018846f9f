/*
 * Checks how TileSet reads an ini-style tile set file and how getRandomTile picks a replacement
 * tile. The TileSetFiles fixture writes each text to l1.ini in a scratch directory, so one test
 * may load several texts in turn, and RecordingRng scripts the draws and records their ranges. The
 * rule the cases trace: a first draw in [0, 100] at or below the section's normal weight keeps the
 * tile; otherwise a second draw in [0, sum of weights] picks the first key, in byte order, whose
 * running total reaches it. Load errors are checked through captured standard error.
 */
#include <apps/ombrevel/kzlevelgen/tileset.h>

#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/tilesets.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace
{
    using KzLevelGen::TileSet;
    using KzLevelGen::TileSetEnum;
    using LevelGenTest::Draw;
    using LevelGenTest::RecordingRng;
    using testing::HasSubstr;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    class TileSetFiles : public ::testing::Test
    {
    protected:
        Fixtures::TempDir dir;

        // Rewrites the same file name on each call, so a later load replaces the earlier text.
        TileSet load(const std::string& text)
        {
            std::string path = dir.write("l1.ini", text);
            return TileSet(path);
        }

        /// Loads the text and returns what loading wrote to standard error.
        std::string errorsOf(const std::string& text)
        {
            std::string path = dir.write("l1.ini", text);
            CaptureStderr();
            // The tile set is discarded; only what its constructor printed matters.
            TileSet tileSet(path);
            return GetCapturedStderr();
        }
    };

    TEST_F(TileSetFiles, every_key_gives_the_tile_of_its_kind)
    {
        Fixtures::TileSetFile file;
        file.upStairsOnWall = true;
        file.upStairsXOffset = 1;
        file.upStairsYOffset = -2;
        file.downStairsXOffset = 3;
        file.downStairsYOffset = 4;
        TileSet tileSet = load(file.text());

        // Every kind from 0 to tileSetKindCount - 1 must map to the fixture's tile for that kind's
        // key; downStairsOnWall is never set in the file and must read false.
        for (int kind = 0; kind < KzLevelGen::tileSetKindCount; kind++)
        {
            EXPECT_EQ(tileSet.convert(TileSetEnum(kind)), file.tileOf(kind)) << Fixtures::tileSetKindKeys[size_t(kind)];
        }
        EXPECT_TRUE(tileSet.upStairsOnWall);
        EXPECT_FALSE(tileSet.downStairsOnWall);
        EXPECT_EQ(tileSet.upStairsXOffset, 1);
        EXPECT_EQ(tileSet.upStairsYOffset, -2);
        EXPECT_EQ(tileSet.downStairsXOffset, 3);
        EXPECT_EQ(tileSet.downStairsYOffset, 4);
    }

    TEST_F(TileSetFiles, normal_weight_decides_first_and_keys_are_walked_in_byte_order)
    {
        // "12" sorts before "7": r2 up to 30 gives 12, above it 7.
        TileSet tileSet = load("[Basic]\nfloor = 5\n[Floor]\nnormal = 40\n7 = 30\n12 = 30\n");
        struct Case
        {
            std::deque<int32_t> draws;
            int32_t expected;
        };
        // First draws of 0 and 40 are at most normal 40, so 5 stays; 41 and 100 go on to a draw in
        // [0, 60], where 0 and 30 fall within 12's running total of 30, and 31 and 60 within 7's
        // total of 60.
        const Case cases[] = {
            {{0}, 5}, {{40}, 5}, {{41, 0}, 12}, {{100, 30}, 12}, {{41, 31}, 7}, {{41, 60}, 7},
        };
        for (const Case& c : cases)
        {
            RecordingRng rng(1, c.draws);
            EXPECT_EQ(tileSet.getRandomTile(rng, 5), c.expected) << c.draws.front();
            // One-draw cases must stop after the first draw; two-draw cases must use exactly both.
            ASSERT_EQ(rng.calls.size(), c.draws.size());
            EXPECT_EQ(rng.calls[0], (Draw{false, 0, 100, c.draws[0]}));
            if (c.draws.size() > 1)
            {
                EXPECT_EQ(rng.calls[1], (Draw{false, 0, 60, c.draws[1]}));
            }
        }
    }

    TEST_F(TileSetFiles, a_weight_of_zero_listed_first_wins_a_draw_of_zero)
    {
        TileSet tileSet = load("[Basic]\nfloor = 5\n[Floor]\n1 = 0\n2 = 10\n");
        // [Floor] has no normal key and a first draw of 50 passes on; a second draw of 0 reaches
        // key 1's running total of 0, while 1 first fits under key 2's total of 10.
        RecordingRng zero(1, {50, 0});
        EXPECT_EQ(tileSet.getRandomTile(zero, 5), 1);
        RecordingRng one(1, {50, 1});
        EXPECT_EQ(tileSet.getRandomTile(one, 5), 2);
    }

    TEST_F(TileSetFiles, a_tile_without_an_entry_draws_nothing)
    {
        TileSet tileSet = load("[Basic]\nfloor = 5\n");
        RecordingRng rng;
        // Tile 999 belongs to no kind, so it comes back unchanged without touching the generator.
        EXPECT_EQ(tileSet.getRandomTile(rng, 999), 999);
        EXPECT_TRUE(rng.calls.empty());
    }

    TEST_F(TileSetFiles, a_kind_without_a_section_keeps_its_tile_but_costs_a_draw)
    {
        TileSet tileSet = load("[Basic]\nfloor = 5\n");
        // Across seeds 1 to 20, whatever the first draw, the tile stays and no second draw
        // follows.
        for (uint32_t seed = 1; seed <= 20; seed++)
        {
            RecordingRng rng(seed);
            EXPECT_EQ(tileSet.getRandomTile(rng, 5), 5);
            EXPECT_EQ(rng.calls.size(), 1u);
        }
    }

    TEST_F(TileSetFiles, normal_weight_of_100_never_replaces_but_draws_each_time)
    {
        TileSet tileSet = load("[Basic]\nfloor = 5\n[Floor]\nnormal = 100\n8 = 50\n");
        // 100 is the top of the first range and is at most normal 100, so no first draw can pass
        // on.
        RecordingRng rng(1, {100});
        EXPECT_EQ(tileSet.getRandomTile(rng, 5), 5);
        EXPECT_EQ(rng.calls.size(), 1u);
    }

    TEST_F(TileSetFiles, a_section_with_only_normal_draws_an_empty_second_range_and_keeps_the_tile)
    {
        TileSet tileSet = load("[Basic]\nfloor = 5\n[Floor]\nnormal = 0\n");
        // The script's 1 exceeds normal 0; the second call is randomInRange(0, 0), answered with 0
        // without using the script, and with no keys the tile is kept.
        RecordingRng rng(1, {1});
        EXPECT_EQ(tileSet.getRandomTile(rng, 5), 5);
        ASSERT_EQ(rng.calls.size(), 2u);
        EXPECT_EQ(rng.calls[1], (Draw{false, 0, 0, 0}));
    }

    TEST_F(TileSetFiles, two_kinds_with_one_tile_number_use_the_later_kinds_alternatives)
    {
        // floor (read 13th) and xDoor (read 15th) share tile 5.
        TileSet tileSet =
            load("[Basic]\nfloor = 5\nxDoor = 5\n[Floor]\nnormal = 0\n6 = 1\n[XDoor]\nnormal = 0\n9 = 1\n");
        // 50 exceeds xDoor's normal 0 and a draw of 0 falls under key 9's total of 1; floor's
        // alternative 6 is never reached.
        RecordingRng rng(1, {50, 0});
        EXPECT_EQ(tileSet.getRandomTile(rng, 5), 9);
    }

    TEST_F(TileSetFiles, outside_x_wall_reads_its_section_with_a_lower_case_first_letter)
    {
        TileSet lower = load("[Basic]\noutsideXWall = 5\n[outsideXWall]\nnormal = 0\n6 = 1\n");
        RecordingRng lowerRng(1, {50, 0});
        EXPECT_EQ(lower.getRandomTile(lowerRng, 5), 6);

        TileSet upper = load("[Basic]\noutsideXWall = 5\n[OutsideXWall]\nnormal = 0\n6 = 1\n");
        // Only the first draw happens: with a capitalised section name the kind finds no
        // alternatives.
        RecordingRng upperRng(1, {50});
        EXPECT_EQ(upper.getRandomTile(upperRng, 5), 5);
        EXPECT_EQ(upperRng.calls.size(), 1u);
    }

    TEST_F(TileSetFiles, door_map_pairs_work_both_ways_and_later_keys_overwrite)
    {
        TileSet tileSet = load("[DoorMap]\n5 = 9\n6 = 5\n");
        // "5" then "6" in byte order: 5->9, 9->5, then 6->5, 5->6.
        std::map<int32_t, int32_t> expected = {{5, 6}, {6, 5}, {9, 5}};
        EXPECT_EQ(tileSet.getDoorMap(), expected);
    }

    TEST(TileNumberFromKey, reads_like_a_stream_reads_an_int)
    {
        struct Case
        {
            const char* key;
            int32_t expected;
        };
        // Leading spaces and a sign are accepted, reading stops at the first non-digit, no digits
        // give 0, and values past the int32_t limits clamp to them.
        const Case cases[] = {
            {"12", 12},
            {"  7", 7},
            {"+8", 8},
            {"-3", -3},
            {"12abc", 12},
            {"abc", 0},
            {"", 0},
            {"-", 0},
            {"2147483647", std::numeric_limits<int32_t>::max()},
            {"99999999999", std::numeric_limits<int32_t>::max()},
            {"-2147483648", std::numeric_limits<int32_t>::min()},
            {"-99999999999", std::numeric_limits<int32_t>::min()},
        };
        for (const Case& c : cases)
            EXPECT_EQ(TileSet::tileNumberFromKey(c.key), c.expected) << '"' << c.key << '"';
    }

    TEST_F(TileSetFiles, bad_values_name_the_file_and_key_and_use_the_default)
    {
        struct Case
        {
            const char* text;
            const char* key;
            const char* problem;
        };
        // Each bad value must give exactly one line naming the file, the key and the problem; the
        // long-value case checks only the key, not its quoted text.
        const Case cases[] = {
            {"[Basic]\nxWall = wall\n", "key xWall holds \"wall\"", "is not a number; using 0"},
            {"[Basic]\nxWall = 4294967296\n", "key xWall holds \"4294967296\"", "does not fit 32 bits; using 0"},
            {"[Basic]\nxWall = 99999999999999999999\n", "key xWall", "does not fit 32 bits; using 0"},
            {"[Floor]\n7 = -5\n", "section [Floor], key 7 holds \"-5\"", "is a negative weight; using 0"},
            {"[Floor]\nnormal = -1\n", "section [Floor], key normal", "is a negative weight; using 0"},
            {"[DoorMap]\n5 = x\n", "section [DoorMap], key 5", "is not a number; using 0"},
            {"[Basic]\nupStairsXOffset = ?\n", "key upStairsXOffset", "is not a number; using 0"},
        };
        for (const Case& c : cases)
        {
            std::string errors = errorsOf(c.text);
            EXPECT_THAT(errors, HasSubstr(dir.file("l1.ini"))) << c.text;
            EXPECT_THAT(errors, HasSubstr(c.key)) << c.text;
            EXPECT_THAT(errors, HasSubstr(c.problem)) << c.text;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
    }

    TEST_F(TileSetFiles, a_negative_weight_counts_as_zero)
    {
        CaptureStderr();
        TileSet tileSet = load("[Basic]\nfloor = 5\n[Floor]\nnormal = 0\n1 = -5\n2 = 10\n");
        GetCapturedStderr();
        RecordingRng rng(1, {50, 0});
        // The -5 counts as 0: the second range is [0, 10], not [0, 5], and a draw of 0 reaches key
        // 1's total of 0.
        EXPECT_EQ(tileSet.getRandomTile(rng, 5), 1);
        EXPECT_EQ(rng.calls[1].max, 10);
    }

    TEST_F(TileSetFiles, weights_that_overflow_the_draw_range_are_refused_at_load)
    {
        // 2147483647 + 1 would pass the int32_t maximum that tops the second draw.
        std::string errors = errorsOf("[Basic]\nfloor = 5\n[Floor]\nnormal = 0\n1 = 2147483647\n2 = 1\n");
        EXPECT_THAT(errors, HasSubstr("section [Floor] add up to more than 2147483647"));

        CaptureStderr();
        TileSet tileSet = load("[Basic]\nfloor = 5\n[Floor]\nnormal = 0\n1 = 2147483647\n2 = 1\n");
        GetCapturedStderr();
        RecordingRng rng(1, {50});
        // The refused weights leave a sum of 0, so the second call is randomInRange(0, 0),
        // answered without the script, and the tile is kept.
        EXPECT_EQ(tileSet.getRandomTile(rng, 5), 5);
        ASSERT_EQ(rng.calls.size(), 2u);
        EXPECT_EQ(rng.calls[1], (Draw{false, 0, 0, 0}));

        // The largest sum that fits is fine.
        TileSet largest = load("[Basic]\nfloor = 5\n[Floor]\nnormal = 0\n1 = 2147483646\n2 = 1\n");
        // 2147483646 + 1 = 2147483647 fits; a draw of 2147483647 exceeds key 1's total and lands
        // on key 2.
        RecordingRng top(1, {50, 2147483647});
        EXPECT_EQ(largest.getRandomTile(top, 5), 2);
    }

    TEST_F(TileSetFiles, a_missing_file_is_created_empty_and_gives_tile_zero_everywhere)
    {
        std::string path = dir.file("l3.ini");
        CaptureStdout();
        TileSet tileSet(path);
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("does not exists. Creating file..."));
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(std::filesystem::file_size(path), 0u);

        for (int kind = 0; kind < KzLevelGen::tileSetKindCount; kind++)
            EXPECT_EQ(tileSet.convert(TileSetEnum(kind)), 0);
        EXPECT_FALSE(tileSet.upStairsOnWall);
        EXPECT_FALSE(tileSet.downStairsOnWall);
        EXPECT_TRUE(tileSet.getDoorMap().empty());
        RecordingRng rng;
        // Tile 0 matches every kind's tile 0 but no section exists, so one draw is made and 0
        // comes back.
        EXPECT_EQ(tileSet.getRandomTile(rng, 0), 0);
        EXPECT_EQ(rng.calls.size(), 1u);
    }

    TEST_F(TileSetFiles, a_file_that_cannot_be_created_gives_a_message_and_an_empty_tile_set)
    {
        std::string path = dir.file("missing-directory/l1.ini");
        CaptureStdout();
        CaptureStderr();
        TileSet tileSet(path);
        GetCapturedStdout();
        EXPECT_THAT(GetCapturedStderr(), HasSubstr("Tile set file \"" + path + "\" could not be read"));
        EXPECT_EQ(tileSet.convert(TileSetEnum::floor), 0);
    }

    TEST(TileSetDeathTest, converting_a_value_outside_the_kinds_ends_the_program)
    {
        Fixtures::TempDir dir;
        TileSet tileSet(dir.write("l1.ini", ""));
        // Values cast from integers outside the kinds must fail convert's assertion; the first
        // pattern matches the assertion's full text.
        EXPECT_DEATH(tileSet.convert(TileSetEnum(60)), "false && \"tried to convert invalid tile\"");
        EXPECT_DEATH(tileSet.convert(TileSetEnum(-1)), "tried to convert invalid tile");
    }
}
