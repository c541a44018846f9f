/*
 * Checks the wall stage of the dungeon generator on small grids drawn as text, where '#' is a
 * wall, '+' an inside wall, 'D' a door, '<' and '>' stairs, '.' floor and a space blank rock.
 * basicFromText builds a grid from rows and textFromBasic turns it back, so each case compares
 * whole pictures before and after a call. The cell predicates come first, then addWalls, the
 * cleanup passes, loose wall removal, door scanning and stair placement, each on a grid shaped to
 * hit one rule.
 */
#include <apps/ombrevel/kzlevelgen/walls.h>

#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <ostream>

namespace
{
    using KzLevelGen::Basic;
    using KzLevelGen::Room;
    using LevelGenTest::basicFromText;
    using LevelGenTest::textFromBasic;
    using Rows = std::vector<std::string>;

    using LevelGenTest::tileSetWith;

    TEST(CellTests, read_the_cells_each_test_counts)
    {
        // One row holds each cell kind once, so column x picks the kind; columns 7 and -1 lie
        // outside the grid.
        Level::Dun basic = basicFromText({"#+D<>. "});
        struct Case
        {
            int x;
            bool wallOutside, wallInside, passable, looseOutside, looseInside;
        };
        // Each row gives, for one column, isWall with the outside and the inside flag, isPassable,
        // and cleanLooseWallsHelper with both flags. A door counts as a wall only with the inside
        // flag yet is passable, and the up stairs count as an outside wall but are never loose.
        const Case cases[] = {
            {0, true, false, false, true, false},   // wall
            {1, false, true, false, false, true},   // insideWall
            {2, false, true, true, true, true},     // door
            {3, true, false, false, false, false},  // upStairs
            {4, false, false, false, false, false}, // downStairs
            {5, false, false, true, false, false},  // floor
            {6, false, false, false, false, false}, // blank
            {7, false, false, false, false, false}, // outside the grid
            {-1, false, false, false, false, false},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(KzLevelGen::isWall(c.x, 0, basic, false), c.wallOutside) << c.x;
            EXPECT_EQ(KzLevelGen::isWall(c.x, 0, basic, true), c.wallInside) << c.x;
            EXPECT_EQ(KzLevelGen::isPassable(c.x, 0, basic), c.passable) << c.x;
            EXPECT_EQ(KzLevelGen::cleanLooseWallsHelper(c.x, 0, basic, false), c.looseOutside) << c.x;
            EXPECT_EQ(KzLevelGen::cleanLooseWallsHelper(c.x, 0, basic, true), c.looseInside) << c.x;
        }
        // Outside the grid getXY reads 0 in both directions, past the row end and below the single
        // row.
        EXPECT_EQ(KzLevelGen::getXY(0, 0, basic), int(Basic::wall));
        EXPECT_EQ(KzLevelGen::getXY(7, 0, basic), 0);
        EXPECT_EQ(KzLevelGen::getXY(0, 1, basic), 0);
    }

    TEST(CellTests, borders_looks_at_the_centre_and_reads_outside_as_zero)
    {
        // (1,1) is the only blank cell in a 4 by 4 floor grid.
        Level::Dun basic = basicFromText({"....", ". ..", "....", "...."});
        // The centre cell itself counts, so (1,1) borders blank; (2,2) touches it diagonally;
        // (3,3) is two steps away and does not.
        EXPECT_TRUE(KzLevelGen::borders(1, 1, Basic::blank, basic));
        EXPECT_TRUE(KzLevelGen::borders(2, 2, Basic::blank, basic));
        EXPECT_FALSE(KzLevelGen::borders(3, 3, Basic::blank, basic));
        // With value 0, the corner (3,3) has neighbours outside the grid that read as 0, while
        // every neighbour of (2,2) lies inside.
        EXPECT_TRUE(KzLevelGen::borders(3, 3, Basic(0), basic));
        EXPECT_FALSE(KzLevelGen::borders(2, 2, Basic(0), basic));
    }

    TEST(AddWalls, rock_touching_floor_even_diagonally_becomes_wall)
    {
        Level::Dun between = basicFromText({"     ", " . . ", "     "});
        // Every blank cell among the eight neighbours of a floor cell becomes wall, and the call
        // returns true because something changed; the second call finds nothing left to change and
        // returns false.
        EXPECT_TRUE(KzLevelGen::addWalls(between));
        EXPECT_EQ(textFromBasic(between), (Rows{"#####", "#.#.#", "#####"}));
        EXPECT_FALSE(KzLevelGen::addWalls(between));

        Level::Dun diagonal = basicFromText({".  ", "   ", "  ."});
        KzLevelGen::addWalls(diagonal);
        // The corners (2,0) and (0,2) touch no floor, not even diagonally, so they stay blank.
        EXPECT_EQ(textFromBasic(diagonal), (Rows{".# ", "###", " #."}));
    }

    TEST(Cleanup, a_thick_wall_away_from_rock_opens_both_rooms_on_its_line)
    {
        Level::Dun basic = basicFromText({
            "            ",
            " ########## ",
            " #........# ",
            " #........# ",
            " ########## ",
            " #...##...# ",
            " #........# ",
            " ########## ",
            "            ",
        });
        // A room far from the drawn walls shows that rooms not on the opened line stay in the
        // list.
        const Room untouched{30, 30, 6, 6};
        // The first and third rooms share row 4, the wall between the two halls.
        std::vector<Room> rooms = {{1, 1, 10, 4}, untouched, {1, 4, 10, 4}};
        // With the full-pass flag false, both rooms that share the opened row are dropped from the
        // list and the call reports a change; the walls at x 5 and 6 of row 5 are not on that line
        // and remain.
        EXPECT_TRUE(KzLevelGen::cleanupHelper(basic, rooms, false));
        // The walls next to rock stay; the shared line opens.
        EXPECT_EQ(textFromBasic(basic), (Rows{
                                            "            ",
                                            " ########## ",
                                            " #........# ",
                                            " #........# ",
                                            " #........# ",
                                            " #...##...# ",
                                            " #........# ",
                                            " ########## ",
                                            "            ",
                                        }));
        EXPECT_EQ(rooms, std::vector<Room>{untouched});
    }

    TEST(Cleanup, without_a_thick_wall_no_full_pass_runs)
    {
        // (3, 1) has three walled neighbours next to rock, which only a full pass removes.
        const Rows picture = {"       ", " ##### ", "   #   ", "       "};
        Level::Dun basic = basicFromText(picture);
        std::vector<Room> rooms = {{1, 1, 5, 3}};
        // cleanup decides by itself whether to run the full pass; this picture has no thick wall,
        // so the grid and the room list come back unchanged.
        KzLevelGen::cleanup(basic, rooms);
        EXPECT_EQ(textFromBasic(basic), picture);
        EXPECT_EQ(rooms.size(), 1u);
    }

    TEST(Cleanup, a_full_pass_opens_the_rooms_on_a_removed_line_completely)
    {
        Level::Dun basic = basicFromText({
            "   #   ",
            " ##### ",
            " #...# ",
            " #...# ",
            " #...# ",
            " ##### ",
            "       ",
        });
        std::vector<Room> rooms = {{1, 1, 5, 5}};
        // With the full-pass flag true, the whole 5 by 5 rectangle of the room, its walls
        // included, becomes floor and the room leaves the list; the lone wall at (3,0) is outside
        // the rectangle and stays.
        EXPECT_TRUE(KzLevelGen::cleanupHelper(basic, rooms, true));
        EXPECT_TRUE(rooms.empty());
        const Rows opened = {"   #   ", " ..... ", " ..... ", " ..... ", " ..... ", " ..... ", "       "};
        EXPECT_EQ(textFromBasic(basic), opened);

        // Opening drops the walls, so addWalls encloses the new floor again; the rock above and
        // below the rectangle becomes wall and swallows the stub at (3,0).
        KzLevelGen::addWalls(basic);
        EXPECT_EQ(textFromBasic(basic),
                  (Rows{"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}));
    }

    TEST(CleanLooseWalls, removes_wall_cells_that_touch_no_other)
    {
        Level::Dun outer = basicFromText({"#.D.##.<#"});
        // In outside mode a '#' stays only if another wall cell is among its neighbours: the pair
        // at x 4 and 5 hold each other up, while the single walls at 0 and 8 and the door at 2
        // become floor.
        KzLevelGen::cleanLooseWalls(outer, false);
        // The stairs are never touched, and do not hold a wall up either.
        EXPECT_EQ(textFromBasic(outer), (Rows{"....##.<."}));

        Level::Dun inner = basicFromText({"#D#.+D+.+.>"});
        // In inside mode the outer walls at 0 and 2 are left alone, the '+', 'D', '+' run from 4
        // to 6 holds together, and the single '+' at 8 becomes floor.
        KzLevelGen::cleanLooseWalls(inner, true);
        // A door between outer walls is loose among inside walls.
        EXPECT_EQ(textFromBasic(inner), (Rows{"#.#.+D+...>"}));
    }

    // One door scan case: a three-row picture, the level type passed to the scan and the wall row
    // expected afterwards.
    struct DoorScan
    {
        const char* name;
        Rows picture; // row 0 outside, row 1 the wall line
        int levelType;
        std::string wallAfter;
    };

    // Lets gtest print a case by its name instead of its bytes.
    void PrintTo(const DoorScan& scan, std::ostream* out)
    {
        *out << scan.name;
    }

    class Doors : public ::testing::TestWithParam<DoorScan>
    {
    };

    TEST_P(Doors, scan_of_one_wall)
    {
        const DoorScan& scan = GetParam();
        Level::Dun basic = basicFromText(scan.picture);
        KzLevelGen::doorAddHelper(basic, 1, -1, 1, 9, true, scan.levelType);
        // Only the wall row is compared; the outside and floor rows serve as the scan's input.
        EXPECT_EQ(textFromBasic(basic)[1], scan.wallAfter);
    }

    // A run of wall cells with floor outside gets one door at index count / 2 of the run, so five
    // candidates at x 2..6 give x 4, four at x 2..5 give x 4 and the pair at x 2..3 gives x 3. A
    // run beside an opening gets none, an opening later in the row cancels the earlier run's door
    // too, level type 4 writes floor instead of 'D', and a '+' beside the only candidate keeps it
    // from becoming a door.
    INSTANTIATE_TEST_SUITE_P(
        DoorScans, Doors,
        ::testing::Values(
            DoorScan{"five_candidates_get_the_third", {"  .....   ", "##########", "#........#"}, 1, "####D#####"},
            DoorScan{"four_candidates_get_the_third", {"  ....    ", "##########", "#........#"}, 1, "####D#####"},
            DoorScan{"two_runs_get_a_door_each", {"  ..  ..  ", "##########", "#........#"}, 1, "###D###D##"},
            DoorScan{"a_run_next_to_an_opening_gets_none", {"  ...     ", "#####.####", "#........#"}, 1, "#####.####"},
            DoorScan{"an_open_run_drops_the_earlier_runs_candidate",
                     {"  ..  ... ", "######.###", "#........#"},
                     1,
                     "######.###"},
            DoorScan{"level_type_4_opens_with_floor", {"  .....   ", "##########", "#........#"}, 4, "####.#####"},
            DoorScan{"a_run_without_walls_on_both_sides_gets_none",
                     {"  .       ", "#+########", "#........#"},
                     1,
                     "#+########"}),
        [](const ::testing::TestParamInfo<DoorScan>& info) { return std::string(info.param.name); });

    TEST(AddDoors, scans_all_four_walls_outward)
    {
        Level::Dun basic = basicFromText({
            "         ",
            "    .    ",
            "  #####  ",
            "  #...#  ",
            " .#...#. ",
            "  #...#  ",
            "  #####  ",
            "    .    ",
            "         ",
        });
        // The room rectangle spans x 2..6 and y 2..6; each of its four walls has one floor cell
        // outside at its middle, so each gets a 'D' there.
        KzLevelGen::addDoors(basic, {{2, 2, 5, 5}}, 1);
        EXPECT_EQ(textFromBasic(basic), (Rows{
                                            "         ",
                                            "    .    ",
                                            "  ##D##  ",
                                            "  #...#  ",
                                            " .D...D. ",
                                            "  #...#  ",
                                            "  ##D##  ",
                                            "    .    ",
                                            "         ",
                                        }));
    }

    /// A grid of floor with the given cells set.
    Level::Dun floorGrid(int size, std::initializer_list<std::pair<Vec2<int>, Basic>> cells = {})
    {
        // Every cell starts as floor and the listed cells overwrite it, so a test can plant one
        // wall or stair exactly where a rule must see it.
        Level::Dun basic(size, size);
        for (int x = 0; x < size; x++)
            for (int y = 0; y < size; y++)
                basic.get(x, y) = int32_t(Basic::floor);
        for (const auto& [at, value] : cells)
            basic.get(at.x, at.y) = int32_t(value);
        return basic;
    }

    TEST(Stairs, room_centres_take_the_first_large_room_up_and_the_last_down)
    {
        // An empty tile set leaves both stair kinds on room centres.
        KzLevelGen::TileSet centres = tileSetWith("");
        const Room narrow{0, 0, 5, 9};
        const Room walledCentre{1, 1, 6, 6};
        const Room first{8, 8, 6, 6};
        const Room second{1, 12, 7, 6};
        Level::Dun basic = floorGrid(20, {{{4, 4}, Basic::wall}});
        // Centres are x + w / 2 and y + h / 2: narrow gives (2, 4), walledCentre (4, 4) on the
        // planted wall, first (11, 11) and second (4, 15). narrow is passed over at width 5 though
        // its centre is floor and walledCentre fails on its wall, so first takes the up stairs and
        // second, the last usable room, the down stairs.
        std::vector<Room> rooms = {narrow, walledCentre, first, second, walledCentre};

        EXPECT_TRUE(KzLevelGen::placeUpStairs(basic, centres, rooms));
        EXPECT_EQ(basic.get(11, 11), int32_t(Basic::upStairs));
        EXPECT_TRUE(KzLevelGen::placeDownStairs(basic, centres, rooms));
        EXPECT_EQ(basic.get(4, 15), int32_t(Basic::downStairs));
    }

    TEST(Stairs, the_first_room_never_takes_the_down_stairs_in_the_centre)
    {
        KzLevelGen::TileSet centres = tileSetWith("");
        Level::Dun basic = floorGrid(20);
        // The first room is skipped for down stairs and the 4 by 4 second room is passed over too,
        // so nothing is placed.
        std::vector<Room> rooms = {{1, 1, 8, 8}, {12, 12, 4, 4}};
        EXPECT_FALSE(KzLevelGen::placeDownStairs(basic, centres, rooms));
        // The up stairs cell is not floor, so the same room cannot take both.
        std::vector<Room> twice = {{1, 1, 8, 8}, {1, 1, 8, 8}};
        // The up stairs go to (5, 5), the centre of the 8 by 8 room, so the repeated room finds
        // its centre no longer floor.
        EXPECT_TRUE(KzLevelGen::placeUpStairs(basic, centres, twice));
        EXPECT_FALSE(KzLevelGen::placeDownStairs(basic, centres, twice));
        // An empty room list places nothing and returns false for either kind.
        EXPECT_FALSE(KzLevelGen::placeUpStairs(basic, centres, {}));
        EXPECT_FALSE(KzLevelGen::placeDownStairs(basic, centres, {}));
    }

    TEST(Stairs, on_wall_the_up_stairs_need_two_rows_of_rock_above_the_top_wall)
    {
        KzLevelGen::TileSet onWall = tileSetWith("[Basic]\nupStairsOnWall = yes\n");
        const Rows picture = {"       ", "       ", " ##### ", " #...# ", " #...# ", " ##### "};
        Level::Dun basic = basicFromText(picture);
        std::vector<Room> rooms = {{1, 2, 5, 4}};
        // The room covers rows 2..5 and columns 1..5; rows 0 and 1 above its top wall are rock, so
        // the stairs land on the middle of that wall at (3, 2).
        EXPECT_TRUE(KzLevelGen::placeUpStairs(basic, onWall, rooms));
        EXPECT_EQ(textFromBasic(basic)[2], " ##<## ");

        // One row of rock is not enough, and no room centre stands in.
        Level::Dun shallow = basicFromText({"          ", " ######## ", " #......# ", " #......# ", " #......# ",
                                            " #......# ", " #......# ", " ######## "});
        // Only row 0 lies above the top wall, so placement fails, even though the 8 by 7 room has
        // a floor centre at (5, 4) that the centre rule would take.
        EXPECT_FALSE(KzLevelGen::placeUpStairs(shallow, onWall, {{1, 1, 8, 7}}));
    }

    TEST(Stairs, on_wall_the_down_stairs_need_two_columns_of_rock_and_fall_back_to_centres)
    {
        // The flag is given as 1 here and as yes above; both turn the wall rule on.
        KzLevelGen::TileSet onWall = tileSetWith("[Basic]\ndownStairsOnWall = 1\n");
        Level::Dun basic =
            basicFromText({"         ", "  #####  ", "  #...#  ", "  #...#  ", "  #...#  ", "  #####  ", "         "});
        // The room covers columns 2..6 and rows 1..5; columns 0 and 1 left of it are rock, so the
        // stairs land on the left wall at its middle row, (2, 3).
        EXPECT_TRUE(KzLevelGen::placeDownStairs(basic, onWall, {{2, 1, 5, 5}}));
        EXPECT_EQ(basic.get(2, 3), int32_t(Basic::downStairs));

        Level::Dun noRock = floorGrid(20);
        // An all-floor grid has no rock, so the wall rule finds nothing and the centre rule runs:
        // the first room never takes the down stairs, and the second gives (2 + 3, 2 + 3) = (5,
        // 5).
        EXPECT_TRUE(KzLevelGen::placeDownStairs(noRock, onWall, {{0, 0, 3, 3}, {2, 2, 6, 6}}));
        EXPECT_EQ(noRock.get(5, 5), int32_t(Basic::downStairs));
    }

    TEST(Stairs, a_pattern_reaching_outside_the_grid_does_not_fit)
    {
        Level::Dun basic = floorGrid(3);
        // Pattern offsets are relative to the tried cell: here the cell itself and the one above
        // it.
        KzLevelGen::StairsPattern pattern = {{{0, 0}, Basic::floor}, {{0, -1}, Basic::floor}};
        EXPECT_TRUE(KzLevelGen::placementConstraintsSatisfied(pattern, basic, 1, 1));
        // At (1, 0) the offset (0, -1) reaches row -1, outside the grid, so the pattern fails
        // although every cell inside is floor.
        EXPECT_FALSE(KzLevelGen::placementConstraintsSatisfied(pattern, basic, 1, 0));
    }
}
