/*
 * Tests the basic layout stage of KzLevelGen. Rooms are {x, y, width, height}: they are placed at
 * random, pushed apart, reduced until none overlap, joined by a minimum spanning tree of
 * corridors, and drawn as blank, floor, wall, inside wall, door and stairs cells. A RecordingRng
 * logs each draw as Draw{squared, min, max, result} and can also hand out scripted results. That
 * lets the tests check the order and ranges of draws, replay them on a fresh generator, and
 * compare logs of two runs. Drawn grids are turned back into text rows with textFromBasic for
 * comparison.
 */
#include <apps/ombrevel/kzlevelgen/levelgen.h>

#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <apps/ombrevel/kzlevelgen/walls.h>
#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <tuple>

namespace
{
    using KzLevelGen::Basic;
    using KzLevelGen::Room;
    using LevelGenTest::Draw;
    using LevelGenTest::RecordingRng;
    using LevelGenTest::textFromBasic;
    using Rows = std::vector<std::string>;

    Vec2<FixedPoint> direction(int x, int y)
    {
        // moveRoom takes a FixedPoint direction; this builds one from whole numbers.
        return Vec2<FixedPoint>(FixedPoint(x), FixedPoint(y));
    }

    Level::Dun blankGrid(int width, int height)
    {
        // Every cell starts as blank, so only what a test draws shows up in textFromBasic.
        Level::Dun basic(width, height);
        for (int x = 0; x < width; x++)
            for (int y = 0; y < height; y++)
                basic.get(x, y) = int32_t(Basic::blank);
        return basic;
    }

    // A 5-wide room at x 0 covers columns 0 to 4. A room at x 4 shares only column 4 and does not
    // count as overlapping, while one at x 3 shares two columns and does. Sharing one corner cell,
    // as (4, 4) does, is not an overlap either.
    TEST(Overlap, rooms_sharing_one_wall_line_do_not_overlap)
    {
        struct Case
        {
            Room a, b;
            bool overlap;
        };
        const Case cases[] = {
            {{0, 0, 5, 5}, {4, 0, 5, 5}, false}, // common column
            {{0, 0, 5, 5}, {0, 4, 5, 5}, false}, // common row
            {{0, 0, 5, 5}, {3, 0, 5, 5}, true},   {{0, 0, 5, 5}, {0, 3, 5, 5}, true},
            {{0, 0, 5, 5}, {3, 3, 5, 5}, true},   {{0, 0, 9, 9}, {2, 2, 3, 3}, true},  // inside
            {{0, 0, 5, 5}, {10, 0, 5, 5}, false}, {{0, 0, 5, 5}, {4, 4, 5, 5}, false}, // one common corner cell
        };
        for (const Case& c : cases)
        {
            // Each pair is tried in both orders, so overlaps must not depend on argument order.
            EXPECT_EQ(KzLevelGen::overlaps(c.a, c.b), c.overlap) << c.b.x << "," << c.b.y;
            EXPECT_EQ(KzLevelGen::overlaps(c.b, c.a), c.overlap) << c.b.x << "," << c.b.y;
        }
    }

    // The direction is snapped to the nearest of the eight compass directions and the room steps
    // one cell. A step that would leave the margin leaves the room where it is on both axes: at
    // (14, 13), south-east would make x 15, so the room stays at (14, 13) instead of moving only
    // down.
    TEST(MoveRoom, steps_toward_the_nearest_facing_unless_it_leaves_the_margin)
    {
        struct Case
        {
            Room room;
            Vec2<int> direction;
            Vec2<int> expected;
        };
        // 20 x 20: a 4-wide room may stand at columns 1 to 14.
        const Case cases[] = {
            {{2, 5, 4, 4}, {-1, 0}, {1, 5}},    {{1, 5, 4, 4}, {-1, 0}, {1, 5}},  // column 0
            {{5, 1, 4, 4}, {0, -1}, {5, 1}},                                      // row 0
            {{13, 5, 4, 4}, {1, 0}, {14, 5}},   {{14, 5, 4, 4}, {1, 0}, {14, 5}}, // last column beyond width - 3
            {{5, 14, 4, 4}, {0, 1}, {5, 14}},                                     // last row beyond height - 3
            {{13, 13, 4, 4}, {1, 1}, {14, 14}}, {{14, 13, 4, 4}, {1, 1}, {14, 13}},
            {{5, 5, 4, 4}, {3, 1}, {6, 5}}, // 18 degrees is nearest to east
            {{5, 5, 4, 4}, {2, 3}, {6, 6}}, // 56 degrees is nearest to south-east
            {{5, 5, 4, 4}, {-3, -3}, {4, 4}},
        };
        for (const Case& c : cases)
        {
            Room room = c.room;
            // moveRoom changes only the position; the width stays 4.
            KzLevelGen::moveRoom(room, direction(c.direction.x, c.direction.y), 20, 20);
            EXPECT_EQ(Vec2<int>(room.x, room.y), c.expected) << c.room.x << "," << c.room.y;
            EXPECT_EQ(room.width, 4);
        }
    }

    // Each pair shares at most one wall line, so nothing overlaps: separate returns without moving
    // rooms or drawing.
    TEST(Separate, rooms_that_do_not_overlap_end_it_at_once_without_draws)
    {
        std::vector<Room> rooms = {{1, 1, 5, 5}, {5, 1, 5, 5}, {1, 5, 5, 5}};
        const std::vector<Room> before = rooms;
        RecordingRng rng;
        KzLevelGen::separate(rng, rooms, 30, 30);
        EXPECT_EQ(rooms, before);
        EXPECT_TRUE(rng.calls.empty());
    }

    // Only the equal-centre case draws, two values in 0 to 10. The rooms end at x 3 and 6, where
    // columns 3 to 6 and 6 to 9 share only column 6 and no longer count as overlapping.
    TEST(Separate, equal_centres_push_along_the_negated_drawn_pair)
    {
        std::vector<Room> rooms = {{5, 5, 4, 4}, {5, 5, 4, 4}};
        RecordingRng rng(1, {3, 0});
        KzLevelGen::separate(rng, rooms, 30, 30);
        // The first room steps west from (3, 0); the second, whose centre no
        // longer equals, is pushed east by the plain offset, and so on.
        EXPECT_EQ(rooms, (std::vector<Room>{{3, 5, 4, 4}, {6, 5, 4, 4}}));
        EXPECT_EQ(rng.calls, (std::vector<Draw>{{false, 0, 10, 3}, {false, 0, 10, 0}}));
    }

    // With a first pair of 0, 0 the first room stays put; four draws in all, and the rooms end at
    // rows 6 to 9 and 3 to 6, sharing only row 6.
    TEST(Separate, a_drawn_pair_of_zero_leaves_the_room_for_that_pass)
    {
        std::vector<Room> rooms = {{5, 5, 4, 4}, {5, 5, 4, 4}};
        RecordingRng rng(1, {0, 0, 0, 4});
        KzLevelGen::separate(rng, rooms, 30, 30);
        // The second room draws its own pair since the centres are still equal.
        EXPECT_EQ(rooms, (std::vector<Room>{{5, 6, 4, 4}, {5, 3, 4, 4}}));
        EXPECT_EQ(rng.calls.size(), 4u);
    }

    // The middle room is pushed left by one neighbour and right by the other, which cancel out,
    // while the outer rooms move outwards to x 7 and 13. No centres are equal, so nothing is
    // drawn.
    TEST(Separate, pushes_that_cancel_out_leave_the_room)
    {
        const Room middle{10, 10, 4, 4};
        std::vector<Room> rooms = {middle, {8, 10, 4, 4}, {12, 10, 4, 4}};
        RecordingRng rng;
        KzLevelGen::separate(rng, rooms, 30, 30);
        EXPECT_EQ(rooms, (std::vector<Room>{middle, {7, 10, 4, 4}, {13, 10, 4, 4}}));
        EXPECT_TRUE(rng.calls.empty());
    }

    TEST(Separate, rooms_stuck_against_the_margin_are_removed_after_400_passes)
    {
        // In 10 x 10 the first room cannot step up-left nor the second
        // down-right: they overlap for ever, and the earlier of the two equally
        // overlapped rooms goes.
        std::vector<Room> rooms = {{1, 1, 6, 6}, {2, 2, 6, 6}};
        RecordingRng rng;
        KzLevelGen::separate(rng, rooms, 10, 10);
        EXPECT_EQ(rooms, (std::vector<Room>{{2, 2, 6, 6}}));
    }

    // a overlaps both b and c, while b and c each overlap only a. Removing a first leaves no
    // overlap, so b, free and c keep their order.
    TEST(RemoveOverlaps, removes_the_most_overlapped_first_and_the_earlier_of_equals)
    {
        const Room a{5, 5, 5, 5};
        const Room b{2, 5, 5, 5};
        const Room c{8, 5, 5, 5};
        const Room free{30, 30, 5, 5};
        std::vector<Room> rooms = {b, a, free, c};
        KzLevelGen::removeOverlaps(rooms);
        EXPECT_EQ(rooms, (std::vector<Room>{b, free, c}));

        // The middle room overlaps both others and goes first. The remaining two still overlap
        // each other once each, so the earlier one goes as well.
        std::vector<Room> all = {{0, 0, 6, 6}, {1, 1, 6, 6}, {2, 2, 6, 6}};
        KzLevelGen::removeOverlaps(all);
        EXPECT_EQ(all, (std::vector<Room>{{2, 2, 6, 6}}));
    }

    TEST(MinimumSpanningTree, min_key_takes_the_lowest_index_of_equal_keys)
    {
        // The lowest key among unmarked entries wins and ties go to the lower index. When every
        // entry is marked the result is 0.
        EXPECT_EQ(KzLevelGen::minKey({5, 3, 3, 7}, {false, false, false, false}), 1);
        EXPECT_EQ(KzLevelGen::minKey({5, 3, 3, 7}, {false, true, false, false}), 2);
        EXPECT_EQ(KzLevelGen::minKey({5, 3, 3, 7}, {true, true, true, true}), 0);
    }

    TEST(MinimumSpanningTree, prim_from_room_zero_treats_zero_as_no_edge)
    {
        // Zero marks a missing edge, so room 2 cannot join room 0 directly. Prim from room 0 gives
        // room 1 via 0 (distance 2), room 3 via 0 (6 beats 8 and 7) and room 2 via 1 (3).
        const std::vector<std::vector<int>> dist = {
            {0, 2, 0, 6},
            {2, 0, 3, 8},
            {0, 3, 0, 7},
            {6, 8, 7, 0},
        };
        std::vector<int> parent;
        KzLevelGen::minimumSpanningTree(dist, parent);
        EXPECT_EQ(parent, (std::vector<int>{-1, 0, 1, 0}));

        // Equal distances keep the earlier parent.
        KzLevelGen::minimumSpanningTree({{0, 4, 4}, {4, 0, 4}, {4, 4, 0}}, parent);
        EXPECT_EQ(parent, (std::vector<int>{-1, 0, 0}));

        // An empty matrix yields an empty parent list rather than a root entry.
        KzLevelGen::minimumSpanningTree({}, parent);
        EXPECT_TRUE(parent.empty());
    }

    TEST(Connect, runs_along_a_s_centre_row_then_b_s_centre_column)
    {
        struct Case
        {
            const char* name;
            Room a, b;
            Rows expected;
        };
        // Each leg is three cells wide around the centre line, and the rows show where the
        // horizontal leg along a's centre row meets the vertical leg along b's centre column.
        const Case cases[] = {
            {"b above: the vertical leg ends one row below a's centre row",
             {3, 8, 4, 4},
             {6, 2, 4, 4},
             {"            ", "            ", "            ", "            ", "       ...  ", "       ...  ",
              "       ...  ", "       ...  ", "       ...  ", "     .....  ", "     .....  ", "     .....  ",
              "            "}},
            {"b below: the vertical leg starts at a's centre row and stops above b's",
             {3, 2, 4, 4},
             {6, 8, 4, 4},
             {"            ", "            ", "            ", "     ...    ", "     .....  ", "     .....  ",
              "       ...  ", "       ...  ", "       ...  ", "       ...  ", "            ", "            ",
              "            "}},
            {"same row: no vertical leg",
             {1, 1, 4, 4},
             {6, 1, 4, 4},
             {"            ", "            ", "   .....    ", "   .....    ", "   .....    ", "            ",
              "            ", "            ", "            ", "            ", "            ", "            ",
              "            "}},
            {"same column: no horizontal leg",
             {1, 1, 4, 4},
             {1, 5, 4, 4},
             {"            ", "            ", "            ", "  ...       ", "  ...       ", "  ...       ",
              "  ...       ", "            ", "            ", "            ", "            ", "            ",
              "            "}},
        };
        for (const Case& c : cases)
        {
            Level::Dun basic = blankGrid(12, 13);
            // An empty list of small rooms means no room is filled along the way.
            KzLevelGen::connect(c.a, c.b, {}, basic);
            EXPECT_EQ(textFromBasic(basic), c.expected) << c.name;
        }
    }

    // Segment {2, 2, 6, 3} covers columns 2 to 7 and rows 2 to 4. The small room {6, 3, 4, 4} it
    // crosses is floored over all of columns 6 to 9 and rows 3 to 6, not only where the segment
    // runs; {12, 12, 3, 3} lies far away.
    TEST(Connect, a_touched_small_room_becomes_floor_in_full_and_an_untouched_one_leaves_no_trace)
    {
        Level::Dun basic = blankGrid(16, 16);
        const std::vector<Room> small = {{6, 3, 4, 4}, {12, 12, 3, 3}, {2, 5, 3, 3}};
        // The last one shares only the segment's bottom row: no overlap.
        KzLevelGen::drawCorridoorSegment({2, 2, 6, 3}, small, basic);
        EXPECT_EQ(textFromBasic(basic), (Rows{
                                            "                ",
                                            "                ",
                                            "  ......        ",
                                            "  ........      ",
                                            "  ........      ",
                                            "      ....      ",
                                            "      ....      ",
                                            "                ",
                                            "                ",
                                            "                ",
                                            "                ",
                                            "                ",
                                            "                ",
                                            "                ",
                                            "                ",
                                            "                ",
                                        }));
    }

    TEST(DrawRoom, walls_the_border_and_floors_the_inside)
    {
        Level::Dun basic = blankGrid(6, 5);
        // The border of the 4 x 3 room becomes wall and only its 2 x 1 inside becomes floor.
        KzLevelGen::drawRoom({1, 1, 4, 3}, basic);
        EXPECT_EQ(textFromBasic(basic), (Rows{"      ", " #### ", " #..# ", " #### ", "      "}));
    }

    TEST(GenerateRooms, draws_position_then_size_and_counts_only_accepted_rooms)
    {
        // 20 x 20: 40 rooms, top-left cells within 4 of (10, 10).
        RecordingRng rng(7, {0, 0, 10, 10, 4, 9, 10, 10, 4, 8, 14, 10, 6, 5});
        std::vector<Room> rooms;
        KzLevelGen::generateRooms(rng, rooms, 20, 20);

        const std::vector<Draw> start = {
            {false, 0, 16, 0},  {false, 0, 16, 0},                                      // outside the circle
            {false, 0, 16, 10}, {false, 0, 16, 10}, {true, 4, 10, 4}, {true, 4, 10, 9}, // 4 by 9 refused
            {false, 0, 16, 10}, {false, 0, 16, 10}, {true, 4, 10, 4}, {true, 4, 10, 8}, // 4 by 8 taken
            {false, 0, 16, 14}, {false, 0, 16, 10}, {true, 4, 6, 6},  {true, 4, 10, 5},
        };
        ASSERT_GT(rng.calls.size(), start.size());
        EXPECT_EQ(std::vector<Draw>(rng.calls.begin(), rng.calls.begin() + std::ptrdiff_t(start.size())), start);

        // Replaying the log: placement until 40 rooms, then only separation pairs.
        size_t i = 0;
        int accepted = 0;
        while (accepted < 40)
        {
            ASSERT_LT(i + 1, rng.calls.size());
            const Draw& x = rng.calls[i++];
            const Draw& y = rng.calls[i++];
            ASSERT_EQ((std::tuple{x.squared, x.min, x.max}), (std::tuple{false, 0, 16}));
            ASSERT_EQ(y.max, 16);
            int dx = 10 - x.result;
            int dy = 10 - y.result;
            if (dx * dx + dy * dy > 16)
                continue;
            const Draw& w = rng.calls[i++];
            const Draw& h = rng.calls[i++];
            ASSERT_TRUE(w.squared && h.squared);
            EXPECT_EQ(w.max, std::min(20 - x.result, 10));
            EXPECT_EQ(h.max, std::min(20 - y.result, 10));
            // A room is accepted only when neither side is more than twice the other.
            if (2 * w.result >= h.result && w.result <= 2 * h.result)
                accepted++;
        }
        // After placement only separation pairs in 0 to 10 follow.
        for (; i < rng.calls.size(); i++)
            EXPECT_EQ((std::pair{rng.calls[i].min, rng.calls[i].max}), (std::pair{0, 10}));
        // Overlap removal may drop rooms, so at most 40 remain, but never all of them.
        EXPECT_LE(rooms.size(), 40u);
        EXPECT_FALSE(rooms.empty());
    }

    using LevelGenTest::tileSetWith;

    TEST(GenerateBasic, refuses_maps_too_small_to_finish_before_drawing)
    {
        KzLevelGen::TileSet tileSet = tileSetWith("");
        // Sizes below minimumMapSize on either axis, negative sizes and a very large map must
        // throw std::invalid_argument before any draw is made.
        const Vec2<int> refused[] = {{19, 100}, {100, 19}, {6, 6}, {4, 4}, {0, 0}, {-5, 100}, {2000, 2000}};
        for (const Vec2<int>& size : refused)
        {
            RecordingRng rng;
            EXPECT_THROW(KzLevelGen::generateBasic(rng, tileSet, size.x, size.y, 1), std::invalid_argument)
                << size.x << " x " << size.y;
            EXPECT_TRUE(rng.calls.empty());
        }
        RecordingRng rng(3);
        // minimumMapSize itself is accepted on both axes.
        Level::Dun smallest =
            KzLevelGen::generateBasic(rng, tileSet, KzLevelGen::minimumMapSize, KzLevelGen::minimumMapSize, 1);
        EXPECT_EQ(smallest.width(), KzLevelGen::minimumMapSize);
    }

    /// How many cells hold each value.
    std::map<int32_t, int> census(const Level::Dun& basic)
    {
        std::map<int32_t, int> counts;
        for (int x = 0; x < basic.width(); x++)
            for (int y = 0; y < basic.height(); y++)
                counts[basic.get(x, y)]++;
        return counts;
    }

    Vec2<int> find(const Level::Dun& basic, Basic value)
    {
        // Scans column by column and returns the first cell holding value, or Vec2<int>::invalid()
        // when there is none.
        for (int x = 0; x < basic.width(); x++)
            for (int y = 0; y < basic.height(); y++)
                if (basic.get(x, y) == int32_t(value))
                    return {x, y};
        return Vec2<int>::invalid();
    }

    bool holds(const Level::Dun& basic, Vec2<int> at, Basic value)
    {
        // Reads through getXY, the generator's own accessor, instead of Dun::get.
        return KzLevelGen::getXY(at.x, at.y, basic) == int32_t(value);
    }

    // One stairs mode: its printed name, the tile-set ini text, and whether the up and down stairs
    // are expected on a wall.
    struct Mode
    {
        const char* name;
        const char* tileSet;
        bool upOnWall;
        bool downOnWall;
    };

    // Lets gtest print a Mode by its name in failure messages.
    void PrintTo(const Mode& mode, std::ostream* out)
    {
        *out << mode.name;
    }

    class GenerateBasicModes : public ::testing::TestWithParam<Mode>
    {
    };

    TEST_P(GenerateBasicModes, every_layout_has_one_of_each_stairs_and_clean_walls)
    {
        const Mode& mode = GetParam();
        KzLevelGen::TileSet tileSet = tileSetWith(mode.tileSet);
        const std::set<int32_t> known = {int32_t(Basic::blank),      int32_t(Basic::floor), int32_t(Basic::wall),
                                         int32_t(Basic::insideWall), int32_t(Basic::door),  int32_t(Basic::upStairs),
                                         int32_t(Basic::downStairs)};
        for (uint32_t seed = 1; seed <= 20; seed++)
        {
            SCOPED_TRACE(seed);
            RecordingRng rng(seed);
            // The level type cycles with the seed: seed 1 gives type 2 and seed 4 gives type 1, so
            // each type is run five times.
            int levelType = int(seed % 4) + 1;
            Level::Dun basic = KzLevelGen::generateBasic(rng, tileSet, 100, 100, levelType);

            // Exactly one of each stairs is required, and any value outside the seven known cell
            // kinds fails.
            std::map<int32_t, int> counts = census(basic);
            EXPECT_EQ(counts[int32_t(Basic::upStairs)], 1);
            EXPECT_EQ(counts[int32_t(Basic::downStairs)], 1);
            for (const auto& [value, count] : counts)
                EXPECT_TRUE(known.count(value)) << value;
            if (levelType == 4)
            {
                EXPECT_EQ(counts[int32_t(Basic::door)], 0);
            }

            Vec2<int> up = find(basic, Basic::upStairs);
            Vec2<int> down = find(basic, Basic::downStairs);
            // Up stairs on a wall have blank above, wall on both sides and floor below; otherwise
            // none of the eight cells around them may be blank.
            if (mode.upOnWall)
            {
                EXPECT_TRUE(holds(basic, up + Vec2<int>(0, -1), Basic::blank));
                EXPECT_TRUE(holds(basic, up + Vec2<int>(-1, 0), Basic::wall));
                EXPECT_TRUE(holds(basic, up + Vec2<int>(1, 0), Basic::wall));
                EXPECT_TRUE(holds(basic, up + Vec2<int>(0, 1), Basic::floor));
            }
            else
            {
                for (int dx = -1; dx <= 1; dx++)
                    for (int dy = -1; dy <= 1; dy++)
                        EXPECT_FALSE(holds(basic, up + Vec2<int>(dx, dy), Basic::blank));
            }
            // The stairs blocks of the conversion stay inside the grid.
            for (Vec2<int> at : {up, down})
            {
                // Both stairs stay at least 2 cells from every edge of the 100 x 100 grid.
                EXPECT_GE(std::min(at.x, at.y), 2);
                EXPECT_LT(std::max(at.x, at.y), 98);
            }
            (void)down;

            for (int x = 0; x < 100; x++)
            {
                for (int y = 0; y < 100; y++)
                {
                    int32_t cell = basic.get(x, y);
                    // No inside wall may touch a blank cell, diagonals included.
                    if (cell == int32_t(Basic::insideWall))
                    {
                        for (int dx = -1; dx <= 1; dx++)
                            for (int dy = -1; dy <= 1; dy++)
                                EXPECT_FALSE(holds(basic, {x + dx, y + dy}, Basic::blank)) << x << "," << y;
                    }
                    if (cell == int32_t(Basic::insideWall) || cell == int32_t(Basic::door))
                    {
                        // The last loose-wall scan leaves no inside wall or door alone.
                        bool joined = false;
                        // At least one of the four side neighbours must count as a wall under
                        // isWall(..., true).
                        for (Vec2<int> step : {Vec2<int>(1, 0), Vec2<int>(-1, 0), Vec2<int>(0, 1), Vec2<int>(0, -1)})
                            joined = joined || KzLevelGen::isWall(x + step.x, y + step.y, basic, true);
                        EXPECT_TRUE(joined) << x << "," << y;
                    }
                }
            }
        }
    }

    // The name lambda turns each mode's name into the test name suffix, for example up_on_wall.
    INSTANTIATE_TEST_SUITE_P(StairsModes, GenerateBasicModes,
                             ::testing::Values(Mode{"centres", "", false, false},
                                               Mode{"up_on_wall", "[Basic]\nupStairsOnWall=1\n", true, false},
                                               Mode{"down_on_wall", "[Basic]\ndownStairsOnWall=1\n", false, true},
                                               Mode{"both_on_wall", "[Basic]\nupStairsOnWall=1\ndownStairsOnWall=1\n",
                                                    true, true}),
                             [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

    TEST(GenerateBasic, the_same_seed_gives_the_same_layout_and_draws_and_another_seed_differs)
    {
        KzLevelGen::TileSet tileSet = tileSetWith("");
        RecordingRng first(42);
        RecordingRng second(42);
        RecordingRng other(43);
        Level::Dun a = KzLevelGen::generateBasic(first, tileSet, 100, 100, 2);
        Level::Dun b = KzLevelGen::generateBasic(second, tileSet, 100, 100, 2);
        Level::Dun c = KzLevelGen::generateBasic(other, tileSet, 100, 100, 2);
        // Same seed: equal layouts and equal draw logs; seed 43 must give a different layout.
        EXPECT_EQ(a, b);
        EXPECT_EQ(first.calls, second.calls);
        EXPECT_NE(a, c);
    }

    /// The number of draws of the first layout in a log of 24 x 24 layouts:
    /// 48 rooms placed, the separation pairs in 0 to 10, then the extra
    /// corridors, whose ranges (0 to rooms - 1) are far below the placement's.
    size_t firstLayoutLength(const std::vector<Draw>& calls)
    {
        size_t i = 0;
        int accepted = 0;
        // Same acceptance rules as the placement loop, for a 24 x 24 map: positions within 4 of
        // (12, 12) and 48 rooms. The i + 1 guard stops at a log that ends halfway through a pair.
        while (accepted < 48 && i + 1 < calls.size())
        {
            int x = calls[i++].result;
            int y = calls[i++].result;
            if ((12 - x) * (12 - x) + (12 - y) * (12 - y) > 16)
                continue;
            int w = calls[i++].result;
            int h = calls[i++].result;
            if (2 * w >= h && w <= 2 * h)
                accepted++;
        }
        // Draws in 0 to 10 and the extra corridor draws are skipped. The next layout begins at the
        // first squared draw or the first draw with max 20, the position range of a 24 x 24 map.
        while (i < calls.size() && !calls[i].squared && calls[i].max != 20)
            i++;
        return i;
    }

    // Looks for a seed whose generateBasic needed more than one layout, as reported through
    // attempts. It then replays the first layout's draws on a fresh generator with that seed and
    // calls generateBasic again. The same layout with one fewer attempt shows that a restart goes
    // on from the generator's current state and does not reseed.
    TEST(GenerateBasic, a_failed_stairs_placement_builds_a_new_layout_with_the_draws_going_on)
    {
        KzLevelGen::TileSet tileSet = tileSetWith("");
        bool restarted = false;
        for (uint32_t seed = 1; seed <= 20 && !restarted; seed++)
        {
            RecordingRng rng(seed);
            int attempts = 0;
            Level::Dun layout = KzLevelGen::generateBasic(rng, tileSet, 24, 24, 1, &attempts);
            if (attempts < 2)
                continue;
            restarted = true;

            // A generator moved past the first layout's draws builds the rest alone.
            size_t skipped = firstLayoutLength(rng.calls);
            RecordingRng later(seed);
            for (size_t i = 0; i < skipped; i++)
            {
                const Draw& call = rng.calls[i];
                // Each draw is replayed with the method of its kind, so the fresh generator
                // advances exactly as the first one did.
                if (call.squared)
                    later.squaredRand(call.min, call.max);
                else
                    later.randomInRange(call.min, call.max);
            }
            int laterAttempts = 0;
            EXPECT_EQ(KzLevelGen::generateBasic(later, tileSet, 24, 24, 1, &laterAttempts), layout);
            EXPECT_EQ(laterAttempts, attempts - 1);
            // later logged the replayed draws too, so its full log must equal the first run's.
            EXPECT_EQ(later.calls, rng.calls);
        }
        // At 24 x 24 most levels need more than one layout.
        EXPECT_TRUE(restarted);
    }
}
