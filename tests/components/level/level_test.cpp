/*
 * Tests the level map built from a DUN tile grid and the TIL, MIN and SOL tables. It covers how a
 * pillar position resolves through a tile and a quarter to a MIN pillar with its passability, how
 * doors and stairs are found, and how a level saves to the text serial form and loads back. Each
 * fixture test writes the small table set into a scratch directory and makes that the working
 * directory, so relative table names in constructors and saves resolve there; TearDown restores
 * the previous directory. Any pillar a lookup cannot reach comes back as the empty pillar that
 * expectEmpty checks.
 */
#include <components/level/level.h>

#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <tests/fixtures/levelfiles.h>
#include <tests/fixtures/savetext.h>
#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    using Fixtures::DunBuilder;
    using Fixtures::MinBuilder;
    using Fixtures::SolBuilder;
    using Fixtures::TilBuilder;

    using Map = std::map<int32_t, int32_t>;

    using Fixtures::saveText;

    // Reads a Level back from the text a save produced, through a Loader over a text stream; tests
    // feed it edited or truncated saves, and a refused save throws Serial::LoadError.
    Level::Level loadLevelText(const std::string& text)
    {
        Serial::TextReadStream stream(text);
        Serial::Loader loader(stream);
        return Level::Level(loader);
    }

    // A small level set in a scratch directory that is the working directory
    // for the test, so that the level files have the relative names a save
    // may hold.
    //
    // MIN: pillars 0 to 6, pillar i with first entry i + 1 and second 0x8000 + i.
    // SOL: pillars 1 and 4 block; pillar 6 has no flag byte.
    // TIL: tile 1 = {0, 1, 2, 3}; tile 2 = {0, 5, 2, 3} (only quarter 1 differs
    //      in passability); tile 3 = {-1, 7, 6, 3} (7 is past the MIN table).
    // Grid (3 x 2 tiles):  1 2 0
    //                      3 7 -1   (7 is past the TIL table)
    class LevelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // MIN with 10 entries per pillar, each pillar setting only its first two, so entries 2
            // to 9 read as zero; pillar 6 gets 7 in entry 0.
            MinBuilder min(10);
            for (uint16_t i = 0; i < 7; i++)
                min.add({uint16_t(i + 1), uint16_t(0x8000 + i)});
            SolBuilder sol;
            // Six flag bytes for seven pillars, so pillar 6 has none; the conditional only picks
            // which builder call to make.
            for (int32_t i = 0; i < 6; i++)
                (i == 1 || i == 4) ? sol.blocking() : sol.passable();
            TilBuilder til;
            // Grid value n takes TIL entry n - 1: value 1 is this entry, value 2 the next, so with
            // three entries the grid value 7 falls past the table and 0 names no tile.
            til.add({0, 1, 2, 3});
            til.add({0, 5, 2, 3});
            til.add({-1, 7, 6, 3});
            mDir.write("levels/test/test.min", min.build());
            mDir.write("levels/test/test.sol", sol.build());
            mDir.write("levels/test/test.til", til.build());

            // The old working directory is kept before switching so that TearDown can restore it
            // for the tests that follow.
            mPreviousDirectory = std::filesystem::current_path();
            std::filesystem::current_path(mDir.path());
        }

        void TearDown() override { std::filesystem::current_path(mPreviousDirectory); }

        static Level::Dun grid()
        {
            // 3 x 2 tiles make a 6 x 4 pillar map; tile (2, 0) keeps the constructor's zero.
            Level::Dun dun(3, 2);
            dun.get(0, 0) = 1;
            dun.get(1, 0) = 2;
            dun.get(0, 1) = 3;
            dun.get(1, 1) = 7;
            dun.get(2, 1) = -1;
            return dun;
        }

        // Arguments after the table names are the special CEL map, down stairs at pillar (4, 1),
        // up stairs at (1, 3), the door map, then mPrevious 5 and mNext 7; tests vary only the
        // door map and the special CEL and TIL names.
        static Level::Level level(Map doorMap = {}, std::string specialCel = "levels/test/tests.cel",
                                  std::string til = "levels/test/test.til")
        {
            return Level::Level(grid(), til, "levels/test/test.min", "levels/test/test.sol", "levels/test/test.cel",
                                specialCel, Map{{3, 7}, {1, 2}}, Vec2<int>(4, 1), Vec2<int>(1, 3), doorMap, 5, 7);
        }

        Fixtures::TempDir mDir;
        std::filesystem::path mPreviousDirectory;
    };

    // The empty pillar has index -1, does not pass and holds 16 zero entries, unlike the 10 of the
    // fixture's MIN; where labels the failure.
    void expectEmpty(const Level::MinPillar& pillar, const std::string& where)
    {
        EXPECT_EQ(pillar.index(), -1) << where;
        EXPECT_FALSE(pillar.passable()) << where;
        ASSERT_EQ(pillar.size(), 16u) << where;
        for (int32_t i = 0; i < 16; i++)
            EXPECT_EQ(pillar[i], 0) << where;
    }

    std::string at(int32_t x, int32_t y)
    {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }

    TEST_F(LevelTest, measuresItselfInPillars)
    {
        // Every tile holds 2 x 2 pillars, so 10 x 8 tiles give 20 x 16; the tables named here do
        // not exist, and the constructor still succeeds.
        Level::Level wide(Level::Dun(10, 8), "a.til", "a.min", "a.sol", "a.cel", "", {}, {}, {}, {}, -1, 1);
        EXPECT_EQ(wide.width(), 20);
        EXPECT_EQ(wide.height(), 16);
        EXPECT_EQ(wide.mPrevious, -1);
        EXPECT_EQ(wide.mNext, 1);
    }

    TEST_F(LevelTest, mapsPillarPositionsToTileQuartersFlooringNegatives)
    {
        struct Case
        {
            Vec2<int> pillar;
            Vec2<int> tile;
            int32_t quarter;
        };
        // Tile is the position floor-divided by 2, quarter is x mod 2 plus twice y mod 2, both
        // floored: (5, 3) gives tile (2, 1) and quarter 1 + 2 = 3, and (-3, -4) gives tile (-2,
        // -2), not the truncated (-1, -2), and quarter 1.
        for (Case c : {Case{{5, 3}, {2, 1}, 3}, Case{{4, 2}, {2, 1}, 0}, Case{{-1, 0}, {-1, 0}, 1},
                       Case{{0, -1}, {0, -1}, 2}, Case{{-3, -4}, {-2, -2}, 1}})
        {
            auto [tile, quarter] = Level::Level::getInternalLocationData(c.pillar);
            EXPECT_EQ(tile, c.tile) << at(c.pillar.x, c.pillar.y);
            EXPECT_EQ(quarter, c.quarter) << at(c.pillar.x, c.pillar.y);
        }
    }

    TEST_F(LevelTest, getsEachQuarterOfATileFromItsTilEntry)
    {
        Level::Level map = level();
        struct Case
        {
            Vec2<int> pillar;
            int32_t index;
            bool passable;
        };
        // Each case traces grid, TIL and MIN: (3, 0) is tile (1, 0) = 2, quarter 1, so TIL entry
        // {0, 5, 2, 3} gives pillar 5, which passes; (0, 3) is tile 3, quarter 2, so pillar 6,
        // which has no SOL byte and blocks.
        for (Case c : {Case{{0, 0}, 0, true}, Case{{1, 0}, 1, false}, Case{{0, 1}, 2, true}, Case{{1, 1}, 3, true},
                       Case{{3, 0}, 5, true}, Case{{1, 3}, 3, true}, Case{{0, 3}, 6, false}})
        {
            Level::MinPillar pillar = map.get(c.pillar);
            std::string where = at(c.pillar.x, c.pillar.y);
            EXPECT_EQ(pillar.index(), c.index) << where;
            EXPECT_EQ(pillar.passable(), c.passable) << where;
            ASSERT_EQ(pillar.size(), 10u) << where;
            EXPECT_EQ(pillar[0], c.index + 1) << where;
            EXPECT_EQ(pillar[1], 0x8000 + c.index) << where << ": entries are zero-extended";
        }
    }

    TEST_F(LevelTest, answersTheEmptyPillarWhereverTablesOrMapEnd)
    {
        Level::Level map = level();
        // Each group names a different way a lookup ends; the int32 extremes at the end check that
        // the floored split into tile and quarter still yields the empty pillar there.
        const Vec2<int> positions[] = {
            {4, 0},  {5, 1}, // tile value 0
            {0, 2},          // TIL entry -1
            {1, 2},          // TIL entry past the MIN table
            {2, 2},  {3, 3}, // tile number past the TIL table
            {4, 2},  {5, 3}, // tile value -1 (0xFFFF in a file)
            {-1, 0}, {0, -1}, {6, 0}, {0, 4}, {-2147483647 - 1, 0}, {0, 2147483647},
        };
        for (Vec2<int> p : positions)
            expectEmpty(map.get(p), at(p.x, p.y));

        // minSize counts whole MIN pillars, seven here; minPillar answers only indices 0 to 6, and
        // pillar 6 is present even though SOL stops at 5.
        EXPECT_EQ(map.minSize(), 7u);
        expectEmpty(map.minPillar(-1), "pillar -1");
        expectEmpty(map.minPillar(7), "pillar 7");
        Level::MinPillar last = map.minPillar(6);
        EXPECT_EQ(last.index(), 6);
        EXPECT_FALSE(last.passable()) << "no SOL byte: not passable";
        EXPECT_EQ(last[0], 7);
    }

    TEST_F(LevelTest, missingTablesLeaveEveryPillarEmpty)
    {
        // None of these files exist, so every table is empty and each pillar of the 6 x 4 map,
        // even on valid grid values, resolves to the empty pillar.
        Level::Level map(grid(), "levels/none.til", "levels/none.min", "levels/none.sol", "levels/none.cel", "", {}, {},
                         {}, {}, 0, 0);
        EXPECT_EQ(map.minSize(), 0u);
        for (int32_t y = 0; y < map.height(); y++)
            for (int32_t x = 0; x < map.width(); x++)
                expectEmpty(map.get({x, y}), at(x, y));
    }

    TEST_F(LevelTest, aSaveNamingAHugeFileOrANamedPipeAsItsTablesLoadsAtOnceWithEmptyTables)
    {
        // What a damaged save or a peer's map may name: relative names of files
        // in the working directory that are no level tables.
        Fixtures::makeSparseFile(mDir.file("levels/huge.bin"), 300u << 20);
        Fixtures::makeFifo(mDir.file("levels/pipe"));
        // Each table name is saved as a STRING record whose length, 20 here, precedes the name on
        // its own line; the loop rewrites length and name together for TIL, MIN and SOL and leaves
        // the tile CEL name alone.
        const std::string saved = saveText(level());
        for (const std::string name : {"levels/huge.bin", "levels/pipe"})
        {
            std::string text = saved;
            for (const std::string table : {"levels/test/test.til", "levels/test/test.min", "levels/test/test.sol"})
                text.replace(text.find("STRING 20\n" + table), 10 + table.size(),
                             "STRING " + std::to_string(name.size()) + "\n" + name);
            // The watchdog is armed before the load and released after it; fired being true would
            // mean the load waited on the pipe for a writer.
            Fixtures::FifoWatchdog watchdog(mDir.file("levels/pipe"));
            testing::internal::CaptureStderr();
            Level::Level loaded = loadLevelText(text);
            watchdog.release();
            std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(watchdog.fired()) << name << ": a table waited for a writer";
            EXPECT_EQ(loaded.minSize(), 0u) << name;
            expectEmpty(loaded.get({0, 0}), name);
            // The load does not throw for these names; the tables stay empty and each file is
            // reported on stderr in a message containing File, the name and is.
            EXPECT_NE(errors.find("File " + name + " is "), std::string::npos) << errors;
        }
    }

    TEST_F(LevelTest, aDoorIsOnlyTheQuarterWhosePassabilityChanges)
    {
        // Tiles 1 and 2 swap both ways and differ only in quarter 1 (pillar 1 blocks, pillar 5
        // passes), so the doors are quarter 1 of tile (0, 0), pillar (1, 0), and of tile (1, 0),
        // pillar (3, 0); the loops also walk one pillar past every edge.
        Level::Level map = level({{1, 2}, {2, 1}});
        for (int32_t y = -1; y <= map.height(); y++)
            for (int32_t x = -1; x <= map.width(); x++)
            {
                bool expected = (x == 1 || x == 3) && y == 0;
                EXPECT_EQ(map.isDoor({x, y}), expected) << at(x, y);
            }
    }

    TEST_F(LevelTest, activatingADoorSwitchesItsWholeTileBackAndForth)
    {
        // Activation swaps the grid value of the whole tile through the door map, 1 to 2 and back,
        // so pillar (1, 0) moves between MIN pillars 1 and 5.
        Level::Level map = level({{1, 2}, {2, 1}});
        EXPECT_FALSE(map.get({1, 0}).passable());
        EXPECT_TRUE(map.activateDoor({0, 1})) << "any quarter of the tile";
        EXPECT_EQ(map.get({1, 0}).index(), 5);
        EXPECT_TRUE(map.get({1, 0}).passable());
        EXPECT_TRUE(map.isDoor({1, 0}));
        EXPECT_TRUE(map.activateDoor({1, 0}));
        EXPECT_EQ(map.get({1, 0}).index(), 1);

        // Tiles outside the door map and positions off the map return false and change nothing;
        // tile (1, 0) keeps value 2, so pillar (3, 0) still reads 5.
        for (Vec2<int> p : {Vec2<int>{0, 2}, Vec2<int>{4, 0}, Vec2<int>{-1, 0}, Vec2<int>{6, 0}, Vec2<int>{0, 4}})
            EXPECT_FALSE(map.activateDoor(p)) << at(p.x, p.y);
        EXPECT_EQ(map.get({0, 2}).index(), -1);
        EXPECT_EQ(map.get({3, 0}).index(), 5);
    }

    TEST_F(LevelTest, withoutADoorMapNothingIsADoor)
    {
        // With an empty door map neither isDoor nor activateDoor is true anywhere, including the
        // border one pillar outside the map.
        Level::Level map = level();
        for (int32_t y = -1; y <= map.height(); y++)
            for (int32_t x = -1; x <= map.width(); x++)
            {
                EXPECT_FALSE(map.isDoor({x, y})) << at(x, y);
                EXPECT_FALSE(map.activateDoor({x, y})) << at(x, y);
            }
    }

    TEST_F(LevelTest, doorsToTilesOutsideTheTablesNeverReadOutsideThem)
    {
        // 7 is past the TIL table: its quarters read as the empty pillar.
        Level::Level map = level({{1, 7}, {7, 1}});
        EXPECT_TRUE(map.isDoor({0, 0})) << "pillar 0 passes, the empty pillar does not";
        EXPECT_FALSE(map.isDoor({1, 0})) << "pillar 1 blocks, as the empty pillar does";
        // (2, 2) is quarter 0 of grid tile (1, 1) = 7; against tile 1's passable pillar 0 there it
        // counts as a door from the tile-7 side too.
        EXPECT_TRUE(map.isDoor({2, 2}));
        // Activation writes 7 into tile (0, 0), so all four of its quarters then read as the empty
        // pillar.
        EXPECT_TRUE(map.activateDoor({0, 0}));
        expectEmpty(map.get({0, 0}), "switched to tile 7");
    }

    TEST_F(LevelTest, knowsExactlyItsTwoStairsInsideTheMap)
    {
        Level::Level map = level();
        // Stairs are single pillars, not whole tiles: only the two exact positions answer true
        // across the map and its border.
        EXPECT_EQ(map.downStairsPos(), Vec2<int>(4, 1));
        EXPECT_EQ(map.upStairsPos(), Vec2<int>(1, 3));
        for (int32_t y = -1; y <= map.height(); y++)
            for (int32_t x = -1; x <= map.width(); x++)
                EXPECT_EQ(map.isStairs(x, y), (x == 4 && y == 1) || (x == 1 && y == 3)) << at(x, y);

        // Stairs placed off the map, at (-1, 0) and (6, 4), are not reported even at their own
        // positions.
        Level::Level outside(grid(), "a.til", "a.min", "a.sol", "a.cel", "", {}, Vec2<int>(-1, 0), Vec2<int>(6, 4), {},
                             0, 0);
        EXPECT_FALSE(outside.isStairs(-1, 0));
        EXPECT_FALSE(outside.isStairs(6, 4));
    }

    TEST_F(LevelTest, savedAndLoadedAnswersEveryQueryAsBefore)
    {
        Level::Level original = level({{1, 2}, {2, 1}});
        ASSERT_TRUE(original.activateDoor({0, 0})) << "a switched door is part of the saved grid";

        // A second save of the loaded level must give the same text, and every query is then
        // compared over the map plus a one-pillar border.
        std::string text = saveText(original);
        Level::Level loaded = loadLevelText(text);
        EXPECT_EQ(saveText(loaded), text);

        EXPECT_EQ(loaded.getTileSetPath(), "levels/test/test.cel");
        EXPECT_EQ(loaded.getSpecialCelPath(), "levels/test/tests.cel");
        EXPECT_EQ(loaded.getMinPath(), "levels/test/test.min");
        // The constructor got {3, 7} before {1, 2}; the map comes back ordered by key.
        EXPECT_EQ(loaded.getSpecialCelMap(), (Map{{1, 2}, {3, 7}}));
        EXPECT_EQ(loaded.upStairsPos(), original.upStairsPos());
        EXPECT_EQ(loaded.downStairsPos(), original.downStairsPos());
        EXPECT_EQ(loaded.mPrevious, 5);
        EXPECT_EQ(loaded.mNext, 7);
        EXPECT_EQ(loaded.width(), original.width());
        EXPECT_EQ(loaded.height(), original.height());
        EXPECT_EQ(loaded.minSize(), original.minSize());
        for (int32_t y = -1; y <= original.height(); y++)
            for (int32_t x = -1; x <= original.width(); x++)
            {
                Level::MinPillar before = original.get({x, y});
                Level::MinPillar after = loaded.get({x, y});
                EXPECT_EQ(after.index(), before.index()) << at(x, y);
                EXPECT_EQ(after.passable(), before.passable()) << at(x, y);
                ASSERT_EQ(after.size(), before.size()) << at(x, y);
                for (int32_t i = 0; i < int32_t(before.size()); i++)
                    EXPECT_EQ(after[i], before[i]) << at(x, y);
                EXPECT_EQ(loaded.isDoor({x, y}), original.isDoor({x, y})) << at(x, y);
                EXPECT_EQ(loaded.isStairs(x, y), original.isStairs(x, y)) << at(x, y);
            }
        // The loaded grid holds tile 2 at (0, 0), so activating it must go through the loaded door
        // map back to tile 1.
        EXPECT_TRUE(loaded.activateDoor({0, 0}));
        EXPECT_EQ(loaded.get({1, 0}).index(), 1) << "the door map came back too";
    }

    TEST_F(LevelTest, savesItsFieldsInTheDocumentedOrder)
    {
        Level::Level map(Level::Dun(1, 1), "t.til", "t.min", "t.sol", "t.cel", "", Map{{4, 5}}, Vec2<int>(1, 2),
                         Vec2<int>(3, 4), Map{{6, 7}, {7, 6}}, -1, 1);
        // The save holds the tile CEL, special CEL (empty here), TIL, MIN and SOL names, the Dun
        // category, then the special CEL map and the door map, each as a count followed by key and
        // value pairs, then up stairs (3, 4) before down stairs (1, 2) although the constructor
        // takes down stairs first, then mPrevious and mNext.
        EXPECT_EQ(saveText(map), "U32 3\n"
                                 "CATEGORY Level\n"
                                 "  STRING 5\nt.cel\n"
                                 "  STRING 0\n\n"
                                 "  STRING 5\nt.til\n"
                                 "  STRING 5\nt.min\n"
                                 "  STRING 5\nt.sol\n"
                                 "  CATEGORY Dun\n"
                                 "    U32 1\n    I32 0\n    I32 1\n    I32 1\n"
                                 "  CATEGORY_END Dun\n"
                                 "  U32 1\n  I32 4\n  I32 5\n"
                                 "  U32 2\n  I32 6\n  I32 7\n  I32 7\n  I32 6\n"
                                 "  I32 3\n  I32 4\n"
                                 "  I32 1\n  I32 2\n"
                                 "  I32 -1\n  I32 1\n"
                                 "CATEGORY_END Level\n");
    }

    TEST_F(LevelTest, aRepeatedSavedKeyTakesItsLaterValue)
    {
        // Each map gets two keys so that editing one key to equal the other makes a duplicate in
        // the text.
        std::string text = saveText(Level::Level(Level::Dun(1, 1), "t.til", "t.min", "t.sol", "t.cel", "",
                                                 Map{{4, 5}, {8, 9}}, {}, {}, Map{{1, 2}, {3, 4}}, 0, 0));
        auto replace = [&](const std::string& from, const std::string& to)
        {
            size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        // Special CEL pairs become (4, 5) and (4, 9), door pairs (3, 2) and (3, 4); loading keeps
        // the later value, so each resaved count drops to 1.
        replace("  I32 8\n  I32 9\n", "  I32 4\n  I32 9\n");
        replace("  I32 1\n  I32 2\n  I32 3\n", "  I32 3\n  I32 2\n  I32 3\n");
        Level::Level loaded = loadLevelText(text);
        EXPECT_EQ(loaded.getSpecialCelMap(), (Map{{4, 9}}));
        EXPECT_NE(saveText(loaded).find("  U32 1\n  I32 4\n  I32 9\n  U32 1\n  I32 3\n  I32 4\n"), std::string::npos)
            << "special CEL map {4 -> 9}, door map {3 -> 4}";
    }

    TEST_F(LevelTest, loadsOnlyRelativeArchiveStyleFileNames)
    {
        struct Case
        {
            const char* specialCel;
            const char* til;
            bool accepted;
        };
        // A name passes when it is relative and has no .. component, with slash or backslash as
        // separator; ..til is an ordinary name, while a leading separator, any .. component or an
        // empty TIL name is refused, though an empty special CEL name passes.
        const Case cases[] = {
            {"", "levels/test/test.til", true},
            {"levels/test/tests.cel", "levels\\test\\test.til", true},
            {"levels/test/tests.cel", "levels/test/..til", true},
            {"levels/test/tests.cel", "/etc/passwd", false},
            {"levels/test/tests.cel", "\\etc\\passwd", false},
            {"levels/test/tests.cel", "../test.til", false},
            {"levels/test/tests.cel", "levels/../../test.til", false},
            {"levels/test/tests.cel", "levels\\..\\..\\test.til", false},
            {"levels/test/tests.cel", "levels/test/..", false},
            {"levels/test/tests.cel", "", false},
            {"/levels/test/tests.cel", "levels/test/test.til", false},
            {"../tests.cel", "levels/test/test.til", false},
        };
        for (const Case& c : cases)
        {
            // Construction accepts every name here, so the name reaches the save text; only the
            // load checks it.
            std::string text = saveText(level({}, c.specialCel, c.til));
            if (c.accepted)
                EXPECT_NO_THROW(loadLevelText(text)) << c.specialCel << " " << c.til;
            else
                EXPECT_THROW(loadLevelText(text), Serial::LoadError) << c.specialCel << " " << c.til;
        }

        // The tile CEL, MIN and SOL names are checked as well.
        std::string text = saveText(level());
        for (const char* name : {"levels/test/test.cel", "levels/test/test.min", "levels/test/test.sol"})
        {
            std::string forged = text;
            std::string from = "STRING 20\n" + std::string(name) + "\n";
            size_t at = forged.find(from);
            ASSERT_NE(at, std::string::npos) << name;
            // 11 is the length of /etc/passwd, so the record stays well-formed and only the name
            // check can refuse it.
            forged.replace(at, from.size(), "STRING 11\n/etc/passwd\n");
            EXPECT_THROW(loadLevelText(forged), Serial::LoadError) << name;
        }
    }

    TEST_F(LevelTest, refusesATruncatedOrDamagedSave)
    {
        std::string text = saveText(level({{1, 2}, {2, 1}}));
        // Every cut before the last value loses a record.
        size_t lastValue = text.rfind("I32 ") + 4;
        // Cuts are sampled every third character; every one before the start of the final number
        // must throw.
        for (size_t cut = 0; cut < lastValue; cut += 3)
            EXPECT_THROW(loadLevelText(text.substr(0, cut)), Serial::LoadError) << "cut at " << cut;

        std::string damaged = text;
        // The Dun tile count, 6 for the 3 x 2 grid, at its four-space indent; lowering it to 5
        // breaks count equals width times height.
        size_t at = damaged.find("    U32 6\n");
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, 10, "    U32 5\n");
        EXPECT_THROW(loadLevelText(damaged), Serial::LoadError) << "tile count differs from width x height";
    }
}
