/*
 * Tests the isometric stage of KzLevelGen. A basic layout, written as text rows through
 * basicFromText, is turned into tile kinds by two fillIsometric passes. connectWalls then turns
 * outer wall pieces that touch inside pieces into join kinds. convertToTiles maps each kind to a
 * tile of a TileSet loaded from an ini file and stamps the 3 x 3 stairs blocks. generateLevelMap
 * wraps all of this into a Level::Level with file names and stairs positions. Tile sets are
 * written into a Fixtures::TempDir, and a RecordingRng logs every draw so the tests can count,
 * script and compare them.
 */
#include <apps/ombrevel/kzlevelgen/isometric.h>

#include <apps/ombrevel/kzlevelgen/basic.h>
#include <apps/ombrevel/kzlevelgen/levelgen.h>
#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/tilesets.h>

#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace
{
    using KzLevelGen::Basic;
    using KzLevelGen::TileSet;
    using KzLevelGen::TileSetEnum;
    using LevelGenTest::basicFromText;
    using LevelGenTest::Draw;
    using LevelGenTest::RecordingRng;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    // Grid cells are int32_t, so expected enum kinds are converted before they are compared with
    // get().
    constexpr int32_t kind(TileSetEnum value)
    {
        return int32_t(value);
    }

    /// The kinds after both conversion passes (joins not yet made).
    Level::Dun kindsOf(const std::vector<std::string>& rows)
    {
        Level::Dun basic = basicFromText(rows);
        Level::Dun tiles(basic.width(), basic.height());
        // The two passes must run in this order on the same grid; connectWalls is never called
        // here, so no join kind can appear in the result.
        KzLevelGen::fillIsometric(basic, tiles, false, 0, false);
        KzLevelGen::fillIsometric(basic, tiles, true, 6, true);
        return tiles;
    }

    // Writes the ini text as tileset.ini inside dir and loads the tile set from the returned path.
    TileSet tileSetWith(const Fixtures::TempDir& dir, const std::string& text)
    {
        return TileSet(dir.write("tileset.ini", text));
    }

    TEST(LevelType, four_levels_share_each_type)
    {
        // Each pair is a level and its type, taken from both ends of each group of four. They fit
        // (level - 1) / 4 + 1; for example, 8 gives 7 / 4 + 1 = 2.
        const std::pair<int, int> cases[] = {{1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {12, 3}, {13, 4}, {16, 4}};
        for (const auto& [level, type] : cases)
            EXPECT_EQ(KzLevelGen::levelTypeOf(level), type) << level;
    }

    TEST(LevelTypeDeathTest, a_level_outside_the_dungeon_is_a_programming_error)
    {
        // Levels 0 and 17 lie just outside 1 to 16. EXPECT_DEATH runs each call in a child process
        // and matches the assertion text it prints.
        EXPECT_DEATH(KzLevelGen::levelTypeOf(0), "ASSERTION FAILED");
        EXPECT_DEATH(KzLevelGen::levelTypeOf(17), "ASSERTION FAILED");
    }

    TEST(FillIsometric, a_room_in_rock_gets_outer_pieces_by_its_neighbours)
    {
        Level::Dun tiles = kindsOf({
            "       ",
            " ##### ",
            " #...# ",
            " #...# ",
            " ##### ",
            "       ",
        });
        // Rock around the room stays blank and the three inside cells become floor; the three top
        // wall cells are expected to hold kind 0.
        const int B = kind(TileSetEnum::blank);
        const int F = kind(TileSetEnum::floor);
        const std::vector<std::vector<int>> expected = {
            {B, B, B, B, B, B, B},
            {B, kind(TileSetEnum::topCorner), 0, 0, 0, kind(TileSetEnum::outsideRightCorner), B},
            {B, kind(TileSetEnum::yWall), F, F, F, kind(TileSetEnum::outsideYWall), B},
            {B, kind(TileSetEnum::yWall), F, F, F, kind(TileSetEnum::outsideYWall), B},
            {B, kind(TileSetEnum::outsideLeftCorner), kind(TileSetEnum::outsideXWall), kind(TileSetEnum::outsideXWall),
             kind(TileSetEnum::outsideXWall), kind(TileSetEnum::outsideBottomCorner), B},
            {B, B, B, B, B, B, B},
        };
        // Checks all 42 cells and reports the x,y of any mismatch.
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 7; x++)
                EXPECT_EQ(tiles.get(x, y), expected[size_t(y)][size_t(x)]) << x << "," << y;
    }

    TEST(FillIsometric, doors_and_inside_walls_take_their_kind_from_their_neighbours)
    {
        struct Case
        {
            const char* name;
            std::vector<std::string> rows;
            // The single (x, y) cell whose kind the case checks; the other cells only give it
            // neighbours.
            Vec2<int> cell;
            TileSetEnum expected;
        };
        // Two outer-wall cases share one grid and check its two ends. The stairs cases cast the
        // marker values to TileSetEnum, so the comparison goes through kind() like the others.
        const Case cases[] = {
            {"door between inside walls left and right", {".....", ".+D+.", "....."}, {2, 1}, TileSetEnum::xDoor},
            {"door between inside walls above and below", {".+.", ".D.", ".+."}, {1, 1}, TileSetEnum::yDoor},
            {"door with inside walls right and below",
             {"....", ".D+.", ".+..", "...."},
             {1, 1},
             TileSetEnum::insideTopCorner},
            {"lone inside wall", {"   ", " + ", "   "}, {1, 1}, TileSetEnum::insideYWall},
            {"inside wall with floor below", {"   ", " + ", " . "}, {1, 1}, TileSetEnum::insideYWallEnd},
            {"inside wall with floor above", {" . ", " + ", "   "}, {1, 1}, TileSetEnum::insideYWallEndBack},
            {"outer wall ending at floor on its right",
             {".....", ".##..", "....."},
             {2, 1},
             TileSetEnum::insideXWallEnd},
            {"outer wall ending at floor on its left",
             {".....", ".##..", "....."},
             {1, 1},
             TileSetEnum::insideXWallEndBack},
            {"stairs keep their markers", {"<>"}, {0, 0}, TileSetEnum(KzLevelGen::upStairsMarker)},
            {"stairs keep their markers", {"<>"}, {1, 0}, TileSetEnum(KzLevelGen::downStairsMarker)},
        };
        // Each case builds its own grid, so no case sees another's cells.
        for (const Case& c : cases)
            EXPECT_EQ(kindsOf(c.rows).get(c.cell.x, c.cell.y), kind(c.expected)) << c.name;
    }

    TEST(ConnectWalls, the_helpers_name_the_inside_pieces_of_each_axis)
    {
        // A 30-wide row holds the value v at column v, so connectHelperX(v, 0, tiles) reads the
        // cell whose kind is v.
        Level::Dun tiles(30, 1);
        for (int value = 0; value < 30; value++)
            tiles.get(value, 0) = value;
        // Kinds 8 to 11 belong to both axes; every value outside both sets must give false for
        // both helpers.
        const std::set<int> alongX = {6, 8, 9, 10, 11, 14, 15, 24};
        const std::set<int> alongY = {7, 8, 9, 10, 11, 12, 13, 25};
        for (int value = 0; value < 30; value++)
        {
            EXPECT_EQ(KzLevelGen::connectHelperX(value, 0, tiles), alongX.count(value) == 1) << value;
            EXPECT_EQ(KzLevelGen::connectHelperY(value, 0, tiles), alongY.count(value) == 1) << value;
        }
        // Positions outside the grid, (-1, 0) and (0, 1), give false instead of reading a cell.
        EXPECT_FALSE(KzLevelGen::connectHelperX(-1, 0, tiles));
        EXPECT_FALSE(KzLevelGen::connectHelperY(0, 1, tiles));
    }

    // Each case puts one piece in the middle of a 3 x 3 floor grid. A flag that is not set still
    // leaves an inside piece there, but one of the other axis, so only the axis decides the join.
    // For example, xWall with only a Y piece below becomes joinX, while xWall with X pieces left
    // and right and a Y piece above stays xWall.
    TEST(ConnectWalls, outer_pieces_touching_inside_pieces_become_joins)
    {
        using E = TileSetEnum;
        struct Case
        {
            E centre;
            bool left, right, up, down; // an X piece left or right, a Y piece above or below
            E expected;
        };
        const Case cases[] = {
            {E::xWall, false, false, false, true, E::joinX},
            {E::xWall, true, true, true, false, E::xWall},
            {E::yWall, false, true, false, false, E::joinY},
            {E::yWall, true, false, true, true, E::yWall},
            {E::leftCorner, true, false, false, true, E::joinLeftCorner},
            {E::leftCorner, true, false, false, false, E::joinOutYLeftCorner},
            {E::leftCorner, false, false, false, true, E::joinXLeftCorner},
            {E::leftCorner, false, true, true, false, E::leftCorner},
            {E::rightCorner, false, true, true, false, E::joinRightCorner},
            {E::rightCorner, false, true, false, false, E::joinYRightCorner},
            {E::rightCorner, false, false, true, false, E::joinOutXRightCorner},
            {E::bottomCorner, false, true, false, true, E::joinBottomCorner},
            {E::bottomCorner, false, true, false, false, E::joinYBottomCorner},
            {E::bottomCorner, false, false, false, true, E::joinXBottomCorner},
            {E::outsideXWall, false, false, true, false, E::joinOutX},
            {E::outsideYWall, true, false, false, false, E::joinOutY},
            {E::outsideTopCorner, true, false, true, false, E::joinTopCorner},
            {E::outsideTopCorner, true, false, false, false, E::joinOutYTopCorner},
            {E::outsideTopCorner, false, false, true, false, E::joinOutXTopCorner},
            {E::topCorner, true, true, true, true, E::topCorner},
            {E::xDoor, true, true, true, true, E::xDoor},
        };
        for (const Case& c : cases)
        {
            Level::Dun tiles(3, 3);
            for (int x = 0; x < 3; x++)
                for (int y = 0; y < 3; y++)
                    tiles.get(x, y) = kind(E::floor);
            tiles.get(1, 1) = kind(c.centre);
            // insideXWall is an X piece only, insideYWall a Y piece only.
            tiles.get(0, 1) = kind(c.left ? E::insideXWall : E::insideYWall);
            tiles.get(2, 1) = kind(c.right ? E::insideXWall : E::insideYWall);
            // Above and below the flags pick the opposite pieces: a Y piece when set, an X piece
            // otherwise.
            tiles.get(1, 0) = kind(c.up ? E::insideYWall : E::insideXWall);
            tiles.get(1, 2) = kind(c.down ? E::insideYWall : E::insideXWall);
            // connectWalls rewrites the grid in place; only the centre is checked.
            KzLevelGen::connectWalls(tiles);
            EXPECT_EQ(tiles.get(1, 1), kind(c.expected)) << int(c.centre) << c.left << c.right << c.up << c.down;
        }
    }

    TEST(ConnectWalls, a_piece_on_the_edge_has_no_neighbour_outside)
    {
        // In a 1 x 1 grid all four neighbours lie outside, so the corner must stay unchanged.
        Level::Dun tiles(1, 1);
        tiles.get(0, 0) = kind(TileSetEnum::leftCorner);
        KzLevelGen::connectWalls(tiles);
        EXPECT_EQ(tiles.get(0, 0), kind(TileSetEnum::leftCorner));
    }

    /// Stairs tiles 201 to 209 (up) and 301 to 309 (down), floor tile 5.
    std::string stairsTileSet(const std::string& more)
    {
        std::string text = "[Basic]\nfloor = 5\n";
        // For example, i = 5 adds "upStairs5 = 205" and "downStairs5 = 305"; more is appended
        // last, so it can add keys and sections.
        for (int i = 1; i <= 9; i++)
        {
            text += "upStairs" + std::to_string(i) + " = " + std::to_string(200 + i) + "\n";
            text += "downStairs" + std::to_string(i) + " = " + std::to_string(300 + i) + "\n";
        }
        return text + more;
    }

    // The stairs sit at (2, 3) and (4, 3), so their 3 x 3 blocks cover columns 1 to 3 and 3 to 5
    // and share column 3. The test reads the 5 x 3 area whose top-left corner is (1, 2).
    TEST(ConvertToTiles, stairs_cells_take_tile_22_and_its_draws_before_the_blocks_cover_them)
    {
        Fixtures::TempDir dir;
        // Tile 22 is the xDoor kind's here, with an alternative that wins every draw.
        TileSet tileSet = tileSetWith(dir, stairsTileSet("xDoor = 22\n[XDoor]\nnormal = 0\n77 = 1\n"));
        Level::Dun basic = basicFromText({
            "       ",
            " ##### ",
            " #...# ",
            " #<.># ",
            " #...# ",
            " ##### ",
            "       ",
        });
        // Seed 1 with sixty scripted results of 1, more than the 51 draws the conversion makes.
        RecordingRng rng(1, std::deque<int32_t>(60, 1));
        Vec2<int> up;
        Vec2<int> down;
        Level::Dun tiles = KzLevelGen::convertToTiles(rng, tileSet, basic, up, down);

        EXPECT_EQ(up, Vec2<int>(2, 3));
        EXPECT_EQ(down, Vec2<int>(4, 3));
        // One draw per cell, one more for each of the two stairs cells.
        EXPECT_EQ(rng.calls.size(), 49u + 2u);
        // The two draws over 0 to 1 are the stairs cells' draws among the XDoor alternatives.
        EXPECT_EQ(std::count(rng.calls.begin(), rng.calls.end(), Draw{false, 0, 1, 1}), 2);

        // The down block is stamped last and wins column 3.
        const std::vector<std::vector<int>> blocks = {
            {201, 202, 301, 302, 303},
            {204, 205, 304, 305, 306},
            {207, 208, 307, 308, 309},
        };
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                EXPECT_EQ(tiles.get(1 + x, 2 + y), blocks[size_t(y)][size_t(x)]) << x << "," << y;
        EXPECT_EQ(tiles.get(0, 0), 0); // blank has no tile in this set
    }

    TEST(ConvertToTiles, kinds_become_their_tiles_and_only_cells_with_an_entry_draw)
    {
        Fixtures::TempDir dir;
        Fixtures::TileSetFile file;
        // The fixture's default file gives every kind its own tile and entry.
        TileSet tileSet = tileSetWith(dir, file.text());
        Level::Dun basic = basicFromText({
            "       ",
            " ##### ",
            " #...# ",
            " #<.># ",
            " #...# ",
            " ##### ",
            "       ",
        });
        RecordingRng rng;
        Vec2<int> up;
        Vec2<int> down;
        Level::Dun tiles = KzLevelGen::convertToTiles(rng, tileSet, basic, up, down);
        // Every kind of the fixture has its own tile and section-less entry:
        // one draw per cell, the stairs cells (tile 22, no entry) none.
        EXPECT_EQ(rng.calls.size(), 49u - 2u);
        // file.tileOf gives the tile the fixture assigns to a kind, so the corners are checked
        // without hard-coded numbers.
        EXPECT_EQ(tiles.get(0, 0), file.tileOf(kind(TileSetEnum::blank)));
        EXPECT_EQ(tiles.get(1, 1), file.tileOf(kind(TileSetEnum::topCorner)));
        EXPECT_EQ(tiles.get(5, 5), file.tileOf(kind(TileSetEnum::outsideBottomCorner)));
    }

    Level::Dun sortedTiles(Random::Rng& rng, const TileSet& tileSet, Vec2<int>& up, Vec2<int>& down, int type)
    {
        // Layout and conversion share one rng, so the draws of both stages go into the same log.
        Level::Dun basic = KzLevelGen::generateBasic(rng, tileSet, 100, 100, type);
        return KzLevelGen::convertToTiles(rng, tileSet, basic, up, down);
    }

    // Each level gets a tile set for its type. firstTile = 100 * type keeps the tiles of the types
    // apart. Up stairs go on a wall for types 2 and 4, down stairs for types 3 and 4. The whole
    // map is counted, so a stairs tile found anywhere else would also fail.
    TEST(ConvertToTiles, every_level_has_both_stairs_blocks_with_the_down_block_on_top)
    {
        Fixtures::TempDir dir;
        for (int dLvl = 1; dLvl <= 16; dLvl++)
        {
            const int type = KzLevelGen::levelTypeOf(dLvl);
            Fixtures::TileSetFile file;
            file.firstTile = 100 * type;
            file.floorAlternatives = true;
            file.upStairsOnWall = type == 2 || type == 4;
            file.downStairsOnWall = type >= 3;
            // The file is named l1.ini to l4.ini after the type, and each of the four levels of a
            // type writes it again.
            TileSet tileSet(dir.write(std::string("l") + char('0' + type) + ".ini", file.text()));
            for (uint32_t seed = 1; seed <= 20; seed++)
            {
                SCOPED_TRACE(testing::Message() << "level " << dLvl << " seed " << seed);
                // The seed mixes run and level, for example seed 3 on level 7 gives 307, so no two
                // runs share a seed.
                RecordingRng rng(seed * 100 + uint32_t(dLvl));
                Vec2<int> up;
                Vec2<int> down;
                Level::Dun tiles = sortedTiles(rng, tileSet, up, down, type);

                std::map<int32_t, int> counts;
                for (int x = 0; x < 100; x++)
                    for (int y = 0; y < 100; y++)
                        counts[tiles.get(x, y)]++;
                for (int i = 0; i < 9; i++)
                {
                    // i runs row by row over the block: 0 gives (-1, -1), 4 the centre (0, 0) and
                    // 8 gives (1, 1), in the same order as downStairs1 to downStairs9.
                    Vec2<int> offset(i % 3 - 1, i / 3 - 1);
                    Vec2<int> atDown = down + offset;
                    EXPECT_EQ(tiles.get(atDown.x, atDown.y), file.tileOf(kind(TileSetEnum::downStairs1) + i));
                    EXPECT_EQ(counts[file.tileOf(kind(TileSetEnum::downStairs1) + i)], 1);

                    Vec2<int> atUp = up + offset;
                    // An up cell within one step of the down centre on both axes lies under the
                    // down block, which overwrote it, so its tile must then appear nowhere.
                    bool covered = std::abs(atUp.x - down.x) <= 1 && std::abs(atUp.y - down.y) <= 1;
                    if (!covered)
                    {
                        EXPECT_EQ(tiles.get(atUp.x, atUp.y), file.tileOf(kind(TileSetEnum::upStairs1) + i));
                    }
                    EXPECT_EQ(counts[file.tileOf(kind(TileSetEnum::upStairs1) + i)], covered ? 0 : 1);
                }
            }
        }
    }

    TEST(ConvertToTiles, the_same_seed_gives_the_same_tiles_and_draws_and_another_seed_differs)
    {
        Fixtures::TempDir dir;
        Fixtures::TileSetFile file;
        file.floorAlternatives = true;
        TileSet tileSet = tileSetWith(dir, file.text());
        RecordingRng first(5);
        RecordingRng second(5);
        RecordingRng other(6);
        Vec2<int> up[3];
        Vec2<int> down[3];
        Level::Dun a = sortedTiles(first, tileSet, up[0], down[0], 1);
        Level::Dun b = sortedTiles(second, tileSet, up[1], down[1], 1);
        Level::Dun c = sortedTiles(other, tileSet, up[2], down[2], 1);
        // Same seed: equal tiles, an equal draw log and equal stairs; seed 6 must give a different
        // map.
        EXPECT_EQ(a, b);
        EXPECT_EQ(first.calls, second.calls);
        EXPECT_EQ(up[0], up[1]);
        EXPECT_NE(a, c);
    }

    std::string saved(const Level::Level& level)
    {
        // Serialises the level through a Serial::Saver into a text stream and returns the bytes as
        // a string.
        Serial::TextWriteStream stream;
        {
            // The inner scope ends the saver before the stream's buffer is read.
            Serial::Saver saver(stream);
            level.save(saver);
        }
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    // Levels 4 and 5 are types 1 and 2, which name a special cel file and a non-empty map; levels
    // 9 and 16 (types 3 and 4) have neither. Stderr output of generation is captured and dropped.
    TEST(GenerateLevelMap, each_level_type_names_its_files_and_special_cel)
    {
        Fixtures::TempDir dir;
        TileSet tileSet = tileSetWith(dir, Fixtures::TileSetFile().text());
        struct Case
        {
            int dLvl;
            std::string prefix;
            std::string specialCel;
            std::map<int32_t, int32_t> specialMap;
        };
        const Case cases[] = {
            {4,
             "levels/l1data/l1",
             "levels/l1data/l1s.cel",
             {{11, 0},
              {70, 0},
              {210, 0},
              {320, 0},
              {340, 0},
              {417, 0},
              {10, 1},
              {248, 1},
              {324, 1},
              {330, 1},
              {343, 1},
              {420, 1},
              {254, 3},
              {258, 4},
              {392, 6},
              {407, 6},
              {394, 7}}},
            {5,
             "levels/l2data/l2",
             "levels/l2data/l2s.cel",
             {{540, 4}, {177, 4}, {550, 4}, {12, 4}, {541, 5}, {552, 5}, {16, 5}}},
            {9, "levels/l3data/l3", "", {}},
            {16, "levels/l4data/l4", "", {}},
        };
        for (const Case& c : cases)
        {
            RecordingRng rng(uint32_t(c.dLvl));
            CaptureStderr();
            Level::Level level = KzLevelGen::generateLevelMap(rng, tileSet, 100, 100, c.dLvl, c.dLvl - 1, c.dLvl + 1);
            GetCapturedStderr();
            // The tile set path and the min path are the type's prefix with .cel and .min.
            EXPECT_EQ(level.getTileSetPath(), c.prefix + ".cel") << c.dLvl;
            EXPECT_EQ(level.getMinPath(), c.prefix + ".min") << c.dLvl;
            EXPECT_EQ(level.getSpecialCelPath(), c.specialCel) << c.dLvl;
            EXPECT_EQ(level.getSpecialCelMap(), c.specialMap) << c.dLvl;
            // The previous and next level numbers passed in come back unchanged.
            EXPECT_EQ(level.mPrevious, c.dLvl - 1);
            EXPECT_EQ(level.mNext, c.dLvl + 1);
            // The 100 x 100 layout becomes a 200 x 200 level.
            EXPECT_EQ(level.width(), 200);
            EXPECT_EQ(level.height(), 200);
            // The saved record names the TIL and SOL files too.
            std::string text = saved(level);
            EXPECT_NE(text.find(c.prefix + ".til"), std::string::npos);
            EXPECT_NE(text.find(c.prefix + ".sol"), std::string::npos);
        }
    }

    // Both maps use seed 9 on level 2, so their layouts match and the stairs positions differ by
    // exactly the offsets of the shifted tile set.
    TEST(GenerateLevelMap, stairs_positions_are_twice_the_cell_plus_the_offsets)
    {
        Fixtures::TempDir dir;
        Fixtures::TileSetFile plain;
        Fixtures::TileSetFile shifted;
        shifted.upStairsXOffset = 1;
        shifted.upStairsYOffset = -2;
        shifted.downStairsXOffset = 3;
        shifted.downStairsYOffset = 4;
        TileSet plainSet(dir.write("plain.ini", plain.text()));
        TileSet shiftedSet(dir.write("shifted.ini", shifted.text()));

        CaptureStderr();
        RecordingRng plainRng(9);
        Level::Level a = KzLevelGen::generateLevelMap(plainRng, plainSet, 100, 100, 2, 1, 3);
        RecordingRng shiftedRng(9);
        Level::Level b = KzLevelGen::generateLevelMap(shiftedRng, shiftedSet, 100, 100, 2, 1, 3);
        GetCapturedStderr();

        // Offsets of 0 put the stairs on the top-left pillar of their cell.
        EXPECT_EQ(a.upStairsPos().x % 2, 0);
        EXPECT_EQ(a.upStairsPos().y % 2, 0);
        EXPECT_EQ(a.downStairsPos().x % 2, 0);
        EXPECT_EQ(b.upStairsPos(), a.upStairsPos() + Vec2<int>(1, -2));
        EXPECT_EQ(b.downStairsPos(), a.downStairsPos() + Vec2<int>(3, 4));
        // The two stairs never land on the same position.
        EXPECT_NE(a.upStairsPos(), a.downStairsPos());
    }

    TEST(GenerateLevelMap, offsets_at_the_ends_of_the_integer_range_wrap_instead_of_overflowing)
    {
        Fixtures::TempDir dir;
        // The up x offset is the largest int32 value and the down y offset the smallest.
        TileSet tileSet = tileSetWith(dir, "[Basic]\nupStairsXOffset = 2147483647\ndownStairsYOffset = -2147483648\n");
        RecordingRng rng(3);
        CaptureStderr();
        Level::Level level = KzLevelGen::generateLevelMap(rng, tileSet, 100, 100, 1, 0, 2);
        GetCapturedStderr();
        // Twice the cell is at least 4: the first sum passes the limit and wraps round.
        EXPECT_LT(level.upStairsPos().x, 0);
        // The smallest value plus twice a cell stays close to the bottom of the range.
        EXPECT_LT(level.downStairsPos().y, -2147483000);
        // The wrapped position is not reported as stairs.
        EXPECT_FALSE(level.isStairs(level.upStairsPos().x, level.upStairsPos().y));
    }

    // Loading a path that does not exist creates the file (its stdout message is captured) and
    // leaves an empty tile set. Level 10 is type 3.
    TEST(GenerateLevelMap, a_missing_tile_set_file_is_created_empty_and_generation_still_ends)
    {
        Fixtures::TempDir dir;
        std::string path = dir.file("l3.ini");
        CaptureStdout();
        TileSet tileSet(path);
        GetCapturedStdout();
        EXPECT_TRUE(std::filesystem::exists(path));

        RecordingRng rng(4);
        CaptureStderr();
        Level::Level level = KzLevelGen::generateLevelMap(rng, tileSet, 100, 100, 10, 9, 11);
        GetCapturedStderr();
        // The 100 x 100 request still gives a 200-wide level.
        EXPECT_EQ(level.width(), 200);
        // Tile 0 everywhere: nothing is passable.
        EXPECT_FALSE(level.get(level.upStairsPos()).passable());
    }
}
