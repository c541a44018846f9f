/*
 * Tests for loading sprites and palettes from an archive. They cover how the path picks the
 * palette and frame sizes, the level tile encodings, grouped CL2 files, the frame cache and
 * failure cases, and they check CelDecoder::splitFrames directly on hand-built byte tables. Every
 * fixture test first calls useSpriteResources, so that the sprite sizes below are in place before
 * any CelFile reads them. It then builds an archive holding the six palettes plus its own sprites
 * and opens it through KzIO. TearDown closes that archive so the next test can open its own.
 */
#include <components/cel/celfile.h>
#include <components/io/kzio.h>
#include <components/misc/programlocation.h>

#include <tests/components/cel/celtesting.h>
#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/testresources.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace
{
    using Cel::CelDecoder;
    using CelTesting::bytes;
    using Encoding = Fixtures::CelEncoder::Encoding;
    using Fixtures::CelEncoder;
    using Fixtures::Cl2Encoder;
    using Fixtures::IndexedFrame;
    using Fixtures::PaletteBuilder;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    // The sprite sizes are read once per process from the resources directory,
    // so every test of this program shares one pair of files.
    const char* const celIni = R"([objcurs]
width = 1
height = 1

[charbut]
width = 10
height = 22

[l1]
width = 32
height = 32

[l1s]
width = 8
height = 4

[l2]
width = 8
height = 4

[l2s]
width = 8
height = 4

[l3]
width = 8
height = 4

[l4]
width = 8
height = 4

[town]
width = 8
height = 4

[title]
width = 8
height = 4

[thing]
width = 8
height = 4

[counted]
image_count = 4
width = 1
height = 1

[counted0]
width = 5
height = 2
header_size = 3

[zombie]
width = 1
height = 1

[handmade]
width = 4
height =
header_size = ten
)";

    // The zombie section gives 6x5 frames with a 10-byte header per frame, which is what the
    // grouped CL2 test encodes.
    const char* const cl2Ini = R"([zombie]
width = 6
height = 5
header_size = 10
)";

    // The lambda runs on the first call only; later calls do nothing. The static unique_ptr keeps
    // the resources directory alive until the process exits, so every test reads the same two ini
    // files.
    void useSpriteResources()
    {
        static const auto resources = []
        {
            auto made = std::make_unique<Fixtures::TestResources>();
            made->write("cel.ini", celIni);
            made->write("cl2.ini", cl2Ini);
            // The program location is set to an empty file in the resources root before the
            // resources path is first requested.
            std::string program = made->root().write("cel_test", "");
            Misc::saveArgv0(program.c_str());
            // Whatever getResourcesPath prints to stdout on its first call is captured and thrown
            // away.
            CaptureStdout();
            Misc::getResourcesPath();
            GetCapturedStdout();
            return made;
        }();
        (void)resources;
    }

    /// Palettes that tell apart which one a sprite chose.
    struct PaletteFile
    {
        const char* path;
        // Seed for PaletteBuilder::distinct, so each palette's colours differ from the others'.
        uint8_t seed;
    };
    // openArchive adds all of these to every test archive, at their archive paths with
    // backslashes.
    const PaletteFile palettes[] = {
        {"levels\\towndata\\town.pal", 1}, {"levels\\l1data\\l1.pal", 2},   {"levels\\l2data\\l2.pal", 3},
        {"levels\\l3data\\l3.pal", 4},     {"levels\\l4data\\l4_1.pal", 5}, {"gendata\\title.pal", 6},
    };
    // Seed 1 is town.pal. Sprites whose path matches no level or title rule are expected in these
    // colours.
    PaletteBuilder townPalette()
    {
        return PaletteBuilder::distinct(1);
    }

    /// An archive with the palettes above and the test's sprite files.
    class CelFileTest : public testing::Test
    {
    protected:
        void SetUp() override { useSpriteResources(); }
        void TearDown() override { KzIO::quit(); }

        // The builder is taken by value, so adding the palettes leaves the caller's builder
        // unchanged.
        void openArchive(Fixtures::MpqBuilder builder)
        {
            for (const auto& palette : palettes)
                builder.add(palette.path, PaletteBuilder::distinct(palette.seed).bytes());
            builder.write(mDir.file("data.mpq"));
            ASSERT_TRUE(KzIO::init(mDir.file("data.mpq"), ""));
        }

        Fixtures::TempDir mDir;
    };

    TEST_F(CelFileTest, thePaletteIsChosenByThePath)
    {
        // The 8x4 size matches every section that these paths select in cel.ini.
        IndexedFrame frame = IndexedFrame::sample(8, 4, 2);
        std::string sprite = CelEncoder::plain({CelEncoder::encode(frame, Encoding::runLength)});
        struct
        {
            std::string path;
            uint8_t paletteSeed;
        } cases[] = {
            {"levels/l1data/l1s.cel", 2}, {"levels/l2data/l2.cel", 3}, {"levels/l2data/l2s.cel", 3},
            {"levels/l3data/l3.cel", 4},  {"levels/l4data/l4.cel", 5}, {"levels/towndata/town.cel", 1},
            {"gendata/title.cel", 6},     {"GenData/Title.cel", 6},    {"Levels/L1Data/l1s.cel", 1},
            {"monsters/thing.cel", 1},    {"levels/l4data/L4.CEL", 1},
        };
        Fixtures::MpqBuilder archive;
        for (const auto& c : cases)
            archive.add(KzIO::getStormLibPath(c.path), sprite);
        openArchive(archive);

        for (const auto& c : cases)
        {
            Cel::CelFile file(c.path);
            ASSERT_EQ(file.numFrames(), 1u) << c.path;
            EXPECT_TRUE(CelTesting::sameFrame(file[0], frame, PaletteBuilder::distinct(c.paletteSeed))) << c.path;
        }
    }

    TEST_F(CelFileTest, levelTilesRoundTripInEveryEncoding)
    {
        // Five tile frames and one 32x32 run-length frame. The 32x32 size matches the l1 section
        // of cel.ini.
        std::vector<IndexedFrame> frames = {
            CelEncoder::sampleTile(Encoding::rawSquare, 1),    CelEncoder::sampleTile(Encoding::tileLeft544, 2),
            CelEncoder::sampleTile(Encoding::tileRight544, 3), CelEncoder::sampleTile(Encoding::tileLeft800, 4),
            CelEncoder::sampleTile(Encoding::tileRight800, 5), IndexedFrame::sample(32, 32, 6),
        };
        const Encoding encodings[] = {Encoding::rawSquare,   Encoding::tileLeft544,  Encoding::tileRight544,
                                      Encoding::tileLeft800, Encoding::tileRight800, Encoding::runLength};
        std::vector<std::string> encoded;
        for (size_t i = 0; i < frames.size(); i++)
            encoded.push_back(CelEncoder::encode(frames[i], encodings[i]));
        // Frames of l1.cel are told apart by their byte size, so the run-length frame must not
        // come out at 544, 800 or 1024 bytes, or it would be decoded as a tile.
        for (size_t tileSize : {544u, 800u, 1024u})
            ASSERT_NE(encoded.back().size(), tileSize) << "the run-length frame must not look like a tile";
        openArchive(Fixtures::MpqBuilder().add("levels\\l1data\\l1.cel", CelEncoder::plain(encoded), true));

        // The upper-case file name is the tile file l1.cel all the same.
        Cel::CelFile file("levels/l1data/L1.CEL");
        ASSERT_EQ(file.numFrames(), frames.size());
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_TRUE(CelTesting::sameFrame(file[int32_t(i)], frames[i], townPalette())) << "frame " << i;
    }

    TEST_F(CelFileTest, groupedCl2FilesReadEightGroupsWithTheirHeaders)
    {
        std::vector<std::vector<std::string>> groups;
        std::vector<IndexedFrame> frames;
        // Group g holds g + 1 frames, so the file has 1 + 2 + ... + 8 = 36 frames. Seeds group *
        // 10 + i keep every frame distinct.
        for (uint32_t group = 0; group < 8; group++)
        {
            groups.emplace_back();
            for (uint32_t i = 0; i <= group; i++)
            {
                frames.push_back(IndexedFrame::sample(6, 5, group * 10 + i));
                groups.back().push_back(Cl2Encoder::encode(frames.back()));
            }
        }
        // The 10 passed here matches header_size = 10 in the zombie section of cl2.ini.
        openArchive(Fixtures::MpqBuilder().add("monsters\\zombie\\zombie.cl2", Cl2Encoder::grouped(groups, 10)));

        // Upper case in the extension still selects the CL2 sizes.
        Cel::CelFile file("monsters/zombie/ZOMBIE.CL2");
        EXPECT_EQ(file.numFrames(), 36u);
        // For a grouped file, the animation length is the number of groups, not the number of
        // frames.
        EXPECT_EQ(file.animLength(), 8);
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_TRUE(CelTesting::sameFrame(file[int32_t(i)], frames[i], townPalette())) << "frame " << i;
    }

    TEST_F(CelFileTest, anImageCountSendsTheSizesToTheNumberedSection)
    {
        IndexedFrame frame = IndexedFrame::sample(5, 2, 4);
        // The counted section says 1x1 and gives an image count. The frame still decodes as 5x2
        // with a 3-byte header, which are the values of counted0, so those are the sizes used.
        openArchive(Fixtures::MpqBuilder().add("data\\counted.cel",
                                               CelEncoder::plain({CelEncoder::encode(frame, Encoding::runLength)}, 3)));
        Cel::CelFile file("data/counted.cel");
        ASSERT_EQ(file.numFrames(), 1u);
        EXPECT_TRUE(CelTesting::sameFrame(file[0], frame, townPalette()));
    }

    TEST_F(CelFileTest, cursorsAndCharacterButtonsHaveFixedFrameSizes)
    {
        // 112 frames with no data. Sizes still come out, because they do not depend on frame
        // contents or on the 1x1 and 10x22 entries in cel.ini.
        std::vector<std::string> empty(112);
        openArchive(Fixtures::MpqBuilder()
                        .add("data\\inv\\objcurs.cel", CelEncoder::plain(empty))
                        .add("data\\charbut.cel", CelEncoder::plain({"", ""})));

        struct
        {
            int32_t index;
            int32_t width;
            int32_t height;
        } cursorSizes[] = {
            {0, 33, 29},  {1, 32, 32},  {9, 32, 32},  {10, 23, 35}, {11, 28, 28},  {60, 28, 28},  {61, 28, 56},
            {66, 28, 56}, {67, 28, 84}, {85, 28, 84}, {86, 56, 56}, {110, 56, 56}, {111, 56, 84},
        };
        // Slashes or backslashes, the file name decides.
        for (std::string path : {"data/inv/objcurs.cel", "data\\inv\\objcurs.cel"})
        {
            Cel::CelFile cursors(path);
            ASSERT_EQ(cursors.numFrames(), 112u);
            for (const auto& c : cursorSizes)
            {
                EXPECT_EQ(cursors[c.index].width, c.width) << path << " frame " << c.index;
                EXPECT_EQ(cursors[c.index].height, c.height) << path << " frame " << c.index;
                // Even an empty frame gets width * height pixels.
                EXPECT_EQ(cursors[c.index].pixels.size(), size_t(c.width * c.height));
            }
        }

        Cel::CelFile buttons("data/charbut.cel");
        // The two buttons differ in width (95 and 41). The height of 22 is the same as in cel.ini.
        EXPECT_EQ(buttons[0].width, 95);
        EXPECT_EQ(buttons[1].width, 41);
        EXPECT_EQ(buttons[0].height, 22);
        EXPECT_EQ(buttons[1].height, 22);
        EXPECT_EQ(buttons[0].pixels, std::vector<Cel::Colour>(95 * 22)) << "no data: default pixels";
    }

    TEST_F(CelFileTest, aFrameIsDecodedOnceAndKept)
    {
        openArchive(Fixtures::MpqBuilder().add(
            "monsters\\thing.cel",
            CelEncoder::plain({CelEncoder::encode(IndexedFrame::sample(8, 4, 1), Encoding::runLength)})));
        Cel::CelFile file("monsters/thing.cel");
        // Indexing returns a reference into the file's own storage. A change made through it is
        // what the next index of the same frame sees.
        Cel::CelFrame& first = file[0];
        first.pixels[0] = Cel::Colour(1, 2, 3, true);
        Cel::CelFrame& second = file[0];
        EXPECT_EQ(&first, &second);
        EXPECT_EQ(second.pixels[0], Cel::Colour(1, 2, 3, true)) << "not decoded again";
    }

    TEST_F(CelFileTest, anEmptyPathThrowsAndAMissingFileHasNoFrames)
    {
        openArchive(Fixtures::MpqBuilder());
        try
        {
            // Constructing with an empty path throws a std::exception with this exact message,
            // rather than returning an empty file.
            Cel::CelFile file("");
            FAIL() << "no exception";
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), "Cel path is empty");
        }

        CaptureStderr();
        // A missing file gives exactly one not-found line on stderr, then zero frames and zero
        // animation length.
        Cel::CelFile missing("monsters/none.cel");
        std::string errors = GetCapturedStderr();
        EXPECT_EQ(missing.numFrames(), 0u);
        EXPECT_EQ(missing.animLength(), 0);
        EXPECT_EQ(errors, "File monsters/none.cel not found\n");
    }

    TEST_F(CelFileTest, aHandEditedEntryWithoutANumberIsNamedAndTakesTheDefault)
    {
        // The handmade section has a blank height and "ten" as its header_size.
        openArchive(Fixtures::MpqBuilder().add("monsters\\handmade.cel", CelEncoder::plain({"\x01\x02"})));
        CaptureStdout();
        std::optional<Cel::CelFile> file;
        EXPECT_NO_THROW(file.emplace("monsters/handmade.cel"));
        std::string said = GetCapturedStdout();
        // Each bad key is reported on stdout with the full ini path, the section and the key name.
        const std::string ini = Misc::getResourcesPath().str() + "/cel.ini";
        for (const char* key : {"height", "header_size"})
            EXPECT_NE(said.find("Settings file \"" + ini + "\": section [handmade], key " + key), std::string::npos)
                << said;
        ASSERT_TRUE(file);
        ASSERT_EQ(file->numFrames(), 1u);
        EXPECT_EQ((*file)[0].width, 4) << "the width was a number";
        // The height falls back to 0 and the width of 4 is kept, so one bad key does not discard
        // the whole section.
        EXPECT_EQ((*file)[0].height, 0) << "the default";
    }

    TEST_F(CelFileTest, aSpriteFileLargerThanAnyRealOneIsNotReadAndIsNamed)
    {
        // One frame announced at the start of 65 MiB that take no space.
        openArchive(Fixtures::MpqBuilder());
        std::string huge = mDir.file("huge.cel");
        // The 12-byte prefix is the frame count followed by the first two offsets of a one-frame
        // file. The rest of the 65 MiB is a hole in the file.
        Fixtures::makeSparseFile(huge, (65u << 20), CelEncoder::plain({"\x01"}).substr(0, 12));
        CaptureStderr();
        Cel::CelFile file(huge);
        EXPECT_EQ(file.numFrames(), 0u);
        // 65 << 20 is 68157440 bytes, just above the 64 MiB limit of 67108864.
        EXPECT_EQ(GetCapturedStderr(), "File " + huge +
                                           " is 68157440 bytes, more than the 67108864 a level or sprite "
                                           "file may have; it is not read\n");
    }

    TEST_F(CelFileTest, aBrokenEntryIsRefusedWithoutFrames)
    {
        // The contents form a well-formed one-frame container. This path still yields the
        // broken-file message and no frames.
        openArchive(Fixtures::MpqBuilder().add("monsters\\dmagew.cl2", Cl2Encoder::plain({"\x01"})));
        CaptureStderr();
        Cel::CelFile file("monsters/dmagew.cl2");
        EXPECT_NE(GetCapturedStderr().find("Attempt to open broken file monsters/dmagew.cl2."), std::string::npos);
        EXPECT_EQ(file.numFrames(), 0u);
    }

    TEST_F(CelFileTest, aPaletteFileFillsWhatItHolds)
    {
        PaletteBuilder full = PaletteBuilder::distinct(9);
        // 700 of the 768 bytes: 700 / 3 gives 233 complete entries in 699 bytes, and byte 699 is
        // the red of entry 233.
        openArchive(Fixtures::MpqBuilder().add("short.pal", full.bytes().substr(0, 700)));
        Cel::Pal palette("short.pal");
        for (uint8_t i = 0; i < 233; i++)
            EXPECT_EQ(palette[i], Cel::Colour(full.red(i), full.green(i), full.blue(i), true)) << int(i);
        // Entry 233 has its red but zero green and blue. Entries 234 to 255 keep the default
        // Colour.
        EXPECT_EQ(palette[233], Cel::Colour(full.red(233), 0, 0, true));
        for (int i = 234; i < 256; i++)
            EXPECT_EQ(palette[uint64_t(i)], Cel::Colour()) << i;

        CaptureStderr();
        Cel::Pal missing("none.pal");
        std::string expected = "File none.pal not found\n";
        // Even with no file, the palette still asks for each of its 768 bytes, and each request
        // logs one line.
        for (int i = 0; i < 768; i++)
            expected += "KzFileWrapper::read8: kzFile is NULL.\n";
        EXPECT_EQ(GetCapturedStderr(), expected);
        EXPECT_EQ(missing[0], Cel::Colour());
        EXPECT_EQ(missing[255], Cel::Colour());
    }

    // Little-endian encoding into four bytes. For example, 100 becomes 0x64 followed by three zero
    // bytes.
    std::string u32(uint32_t value)
    {
        std::string out;
        for (int i = 0; i < 4; i++)
            out.push_back(char((value >> (8 * i)) & 0xFF));
        return out;
    }

    // Copies each frame into a string so whole frame lists can be compared with EXPECT_EQ.
    std::vector<std::string> framesOf(const Cel::RawFrames& raw)
    {
        std::vector<std::string> frames;
        for (size_t i = 0; i < raw.size(); i++)
            frames.emplace_back(raw[i].begin(), raw[i].end());
        return frames;
    }

    TEST(SpriteContainer, plainAndGroupedFilesSplitIntoTheirFrames)
    {
        // The third frame is empty, to check that a zero-length frame keeps its place. For a plain
        // file, the animation length equals the frame count.
        std::vector<std::string> six = {"a", "bb", "", "cccc", "d", "ee"};
        Cel::RawFrames plain = CelDecoder::splitFrames(bytes(CelEncoder::plain(six)), 0);
        EXPECT_EQ(framesOf(plain), six);
        EXPECT_EQ(plain.animationLength, 6);

        std::vector<std::vector<std::string>> groups;
        std::vector<std::string> all;
        for (int group = 0; group < 8; group++)
        {
            groups.emplace_back();
            for (int i = 0; i <= group; i++)
            {
                groups.back().push_back(std::string(size_t(i + 1), char('a' + group)));
                all.push_back(groups.back().back());
            }
        }
        // With a header size of 10, the headers that Cl2Encoder::grouped writes are stripped, and
        // the 36 frames come back in group order.
        Cel::RawFrames grouped = CelDecoder::splitFrames(bytes(Cl2Encoder::grouped(groups, 10)), 10);
        EXPECT_EQ(framesOf(grouped), all);
        EXPECT_EQ(grouped.animationLength, 8);
    }

    TEST(SpriteContainer, theHeaderIsSkippedAtTheStartOfEachFrame)
    {
        // 23 frames put the first at offset 100, right after the table.
        std::string file = u32(23) + u32(100) + u32(150);
        for (uint32_t i = 2; i <= 23; i++)
            file += u32(150 + 10 * (i - 1));
        ASSERT_EQ(file.size(), 100u);
        // The 270 body bytes give a 50-byte frame 0 and 22 frames of 10 bytes each, ending at 370.
        for (int i = 0; i < 50 + 22 * 10; i++)
            file.push_back(char(i));
        Cel::RawFrames frames = CelDecoder::splitFrames(bytes(file), 10);
        ASSERT_EQ(frames.size(), 23u);
        // Frame 0 spans 100 to 150, and without its 10-byte header it is bytes 110 to 150. Frame 1
        // is 10 bytes, all header, so it is left empty.
        EXPECT_EQ(std::string(frames[0].begin(), frames[0].end()), file.substr(110, 40));
        EXPECT_TRUE(frames[1].empty());
    }

    TEST(SpriteContainer, readingStopsAtTheFirstFrameTheFileCannotHold)
    {
        std::vector<std::vector<std::string>> groups(8, std::vector<std::string>{"0123456789abc", "0123456789xyz"});
        // Group 1's second frame is shorter than the header.
        groups[1][1] = "short";
        std::string grouped = Cl2Encoder::grouped(groups, 0);

        // The table for 0x40000000 frames alone would be about 4 GiB, far beyond the 12-byte file.
        std::string huge = u32(0x40000000) + u32(12) + u32(13);
        // The table ends at 20. Frame 0's 2 bytes fit within the 26-byte file, but the second
        // frame would run to offset 4000, so only one frame is kept. Its animation length is 0.
        std::string beyond = u32(3) + u32(16) + u32(18) + u32(4000) + u32(4002) + "abcdef";
        std::string allOnes = u32(0xFFFFFFFF) + u32(8) + u32(8);
        struct
        {
            const char* what;
            std::string file;
            int32_t headerSize;
            size_t frames;
            int32_t animationLength;
        } cases[] = {
            {"negative size: later groups are not read", grouped, 10, 3, 2},
            {"a table larger than the file", huge, 0, 0, 0},
            {"an offset past the end", beyond, 0, 1, 0},
            {"a count of 0xFFFFFFFF", allOnes, 0, 0, 0},
            {"an empty file", "", 0, 0, 0},
            {"a lone count", u32(0), 0, 0, 0},
            {"no frames", u32(0) + u32(8), 0, 0, 0},
        };
        for (const auto& c : cases)
        {
            Cel::RawFrames frames = CelDecoder::splitFrames(bytes(c.file), c.headerSize);
            EXPECT_EQ(frames.size(), c.frames) << c.what;
            EXPECT_EQ(frames.animationLength, c.animationLength) << c.what;
            // In every case here, the stored bytes are no more than the input size.
            EXPECT_LE(frames.bytes.size(), c.file.size()) << c.what;
        }
    }

    TEST(SpriteContainer, framesFollowOneAnotherWhateverTheFirstOffsetSays)
    {
        // The first offset points into the table: frames are still read from
        // the end of the table, and what lies past the end of the file is zero.
        std::string file = u32(1) + u32(0) + u32(20) + "12345678";
        Cel::RawFrames frames = CelDecoder::splitFrames(bytes(file), 0);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(std::string(frames[0].begin(), frames[0].end()), "12345678" + std::string(12, '\0'));
    }

    TEST(SpriteContainer, aPlainFileWhoseCountIs32IsReadAsGrouped)
    {
        std::vector<std::string> thirtyTwo(32, "x");
        // A count of 32 is read as the start of a grouped file, so the 32 plain frames do not come
        // back as 32.
        Cel::RawFrames frames = CelDecoder::splitFrames(bytes(CelEncoder::plain(thirtyTwo)), 0);
        EXPECT_NE(frames.size(), 32u);
    }
}
