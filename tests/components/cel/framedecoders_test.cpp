/*
 * Checks the sprite frame decoders of CelDecoder both byte by byte and by round trips. Fixture
 * encoders turn indexed frames into CEL, CL2 and tile bytes. Each decoder then writes into a blank
 * frame of the size the reader would give, and the pixels are compared with the palette colours of
 * the expected indexes. Frames start from blankFrame, so pixels a decoder never reaches keep the
 * default colour, which tells skipped pixels apart from transparent ones. A last test, without the
 * fixture, covers how getFrameDecoder picks a decoder from the file name, the data size, the frame
 * index and the padding bytes.
 */
#include <components/cel/celdecoder.h>

#include <tests/components/cel/celtesting.h>

#include <gtest/gtest.h>

namespace
{
    using Cel::CelDecoder;
    using Cel::Colour;
    using CelTesting::blankFrame;
    using CelTesting::bytes;
    using Encoding = Fixtures::CelEncoder::Encoding;

    /// Decoders are tested through a palette file like the ones the product reads.
    class FrameDecoderTest : public testing::Test
    {
    protected:
        // Gives the expected colour of an index from the builder's own bytes rather than from
        // mPalette, so a palette that loads wrongly shows up as a mismatch; negative indexes stand
        // for transparent pixels.
        Colour colour(int16_t index) const { return CelTesting::colourOf(mPaletteBytes, index); }

        // Members initialise in declaration order: mDir must exist before mPalette writes
        // palette.pal into it, and mPaletteBytes must be built before it is written, so these
        // three lines must keep their order.
        Fixtures::TempDir mDir;
        Fixtures::PaletteBuilder mPaletteBytes = Fixtures::PaletteBuilder::distinct(3);
        Cel::Pal mPalette = CelTesting::loadPalette(mDir, mPaletteBytes);
    };

    TEST_F(FrameDecoderTest, theByteExamplesDecodeToTheirColours)
    {
        const Colour t = Colour::transparent();
        // Worked CEL case: 0x02 copies the next two indexes, 0xFE read as a signed byte is -2 and
        // gives two transparent pixels, and 0x01 copies one more, five pixels in all. In the CL2
        // case 0x03 gives three transparent pixels, 0xBD repeats the next byte twice and 0xFE
        // copies two bytes, seven pixels in all.
        struct
        {
            const char* what;
            CelDecoder::FrameDecoder decoder;
            std::vector<uint8_t> data;
            std::vector<Colour> pixels;
        } cases[] = {
            {"CEL runs",
             CelDecoder::decodeFrameType1,
             {0x02, 0x10, 0x11, 0xFE, 0x01, 0x12},
             {colour(0x10), colour(0x11), t, t, colour(0x12)}},
            {"CEL empty literal run", CelDecoder::decodeFrameType1, {0x00, 0x01, 0x05, 0x80}, {colour(5), t}},
            {"CL2 runs",
             CelDecoder::decodeFrameType6,
             {0x03, 0xBD, 0x07, 0xFE, 0x21, 0x22},
             {t, t, t, colour(7), colour(7), colour(0x21), colour(0x22)}},
            {"CL2 0xBE repeats once", CelDecoder::decodeFrameType6, {0xBE, 0x09, 0xBE, 0x0A}, {colour(9), colour(10)}},
            {"CL2 0xFF copies one", CelDecoder::decodeFrameType6, {0xFF, 0x09, 0x00, 0x01}, {colour(9), t}},
        };
        for (const auto& c : cases)
        {
            // The frame is one row exactly as wide as the expected pixels, so a decoder that
            // writes too few pixels leaves defaults that fail the equality; the trailing 0x80 of
            // the second case shows a transparent run cut to the one pixel left.
            Cel::CelFrame frame = blankFrame(int32_t(c.pixels.size()), 1);
            c.decoder(c.data, mPalette, frame);
            EXPECT_EQ(frame.pixels, c.pixels) << c.what;
        }
    }

    TEST_F(FrameDecoderTest, cl2LongRunsHaveTheirFullLengths)
    {
        // 0x80 repeats 63 times, 0xBF copies 65 bytes: 128 pixels in all.
        std::vector<uint8_t> data = {0x80, 0x44, 0xBF};
        // Indexes 100 to 164 make every copied pixel distinct, so a copy that starts at the wrong
        // byte or stops one short is caught.
        for (int i = 0; i < 65; i++)
            data.push_back(uint8_t(100 + i));
        Cel::CelFrame frame = blankFrame(128, 1);
        CelDecoder::decodeFrameType6(data, mPalette, frame);
        for (int i = 0; i < 63; i++)
            EXPECT_EQ(frame.pixels[size_t(i)], colour(0x44)) << i;
        for (int i = 0; i < 65; i++)
            EXPECT_EQ(frame.pixels[size_t(63 + i)], colour(int16_t(100 + i))) << i;
    }

    TEST_F(FrameDecoderTest, type2RowsFollowTheLeftTriangle)
    {
        Fixtures::IndexedFrame tile = Fixtures::CelEncoder::sampleTile(Encoding::tileLeft544, 5);
        std::vector<uint8_t> raw = bytes(Fixtures::CelEncoder::encode(tile, Encoding::tileLeft544));
        ASSERT_EQ(raw.size(), 544u);
        // Row 15 (the widest) is 32 data pixels right after row 14's, with no
        // padding in between: 2 + 2 + 4 + ... + 2 + 30 bytes come before it.
        size_t row15 = 0;
        // The loop sums to 256: rows 0 to 14 hold 2, 4, ... 30 data bytes (240), plus 2 padding
        // bytes on each of the eight even rows (16).
        for (int32_t row = 0; row < 15; row++)
            row15 += size_t((row % 2 == 0 ? 2 : 0) + 2 * (row + 1));
        Cel::CelFrame frame = blankFrame(32, 32);
        CelDecoder::decodeFrameType2(raw, mPalette, frame);
        // Row 15, counted from the bottom, must show those raw bytes as palette indexes, and every
        // pixel of the top row 31 is expected to be transparent.
        for (int32_t x = 0; x < 32; x++)
        {
            EXPECT_EQ(frame.pixels[size_t(15 * 32 + x)], colour(raw[row15 + size_t(x)])) << x;
            EXPECT_EQ(frame.pixels[size_t(31 * 32 + x)], Colour::transparent()) << x;
        }
    }

    TEST_F(FrameDecoderTest, encodedFramesRoundTripInEveryEncodingAndSize)
    {
        // Each limits set pushes the encoders into a different mix of run kinds and lengths; {}
        // uses the default-constructed limits.
        const Fixtures::CelRunLimits celLimits[] = {{}, {1, 1}, {3, 5}};
        const Fixtures::Cl2RunLimits cl2Limits[] = {{}, {1, 1, 1, 1}, {5, 63, 65, 64}, {127, 2, 3, 2}};
        // Sizes range from a single pixel to widths and heights above 255 and to very flat and
        // very tall frames.
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {7, 3}, {32, 32}, {96, 96}, {200, 5}, {3, 300}};

        for (uint32_t seed = 0; seed < 6; seed++)
        {
            for (auto [width, height] : sizes)
            {
                Fixtures::IndexedFrame frame = Fixtures::IndexedFrame::sample(width, height, seed);
                for (const auto& limits : celLimits)
                {
                    auto raw = bytes(Fixtures::CelEncoder::encode(frame, Encoding::runLength, limits));
                    Cel::CelFrame decoded = blankFrame(width, height);
                    CelDecoder::decodeFrameType1(raw, mPalette, decoded);
                    EXPECT_TRUE(CelTesting::sameFrame(decoded, frame, mPaletteBytes))
                        << "CEL " << width << "x" << height << " seed " << seed << " literal " << limits.literal;
                }
                for (const auto& limits : cl2Limits)
                {
                    auto raw = bytes(Fixtures::Cl2Encoder::encode(frame, limits));
                    Cel::CelFrame decoded = blankFrame(width, height);
                    CelDecoder::decodeFrameType6(raw, mPalette, decoded);
                    EXPECT_TRUE(CelTesting::sameFrame(decoded, frame, mPaletteBytes))
                        << "CL2 " << width << "x" << height << " seed " << seed << " repeatFrom " << limits.repeatFrom;
                }
            }

            // Tile encodings have a fixed byte count whatever the seed, and every tile decodes
            // into a 32x32 frame.
            struct
            {
                Encoding encoding;
                CelDecoder::FrameDecoder decoder;
                size_t size;
            } tiles[] = {
                {Encoding::rawSquare, CelDecoder::decodeFrameType0, 1024},
                {Encoding::tileLeft544, CelDecoder::decodeFrameType2, 544},
                {Encoding::tileRight544, CelDecoder::decodeFrameType3, 544},
                {Encoding::tileLeft800, CelDecoder::decodeFrameType4, 800},
                {Encoding::tileRight800, CelDecoder::decodeFrameType5, 800},
            };
            for (const auto& tile : tiles)
            {
                Fixtures::IndexedFrame frame = Fixtures::CelEncoder::sampleTile(tile.encoding, seed);
                auto raw = bytes(Fixtures::CelEncoder::encode(frame, tile.encoding));
                // ASSERT stops the whole test at the first wrong size, which skips the remaining
                // tiles and seeds.
                ASSERT_EQ(raw.size(), tile.size);
                Cel::CelFrame decoded = blankFrame(32, 32);
                tile.decoder(raw, mPalette, decoded);
                EXPECT_TRUE(CelTesting::sameFrame(decoded, frame, mPaletteBytes))
                    << "tile encoding " << int(tile.encoding) << " seed " << seed;
            }
        }
    }

    TEST_F(FrameDecoderTest, thePairedTileOperationsMatchTheSeparateOnes)
    {
        // Left and right tiles of both sizes go through the separate type 2 to 5 functions and
        // through the paired ones with the left flag; a byte count of 544 or 800 picks which pair
        // applies.
        for (auto [encoding, left] : {std::pair{Encoding::tileLeft544, true},
                                      {Encoding::tileRight544, false},
                                      {Encoding::tileLeft800, true},
                                      {Encoding::tileRight800, false}})
        {
            auto raw = bytes(Fixtures::CelEncoder::encode(Fixtures::CelEncoder::sampleTile(encoding, 9), encoding));
            Cel::CelFrame separate = blankFrame(32, 32);
            Cel::CelFrame paired = blankFrame(32, 32);
            if (raw.size() == 544)
            {
                (left ? CelDecoder::decodeFrameType2 : CelDecoder::decodeFrameType3)(raw, mPalette, separate);
                CelDecoder::decodeFrameType2or3(raw, mPalette, paired, left);
            }
            else
            {
                (left ? CelDecoder::decodeFrameType4 : CelDecoder::decodeFrameType5)(raw, mPalette, separate);
                CelDecoder::decodeFrameType4or5(raw, mPalette, paired, left);
            }
            EXPECT_EQ(separate.pixels, paired.pixels) << int(encoding);
        }
    }

    TEST_F(FrameDecoderTest, runsAreCutAtTheFrameEndAndTheDataEnd)
    {
        // d marks pixels the decoder never touched, because blankFrame fills with Colour(), while
        // t is what a decoder writes for transparency.
        const Colour d; // the default pixel
        const Colour t = Colour::transparent();
        // Traced examples: CL2 0x01 then 0xBE writes one transparent pixel and then stops, because
        // the repeat has no byte to repeat, which leaves two defaults. CL2 0xFC with only 0x06
        // after it copies that single byte. Tile type 4 given no data still yields four
        // transparent pixels.
        struct
        {
            const char* what;
            CelDecoder::FrameDecoder decoder;
            std::vector<uint8_t> data;
            std::vector<Colour> pixels;
        } cases[] = {
            {"CEL literal past the frame", CelDecoder::decodeFrameType1, {0x05, 1, 2, 3, 4, 5}, {colour(1), colour(2)}},
            {"CEL literal past the data", CelDecoder::decodeFrameType1, {0x05, 1, 2}, {colour(1), colour(2), d, d}},
            {"CEL transparency past the frame", CelDecoder::decodeFrameType1, {0x80, 0x01, 0x07}, {t, t, t}},
            {"CL2 repeat past the frame", CelDecoder::decodeFrameType6, {0x80, 0x03}, {colour(3), colour(3)}},
            {"CL2 repeat without its byte", CelDecoder::decodeFrameType6, {0x01, 0xBE}, {t, d, d}},
            {"CL2 literal past the data", CelDecoder::decodeFrameType6, {0xFC, 0x06}, {colour(6), d, d}},
            {"CL2 transparency past the frame", CelDecoder::decodeFrameType6, {0x7F, 0xFF, 0x01}, {t, t}},
            {"raw square bigger than the frame", CelDecoder::decodeFrameType0, {1, 2, 3, 4, 5}, {colour(1), colour(2)}},
            {"tile type 2 in a tiny frame", CelDecoder::decodeFrameType2, std::vector<uint8_t>(544, 9), {t, t, t}},
            {"tile type 5 in a tiny frame",
             CelDecoder::decodeFrameType5,
             std::vector<uint8_t>(800, 9),
             {colour(9), colour(9), t}},
            {"tile type 4 on no data", CelDecoder::decodeFrameType4, {}, {t, t, t, t}},
        };
        for (const auto& c : cases)
        {
            Cel::CelFrame frame = blankFrame(int32_t(c.pixels.size()), 1);
            c.decoder(c.data, mPalette, frame);
            EXPECT_EQ(frame.pixels, c.pixels) << c.what;
        }
    }

    TEST_F(FrameDecoderTest, everyPrefixOfAFrameDecodesToThePixelsItReaches)
    {
        // A frame cut anywhere decodes what its data reaches and leaves the
        // rest at the default, in every encoding.
        Fixtures::IndexedFrame frame = Fixtures::IndexedFrame::sample(32, 32, 11);
        struct
        {
            CelDecoder::FrameDecoder decoder;
            std::string data;
        } encoded[] = {
            {CelDecoder::decodeFrameType1, Fixtures::CelEncoder::encode(frame, Encoding::runLength)},
            {CelDecoder::decodeFrameType6, Fixtures::Cl2Encoder::encode(frame)},
            {CelDecoder::decodeFrameType2,
             Fixtures::CelEncoder::encode(Fixtures::CelEncoder::sampleTile(Encoding::tileLeft544, 1),
                                          Encoding::tileLeft544)},
            {CelDecoder::decodeFrameType5,
             Fixtures::CelEncoder::encode(Fixtures::CelEncoder::sampleTile(Encoding::tileRight800, 1),
                                          Encoding::tileRight800)},
        };
        for (const auto& e : encoded)
        {
            // The full decode is the reference: a prefix may leave a pixel at Colour() or write
            // what the full decode wrote there, and nothing else.
            Cel::CelFrame whole = blankFrame(32, 32);
            e.decoder(bytes(e.data), mPalette, whole);
            // Lengths run from 0 to one short of the full size, so every cut point is tried,
            // including no data at all; the full length is already covered by whole.
            for (size_t length = 0; length < e.data.size(); length++)
            {
                Cel::CelFrame part = blankFrame(32, 32);
                e.decoder(bytes(e.data.substr(0, length)), mPalette, part);
                for (size_t i = 0; i < part.pixels.size(); i++)
                {
                    if (!(part.pixels[i] == Colour()) && !(part.pixels[i] == whole.pixels[i]))
                    {
                        ADD_FAILURE() << "prefix " << length << " wrote a wrong pixel " << i;
                        // Only one failure is reported per prefix, so a cut that shifts many
                        // pixels does not flood the log.
                        break;
                    }
                }
            }
        }
    }

    // No fixture is needed: getFrameDecoder takes only the name, the raw bytes and the index, and
    // the cases compare the function pointer it returns.
    TEST(FrameDecoderChoice, followsTheFileNameTheSizeTheIndexAndThePadding)
    {
        std::vector<uint8_t> zeros544(544, 0);
        std::vector<uint8_t> noPadding544(544, 7);
        std::vector<uint8_t> rightPadding544(544, 7);
        // Zero bytes at these offsets make the 544-byte data read as padded on the right, which
        // the cases expect to give type 3; leftPadding800 does the same on the left for 800 bytes.
        for (size_t offset : {2, 3, 14, 15, 34, 35, 62, 63, 98, 99, 142, 143, 194, 195, 254, 255})
            rightPadding544[offset] = 0;
        std::vector<uint8_t> leftPadding800(800, 7);
        for (size_t offset : {0, 1, 8, 9, 24, 25, 48, 49, 80, 81, 120, 121, 168, 169, 224, 225})
            leftPadding800[offset] = 0;
        // rightPadding800 keeps the 544-byte padding pattern in its first bytes and fills the rest
        // with 7.
        std::vector<uint8_t> rightPadding800 = rightPadding544;
        rightPadding800.resize(800, 7);
        std::vector<uint8_t> square(1024, 7);

        // Neighbouring indexes such as 147 and 148 in l1.cel, or 2593 and 2594 in town.cel, pin
        // where the choice switches between type 0 and type 1. l3.cel stays at type 0 at both
        // ends. Other names and a 543-byte size fall back to type 1, and names ending in cl2 take
        // type 6 whatever the data.
        struct
        {
            std::string name;
            const std::vector<uint8_t>& raw;
            int32_t index;
            CelDecoder::FrameDecoder expected;
        } cases[] = {
            {"l1.cel", square, 148, CelDecoder::decodeFrameType1},
            {"l1.cel", square, 147, CelDecoder::decodeFrameType0},
            {"l2.cel", square, 1411, CelDecoder::decodeFrameType1},
            {"l4.cel", square, 639, CelDecoder::decodeFrameType1},
            {"town.cel", square, 2593, CelDecoder::decodeFrameType1},
            {"town.cel", square, 2594, CelDecoder::decodeFrameType0},
            {"l3.cel", square, 148, CelDecoder::decodeFrameType0},
            {"l3.cel", square, 2328, CelDecoder::decodeFrameType0},
            {"l2.cel", zeros544, 0, CelDecoder::decodeFrameType2}, // the left test comes first
            {"l2.cel", rightPadding544, 0, CelDecoder::decodeFrameType3},
            {"l2.cel", noPadding544, 0, CelDecoder::decodeFrameType1},
            {"l4.cel", leftPadding800, 0, CelDecoder::decodeFrameType4},
            {"l4.cel", rightPadding800, 0, CelDecoder::decodeFrameType5},
            {"town.cel", square, -1, CelDecoder::decodeFrameType0},
            {"l1s.cel", zeros544, 0, CelDecoder::decodeFrameType1}, // not a level tile file
            {"l1s.cel", square, 5, CelDecoder::decodeFrameType1},
            {"towns.cel", zeros544, 0, CelDecoder::decodeFrameType1},
            {"l1.cel", std::vector<uint8_t>(543, 0), 0, CelDecoder::decodeFrameType1},
            {"warrior.cl2", zeros544, 0, CelDecoder::decodeFrameType6},
            {"thing.xcl2", square, 0, CelDecoder::decodeFrameType6},
            {"l1.cel2", square, 0, CelDecoder::decodeFrameType1},
        };
        for (const auto& c : cases)
            EXPECT_EQ(CelDecoder::getFrameDecoder(c.name, c.raw, c.index), c.expected)
                << c.name << " size " << c.raw.size() << " index " << c.index;
    }
}
