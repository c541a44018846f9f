/*
 * Tests the DUN, TIL, MIN and SOL readers by building small files with the fixture builders,
 * writing them to a temporary directory or an archive, and checking what the readers return. Disk
 * tests check that a file read matches parsing the same bytes, how short trailing bytes are
 * handled, and the MIN pillar size chosen from the file name. They also check that missing,
 * oversized or pipe inputs give empty tables with exact stderr lines. The last test builds the
 * town through KzIO, which must be initialised before the reads and quit afterwards.
 */
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/level/min.h>
#include <components/level/sol.h>
#include <components/level/tileset.h>

#include <components/io/kzio.h>

#include <tests/fixtures/levelfiles.h>
#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace
{
    using Fixtures::DunBuilder;
    using Fixtures::MinBuilder;
    using Fixtures::SolBuilder;
    using Fixtures::TilBuilder;

    using Fixtures::bytesOf;

    // Counts occurrences of what in text; each search restarts one past the previous hit, so
    // overlapping matches are each counted.
    size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }

    TEST(LevelFileReaders, readDiskFilesAsTheyParseTheSameBytes)
    {
        Fixtures::TempDir dir;
        // A 3 by 2 map needs exactly six tiles; the trailer adds bytes after them, so the disk
        // read and the parse must treat the extra layer the same way.
        std::string dun = DunBuilder(3, 2).tiles({1, 2, 3, -1, 0, 7}).trailer("second layer").build();
        TilBuilder til;
        til.add({0, 1, 2, 3});
        til.add({3, 2, 1, -1});
        MinBuilder min(10);
        min.add({1, 0x8002});
        min.add({3});
        SolBuilder sol;
        sol.passable();
        sol.blocking();

        EXPECT_EQ(Level::Dun(dir.write("a.dun", dun)), Level::Dun::parse(bytesOf(dun)));

        // Two tiles of four int16 entries take 16 bytes, and the 3 extra bytes are too few for a
        // third tile, so the expected size stays 2.
        Level::TileSet tileSet(dir.write("a.til", til.build() + "xyz"));
        ASSERT_EQ(tileSet.size(), 2u);
        EXPECT_EQ(tileSet[1], (Level::TileSet::Tile{3, 2, 1, -1}));

        // The trailing single byte is shorter than one pillar of ten entries, so it is expected to
        // add no pillar.
        Level::Min pillars(dir.write("a.min", min.build() + "x"));
        ASSERT_EQ(pillars.size(), 2u);
        // 0x8002 has its top bit set; comparing against int16_t(0x8002) checks that the entry
        // comes back as the same signed 16-bit value.
        EXPECT_EQ(pillars[0][1], int16_t(0x8002));
        EXPECT_EQ(pillars[1][0], 3);

        Level::Sol flags(dir.write("a.sol", sol.build()));
        EXPECT_EQ(flags.size(), 2u);
        EXPECT_TRUE(flags.passable(0));
        EXPECT_FALSE(flags.passable(1));
    }

    TEST(LevelFileReaders, chooseTheMinPillarSizeByTheNameTheyAreGiven)
    {
        Fixtures::TempDir dir;
        // 3200 bytes divide evenly by both pillar sizes: 3200 / 32 = 100 pillars of 16 entries,
        // and 3200 / 20 = 160 pillars of 10 entries.
        std::string file(3200, '\0');
        EXPECT_EQ(Level::Min(dir.write("levels/towndata/town.min", file)).size(), 100u);
        EXPECT_EQ(Level::Min(dir.write("levels/l1data/l1.min", file)).size(), 160u);
        // Same bytes and path as the town case but in upper case; the expected 160 shows the name
        // match is case sensitive.
        EXPECT_EQ(Level::Min(dir.write("levels/towndata/TOWN.MIN", file)).size(), 160u);
    }

    TEST(LevelFileReaders, giveEmptyTablesForMissingFilesAfterTheFileLayerSaysSo)
    {
        Fixtures::TempDir dir;
        std::string missing = dir.file("missing");
        struct Case
        {
            const char* what;
            std::function<size_t()> read;
            // How many "kzFile is NULL." lines the reader is expected to print after its single "
            // not found" line.
            size_t nullFileLines;
        };
        const Case cases[] = {
            {"DUN",
             [&]
             {
                 Level::Dun dun(missing);
                 // The sum is zero only when both dimensions come back zero.
                 return size_t(dun.width() + dun.height());
             },
             3},
            {"TIL", [&] { return Level::TileSet(missing).size(); }, 2},
            {"MIN", [&] { return Level::Min(missing).size(); }, 2},
            {"SOL", [&] { return Level::Sol(missing).size(); }, 2},
        };
        for (const Case& c : cases)
        {
            testing::internal::CaptureStderr();
            size_t size = c.read();
            std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(size, 0u) << c.what;
            EXPECT_EQ(count(errors, " not found\n"), 1u) << c.what << ": " << errors;
            EXPECT_EQ(count(errors, "kzFile is NULL.\n"), c.nullFileLines) << c.what << ": " << errors;
        }
    }

    /// The three table readers, each reading `path` and giving its size.
    struct TableReader
    {
        const char* what;
        std::function<size_t(const std::string&)> read;
    };
    // Shared by the oversized-file and pipe tests so every table reader gets the same checks.
    const TableReader tableReaders[] = {
        {"TIL", [](const std::string& path) { return Level::TileSet(path).size(); }},
        {"MIN", [](const std::string& path) { return Level::Min(path).size(); }},
        {"SOL", [](const std::string& path) { return Level::Sol(path).size(); }},
    };

    TEST(LevelFileReaders, giveEmptyTablesForFilesLargerThanAnyRealOneAfterOneLineNamingThem)
    {
        // 300 MB of zeros that take no space: read whole, each table would
        // hold hundreds of megabytes.
        Fixtures::TempDir dir;
        std::string huge = dir.file("levels/huge.bin");
        // 300u << 20 is 314572800 bytes, the number the expected message reports; the limit
        // 67108864 in that message is 64 << 20.
        Fixtures::makeSparseFile(huge, 300u << 20);
        for (const TableReader& reader : tableReaders)
        {
            testing::internal::CaptureStderr();
            size_t size = reader.read(huge);
            std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(size, 0u) << reader.what;
            EXPECT_EQ(errors, "File " + huge +
                                  " is 314572800 bytes, more than the 67108864 a level or sprite file "
                                  "may have; it is not read\n")
                << reader.what;
        }
    }

    TEST(LevelFileReaders, giveEmptyTablesForANamedPipeWithoutWaitingForAWriter)
    {
        Fixtures::TempDir dir;
        std::string pipe = dir.file("pipe.til");
        Fixtures::makeFifo(pipe);
        for (const TableReader& reader : tableReaders)
        {
            // Each reader gets a fresh watchdog; it is released as soon as the read returns, and
            // fired() then reports whether the read waited for a writer.
            Fixtures::FifoWatchdog watchdog(pipe);
            testing::internal::CaptureStderr();
            size_t size = reader.read(pipe);
            watchdog.release();
            std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(size, 0u) << reader.what;
            EXPECT_FALSE(watchdog.fired()) << reader.what << ": the read waited for a writer";
            // Exactly one line must name the pipe, so a reader that refuses it must not also
            // report another failure that matches this text.
            EXPECT_EQ(count(errors, "File " + pipe + " is not a regular file\n"), 1u) << reader.what << ": " << errors;
        }
    }

    TEST(LevelFileReaders, refuseADunFileWithANegativeOrHugeSizeNamingIt)
    {
        Fixtures::TempDir dir;
        // The files hold only a header: one has a negative width and the other asks for 2048 by
        // 2048 tiles. Both must raise DunError rather than return a map.
        for (std::string header : {DunBuilder::header(-2, 3), DunBuilder::header(2048, 2048)})
        {
            std::string path = dir.write("levels/bad.dun", header);
            try
            {
                Level::Dun dun(path);
                ADD_FAILURE() << "no DunError";
            }
            catch (const Level::DunError& error)
            {
                // The error text must contain the path so the bad file can be found from the
                // message.
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            }
        }
    }

    // The town as the world builds it: four sector files and the town's tables,
    // all from the archive.
    TEST(LevelFileReaders, buildTheTownFromFourArchiveSectors)
    {
        Fixtures::TempDir dir;
        TilBuilder til;
        // TIL entry s (0 to 3) lists pillars 4s to 4s + 3, one per quarter of the tile.
        for (int16_t sector = 0; sector < 4; sector++)
            til.add({int16_t(sector * 4), int16_t(sector * 4 + 1), int16_t(sector * 4 + 2), int16_t(sector * 4 + 3)});
        MinBuilder min(16);
        SolBuilder sol;
        for (uint16_t pillar = 0; pillar < 16; pillar++)
        {
            // The first entry of pillar k is k + 100, which is checked later as pillar[0] == index
            // + 100.
            min.add({uint16_t(pillar + 100)});
            // Odd pillars are blocking and even ones passable, which matches the later check
            // passable() == (index % 2 == 0).
            pillar % 2 ? sol.blocking() : sol.passable();
        }
        Fixtures::MpqBuilder archive;
        // Each sector marks, with its own number, cells that stay visible in the town.
        const std::vector<std::vector<Vec2<int>>> marks = {
            {{1, 2}, {24, 24}}, {{1, 24}, {0, 0}}, {{0, 24}}, {{0, 23}, {0, 0}}};
        for (int16_t sector = 1; sector <= 4; sector++)
        {
            DunBuilder dun(25, 25);
            for (Vec2<int> cell : marks[size_t(sector - 1)])
                dun.tile(cell.x, cell.y, sector);
            archive.add("levels\\towndata\\sector" + std::to_string(sector) + "s.dun", dun.build(), true);
        }
        archive.add("levels\\towndata\\town.til", til.build(), true);
        archive.add("levels\\towndata\\town.min", min.build(), true);
        archive.add("levels\\towndata\\town.sol", sol.build());
        std::string archivePath = dir.file("test.mpq");
        archive.write(archivePath);

        // The sector and table names below are looked up through KzIO, so init must succeed before
        // any of them is read.
        ASSERT_TRUE(KzIO::init(archivePath, ""));
        Level::Dun town =
            Level::Dun::getTown(Level::Dun("levels/towndata/sector1s.dun"), Level::Dun("levels/towndata/sector2s.dun"),
                                Level::Dun("levels/towndata/sector3s.dun"), Level::Dun("levels/towndata/sector4s.dun"));
        Level::Level level(std::move(town), "levels/towndata/town.til", "levels/towndata/town.min",
                           "levels/towndata/town.sol", "levels/towndata/town.cel", "levels/towndata/towns.cel", {},
                           Vec2<int>(25, 29), Vec2<int>(75, 68), {}, -1, 1);
        // Quit comes after the Level constructor, which reads the TIL, MIN and SOL tables by name.
        KzIO::quit();

        // Four 25 by 25 sectors overlapping by one row and column give 48 by 48 tiles, and two
        // pillars per tile side give 96.
        EXPECT_EQ(level.width(), 96);
        EXPECT_EQ(level.height(), 96);
        EXPECT_EQ(level.minSize(), 16u);
        struct Case
        {
            Vec2<int> pillar;
            int32_t index;
        };
        // Sector s (tile number s) names pillars 4 (s - 1) to 4 (s - 1) + 3 by quarter.
        for (Case c : {Case{{0, 0}, 12}, Case{{1, 47}, 15}, Case{{0, 94}, 8}, Case{{1, 95}, 11}, Case{{48, 50}, 0},
                       Case{{95, 95}, 3}, Case{{49, 48}, 5}, Case{{46, 1}, 6}, Case{{2, 2}, -1}})
        {
            Level::MinPillar pillar = level.get(c.pillar);
            EXPECT_EQ(pillar.index(), c.index) << c.pillar.x << ", " << c.pillar.y;
            // A pillar with index -1 has no MIN or SOL entry to check.
            if (c.index >= 0)
            {
                EXPECT_EQ(pillar.size(), 16u);
                EXPECT_EQ(pillar[0], c.index + 100);
                EXPECT_EQ(pillar.passable(), c.index % 2 == 0);
            }
        }
    }
}
