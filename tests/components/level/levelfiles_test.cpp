/*
 * Tests the parsers for raw level files and the Dun grid's own save format. DUN parsing reads a
 * width and height, then little-endian 16-bit tiles row by row, and refuses bad headers with
 * DunError; TIL, MIN and SOL parsing keep only whole records. Dun also saves to and loads from the
 * text serial stream, and getTown assembles a 48 x 48 town grid from four sector grids. The
 * fixture builders produce the byte images, and bytesOf hands them to each parse function.
 */
#include <components/level/dun.h>
#include <components/level/min.h>
#include <components/level/sol.h>
#include <components/level/tileset.h>

#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <tests/fixtures/levelfiles.h>
#include <tests/fixtures/savetext.h>

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace
{
    using Fixtures::DunBuilder;
    using Fixtures::MinBuilder;
    using Fixtures::SolBuilder;
    using Fixtures::TilBuilder;

    using Fixtures::bytesOf;

    using Fixtures::saveText;

    // Reads a Dun back from save text; refused input throws Serial::LoadError.
    Level::Dun loadDunText(const std::string& text)
    {
        Serial::TextReadStream stream(text);
        Serial::Loader loader(stream);
        return Level::Dun(loader);
    }

    TEST(Dun, readsTilesRowByRowAndSignExtendsThem)
    {
        // Width 2 puts tile (x, y) at entry x + 2y: (1, 2) is entry 5, value 6, and (0, 1) is
        // entry 2, value 3.
        std::string file = DunBuilder(2, 3).tiles({1, 2, 3, 4, 5, 6}).build();
        Level::Dun dun = Level::Dun::parse(bytesOf(file));
        EXPECT_EQ(dun.width(), 2);
        EXPECT_EQ(dun.height(), 3);
        EXPECT_EQ(dun.get(1, 2), 6);
        EXPECT_EQ(dun.get(0, 1), 3);

        std::string negative = DunBuilder(1, 1).tile(0, 0, int16_t(0xFFFF)).build();
        EXPECT_EQ(Level::Dun::parse(bytesOf(negative)).get(0, 0), -1);
    }

    TEST(Dun, readsOnlyTheFirstLayer)
    {
        // Four extra bytes after the 2 x 1 tiles give the same grid as the file without them.
        std::string file = DunBuilder(2, 1).tiles({7, 8}).trailer(std::string("\x09\x00\x0a\x00", 4)).build();
        Level::Dun dun = Level::Dun::parse(bytesOf(file));
        EXPECT_EQ(dun, Level::Dun::parse(bytesOf(DunBuilder(2, 1).tiles({7, 8}).build())));
    }

    TEST(Dun, leavesTilesThatTheFileDoesNotReachAtZero)
    {
        std::string full = DunBuilder(3, 1).tiles({0x0102, 0x0304, 0x0506}).build();
        // Cut inside the second tile: its low byte is read, its high byte is not.
        Level::Dun dun = Level::Dun::parse(bytesOf(full.substr(0, 4 + 3)));
        // Bytes 0 to 3 are the header, so 4 + 3 bytes hold tile 0 and the low byte 0x04 of tile 1,
        // which proves the byte order; the width still comes from the header.
        EXPECT_EQ(dun.width(), 3);
        EXPECT_EQ(dun.get(0, 0), 0x0102);
        EXPECT_EQ(dun.get(1, 0), 0x04);
        EXPECT_EQ(dun.get(2, 0), 0);

        // Input too short even for a header parses to a 0 x 0 grid instead of throwing.
        Level::Dun empty = Level::Dun::parse({});
        EXPECT_EQ(empty.width(), 0);
        EXPECT_EQ(empty.height(), 0);
    }

    TEST(Dun, refusesANegativeOrOversizedHeaderBeforeReadingTiles)
    {
        struct Case
        {
            int16_t width;
            int16_t height;
        };
        // Any negative side is refused, and so is a product above maxTiles: 1025 x 1024 is one row
        // over 1024 x 1024. The files are header-only, so the refusal comes from the header alone.
        for (Case c : {Case{-1, 2}, Case{2, -1}, Case{-32768, -32768}, Case{1025, 1024}, Case{32767, 32767}})
        {
            std::string file = DunBuilder::header(c.width, c.height);
            EXPECT_THROW(Level::Dun::parse(bytesOf(file)), Level::DunError) << c.width << " x " << c.height;
        }
        // The bound itself is still a grid.
        Level::Dun largest = Level::Dun::parse(bytesOf(DunBuilder::header(1024, 1024)));
        // 1024 x 1024 equals maxTiles and parses even from a header-only file.
        EXPECT_EQ(largest.width() * largest.height(), int32_t(Level::Dun::maxTiles));
    }

    TEST(Dun, resizeDropsTheOldTiles)
    {
        Level::Dun dun(2, 2);
        dun.get(0, 0) = 1;
        dun.get(1, 1) = 4;
        // After growing to 4 x 4 the grid equals a fresh Dun(4, 4); tiles 1 and 4 are not carried
        // over.
        dun.resize(4, 4);
        EXPECT_EQ(dun, Level::Dun(4, 4));
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 4; x++)
                EXPECT_EQ(dun.get(x, y), 0);
    }

    TEST(Dun, savesCountTilesWidthAndHeightInsideItsCategory)
    {
        Level::Dun dun(2, 1);
        dun.get(0, 0) = -1;
        dun.get(1, 0) = 70000;
        // After the category line come the tile count, each tile as a 32-bit value (70000 does not
        // fit 16 bits), then width and height.
        EXPECT_EQ(saveText(dun), "U32 3\nCATEGORY Dun\n  U32 2\n  I32 -1\n  I32 70000\n  I32 2\n  I32 1\n"
                                 "CATEGORY_END Dun\n");
    }

    TEST(Dun, loadsWhatItSavedAndSavesItAgainIdentically)
    {
        // Negative tiles down to -32768 come from sign extension in parse and must survive the
        // text round trip.
        Level::Dun dun = Level::Dun::parse(bytesOf(DunBuilder(3, 2).tiles({1, -2, 3, 400, 0, -32768}).build()));
        std::string text = saveText(dun);
        Level::Dun loaded = loadDunText(text);
        EXPECT_EQ(loaded, dun);
        EXPECT_EQ(saveText(loaded), text);

        // A default Dun with no tiles round-trips too.
        EXPECT_EQ(loadDunText(saveText(Level::Dun())), Level::Dun());
    }

    TEST(Dun, refusesADamagedSave)
    {
        struct Case
        {
            const char* what;
            std::string body;
        };
        // Each body follows a leading U32 3. Refused: a count that does not match width times
        // height, even when two negative sides multiply to it or 65536 x 65536 wraps to 0 in 32
        // bits; a count of maxTiles + 1; a count of 1048576 with one value behind it; a missing
        // height; an I16 record where I32 is read.
        const Case cases[] = {
            {"count differs from width x height", "U32 2\nI32 1\nI32 2\nI32 3\nI32 1\n"},
            {"negative width", "U32 0\nI32 -1\nI32 0\n"},
            {"negative sides whose product matches", "U32 1\nI32 5\nI32 -1\nI32 -1\n"},
            {"count above the bound", "U32 1048577\n"},
            {"huge count that the stream cannot back", "U32 1048576\nI32 1\n"},
            {"sides whose product wraps in 32 bits", "U32 0\nI32 65536\nI32 65536\n"},
            {"missing height", "U32 1\nI32 1\nI32 1\n"},
            {"wrong record kind", "U32 1\nI16 1\nI32 1\nI32 1\n"},
        };
        for (const Case& c : cases)
            EXPECT_THROW(loadDunText("U32 3\n" + c.body), Serial::LoadError) << c.what;
    }

    TEST(TileSet, holdsOneTilePerWholeEightBytes)
    {
        // Each tile is 8 bytes, four 16-bit quarters; the 4 bytes of abcd after one full tile are
        // dropped, and 7 bytes hold no tile at all.
        TilBuilder til;
        til.add({1, 2, 3, -1});
        std::string file = til.build() + "abcd";
        Level::TileSet tileSet = Level::TileSet::parse(bytesOf(file));
        ASSERT_EQ(tileSet.size(), 1u);
        EXPECT_EQ(tileSet[0], (Level::TileSet::Tile{1, 2, 3, -1}));
        EXPECT_EQ(Level::TileSet::parse(bytesOf(file.substr(0, 7))).size(), 0u);
    }

    TEST(Min, takesTheEntryCountFromTheExactPathEnding)
    {
        struct Case
        {
            const char* path;
            size_t entries;
            size_t pillarsIn3200Bytes;
        };
        // Only the town and l4 paths give 16 entries; upper case or a .bak suffix falls back to
        // 10. At 2 bytes per entry, 3200 bytes hold 3200 / 32 = 100 pillars of 16 or 3200 / 20 =
        // 160 pillars of 10.
        for (Case c : {Case{"levels/towndata/town.min", 16, 100}, Case{"levels/l4data/l4.min", 16, 100},
                       Case{"levels/l1data/l1.min", 10, 160}, Case{"levels/towndata/TOWN.MIN", 10, 160},
                       Case{"levels/towndata/town.min.bak", 10, 160}, Case{"", 10, 160}})
        {
            EXPECT_EQ(Level::Min::entriesPerPillar(c.path), c.entries) << c.path;
            std::string file(3200, '\0');
            EXPECT_EQ(Level::Min::parse(bytesOf(file), Level::Min::entriesPerPillar(c.path)).size(),
                      c.pillarsIn3200Bytes)
                << c.path;
        }
    }

    TEST(Min, keepsEntriesInFileOrderAndIgnoresATrailingPartPillar)
    {
        // Pillar 0 gets three values and zeros for the rest of its 10 entries; 19 stray bytes, one
        // short of a 20-byte pillar, are dropped.
        MinBuilder builder(10);
        builder.add({1, 2, 3});
        builder.add({0x8005, 0, 0, 0, 0, 0, 0, 0, 0, 9});
        std::string file = builder.build() + std::string(19, '\x7f');
        Level::Min min = Level::Min::parse(bytesOf(file), 10);
        ASSERT_EQ(min.size(), 2u);
        ASSERT_EQ(min[0].size(), 10u);
        EXPECT_EQ(min[0][2], 3);
        EXPECT_EQ(min[0][3], 0);
        // Min keeps entries as signed 16-bit values; zero-extension happens only in MinPillar.
        EXPECT_EQ(min[1][0], int16_t(0x8005));
        EXPECT_EQ(min[1][9], 9);
    }

    TEST(MinPillar, zeroExtendsEntries)
    {
        MinBuilder builder(10);
        builder.add({0x8005, 0xFFFF});
        Level::Min min = Level::Min::parse(bytesOf(builder.build()), 10);
        Level::MinPillar pillar(min[0], true, 0);
        EXPECT_EQ(pillar.size(), 10u);
        // The same entries read unsigned through MinPillar: 0x8005 and 0xFFFF, not negative
        // numbers.
        EXPECT_EQ(pillar[0], 0x8005u);
        EXPECT_EQ(pillar[1], 0xFFFFu);
        EXPECT_EQ(pillar[0] & 0x0FFF, 5) << "the low 12 bits are the frame number plus one";
    }

    TEST(Sol, passesOnlyKnownPillarsWithBitZeroClear)
    {
        SolBuilder sol;
        sol.passable();
        sol.blocking();
        sol.add(0xFE);
        sol.add(0xFF);
        // Only bit 0 decides, so 0xFE passes and 0xFF blocks; index 4, one past the four bytes,
        // and size_t(-1) read as blocking, as does any index of an empty Sol.
        Level::Sol flags = Level::Sol::parse(bytesOf(sol.build()));
        EXPECT_EQ(flags.size(), 4u);
        EXPECT_TRUE(flags.passable(0));
        EXPECT_FALSE(flags.passable(1));
        EXPECT_TRUE(flags.passable(2)) << "only bit 0 blocks";
        EXPECT_FALSE(flags.passable(3));
        EXPECT_FALSE(flags.passable(4));
        EXPECT_FALSE(flags.passable(size_t(-1)));
        EXPECT_FALSE(Level::Sol().passable(0));
    }

    // Each sector's tile (x, y) holds sector * 10000 + x * 100 + y.
    Level::Dun sector(int32_t number, int32_t width, int32_t height)
    {
        Level::Dun dun(width, height);
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                dun.get(x, y) = number * 10000 + x * 100 + y;
        return dun;
    }

    int32_t from(int32_t number, int32_t x, int32_t y)
    {
        // The value sector fills in at (x, y), so a town tile shows which sector and position it
        // came from.
        return number * 10000 + x * 100 + y;
    }

    TEST(Town, placesFourSectorsWithTheLaterOnesWinningTheOverlaps)
    {
        // Sectors go to fixed offsets: 1 at (23, 23), 2 at (23, 0), 3 at (0, 23), 4 at (0, 0),
        // each 25 wide, so neighbours overlap by two rows or columns. Where they overlap, 2 covers
        // 1 and 4, 4 covers 3, and 1 covers 3.
        Level::Dun town =
            Level::Dun::getTown(sector(1, 25, 25), sector(2, 25, 25), sector(3, 25, 25), sector(4, 25, 25));
        ASSERT_EQ(town.width(), 48);
        ASSERT_EQ(town.height(), 48);
        EXPECT_EQ(town.get(24, 24), from(2, 1, 24));
        EXPECT_EQ(town.get(24, 25), from(1, 1, 2));
        EXPECT_EQ(town.get(23, 0), from(2, 0, 0));
        EXPECT_EQ(town.get(0, 23), from(4, 0, 23));
        EXPECT_EQ(town.get(0, 47), from(3, 0, 24));
        EXPECT_EQ(town.get(47, 47), from(1, 24, 24));
        EXPECT_EQ(town.get(47, 0), from(2, 24, 0));
        EXPECT_EQ(town.get(22, 24), from(4, 22, 24));
    }

    TEST(Town, leavesWhatSmallSectorsDoNotCoverAtZero)
    {
        // Small sectors keep the same offsets, (23, 23), (23, 0) and (0, 23), with an empty
        // fourth; their 8 tiles never overlap and all else stays 0.
        Level::Dun town = Level::Dun::getTown(sector(1, 2, 2), sector(2, 2, 1), sector(3, 1, 2), Level::Dun());
        int32_t nonZero = 0;
        for (int32_t y = 0; y < 48; y++)
            for (int32_t x = 0; x < 48; x++)
                nonZero += town.get(x, y) != 0;
        EXPECT_EQ(nonZero, 4 + 2 + 2);
        EXPECT_EQ(town.get(24, 24), from(1, 1, 1));
        EXPECT_EQ(town.get(24, 0), from(2, 1, 0));
        EXPECT_EQ(town.get(0, 24), from(3, 0, 1));
        EXPECT_EQ(town.get(0, 0), 0);
    }

    TEST(Town, clipsSectorsLargerThanTheirPlace)
    {
        // A 60 x 40 sector 3 at (0, 23) is cut at column 47 and at row 47, its local row 24; each
        // row starts at its own offset, so local row 1 begins again at column 0.
        Level::Dun wide = Level::Dun::getTown(Level::Dun(), Level::Dun(), sector(3, 60, 40), Level::Dun());
        EXPECT_EQ(wide.get(47, 23), from(3, 47, 0));
        EXPECT_EQ(wide.get(47, 47), from(3, 47, 24));
        // A row that ran past the edge would wrap into the start of the next one.
        EXPECT_EQ(wide.get(0, 24), from(3, 0, 1));
        EXPECT_EQ(wide.get(47, 22), 0);

        Level::Dun large =
            Level::Dun::getTown(sector(1, 60, 60), sector(2, 25, 25), sector(3, 25, 25), sector(4, 25, 25));
        // A 60 x 60 sector 1 is cut the same way, and sector 2 still covers it in the two
        // overlapping rows 23 and 24.
        EXPECT_EQ(large.get(47, 47), from(1, 24, 24));
        EXPECT_EQ(large.get(47, 25), from(1, 24, 2));
        EXPECT_EQ(large.get(47, 24), from(2, 24, 24));
    }
}
