/*
 * Checks the GIF writer end to end. writeGif drives gif_start, gif_frame and gif_end the way the
 * sprite export does, and each test then inspects the file as raw bytes, through giflib as an
 * independent decoder, or through ImageMagick when it is installed. imageDataOffsets walks the
 * block layout to find each frame's LZW data, and readCodeStream re-reads those codes with the
 * decoder's width rule to check code widths, clear codes and sub-block sizes. decodedFrame and
 * expectSamePicture turn a decoded frame back into colours and compare it with what was written,
 * treating the key colour and alpha 0 as transparent. The last tests call the LZW encoder and the
 * palette searches directly.
 */
#include <components/render/gifwriter.h>

#include <tests/fixtures/rgbaimage.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace
{
    using Fixtures::Rgba;
    using Fixtures::RgbaImage;
    using Bytes = std::vector<uint8_t>;

    // The key colour writeGif passes to every frame; a fully opaque pixel of exactly this colour
    // is expected back as transparent.
    constexpr Rgba green{0, 255, 0, 255};
    // What decodedFrame leaves at a transparent index, and so what every transparent pixel must
    // compare equal to.
    constexpr Rgba clear{0, 0, 0, 0};

    // Copies the characters as bytes, for comparing whole files and building expected headers.
    Bytes bytesOf(const std::string& text)
    {
        return Bytes(text.begin(), text.end());
    }

    struct Frame
    {
        // Held by reference, so the image must outlive the frame list; the tests build both in one
        // expression.
        const RgbaImage& image;
        // Passed to gif_frame for every frame, the first included; single frames left at true
        // still come out with only the global table, as the byte test shows.
        bool localPalette = true;
    };

    /// Writes the frames as the sprite export does: key colour pure green,
    /// delay 10, a local table for later frames unless a frame says otherwise.
    void writeGif(const std::string& path, const std::vector<Frame>& frames, int16_t repeat = 0,
                  int32_t numColors = 256)
    {
        // The canvas size comes from frame 0 alone; gif_frame is given only the pixel data, so
        // every later frame must have the same width and height.
        Render::gif_writer_t gif =
            Render::gif_start(path.c_str(), frames[0].image.width(), frames[0].image.height(), repeat, numColors);
        // Delay 10 and key colour (0, 255, 0) for every frame, matching the graphic control checks
        // below.
        for (const Frame& f : frames)
            Render::gif_frame(&gif, f.image.data(), 10, f.localPalette, 0, 255, 0);
        // Finishes the file; a write that failed earlier is reported here, as the /dev/full test
        // expects.
        Render::gif_end(&gif);
    }

    /// A GIF read back by giflib, an independent decoder.
    struct GifCloser
    {
        void operator()(GifFileType* gif) const
        {
            // The close status is not checked; only a failed open or slurp counts as a failure.
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    };
    using DecodedGif = std::unique_ptr<GifFileType, GifCloser>;

    DecodedGif decode(const std::string& path)
    {
        int error = 0;
        // DGifSlurp reads every frame with its raster and extensions into memory, so callers can
        // index SavedImages afterwards.
        DecodedGif gif(DGifOpenFileName(path.c_str(), &error));
        if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        {
            // A non-fatal failure plus a null result: callers must ASSERT_TRUE the pointer, and
            // the unique_ptr still closes a file that opened but failed to slurp.
            ADD_FAILURE() << "giflib cannot read " << path;
            return nullptr;
        }
        return gif;
    }

    /// Frame k as colours: its own table when it has one, else the global one;
    /// the transparent index as alpha 0.
    RgbaImage decodedFrame(GifFileType* gif, int k)
    {
        const SavedImage& image = gif->SavedImages[k];
        // A frame's own table takes precedence over the global one, as a decoder shows it.
        const ColorMapObject* table = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control;
        DGifSavedExtensionToGCB(gif, k, &control);
        RgbaImage out(image.ImageDesc.Width, image.ImageDesc.Height);
        for (int32_t y = 0; y < out.height(); y++)
            for (int32_t x = 0; x < out.width(); x++)
            {
                // Rows are packed with the frame's own width; frame offsets are not applied, since
                // the writer places each frame at 0, 0 as the byte test shows.
                int index = image.RasterBits[y * out.width() + x];
                const GifColorType& c = table->Colors[index];
                // Transparent pixels stay untouched in the new image, whose unset pixels the tests
                // treat as (0, 0, 0, 0).
                if (index != control.TransparentColor)
                    out.set(x, y, {c.Red, c.Green, c.Blue, 255});
            }
        return out;
    }

    /// Opaque pixels keep their colour, transparent ones read back as (0, 0, 0, 0).
    void expectSamePicture(const RgbaImage& written, const RgbaImage& read, const std::string& what)
    {
        // ASSERT only returns from this helper; the calling test goes on.
        ASSERT_EQ(read.width(), written.width()) << what;
        ASSERT_EQ(read.height(), written.height()) << what;
        int mismatches = 0;
        for (int32_t y = 0; y < written.height(); y++)
            for (int32_t x = 0; x < written.width(); x++)
            {
                Rgba w = written.at(x, y);
                // Only an exact match with opaque green counts as key: (0, 255, 0, 1) is not
                // folded to clear here.
                Rgba expected = w.a == 0 || w == green ? clear : w;
                // The short-circuit means the counter moves only on a mismatch, and only the first
                // five are reported one by one; the total is checked below.
                if (read.at(x, y) != expected && mismatches++ < 5)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y;
            }
        EXPECT_EQ(mismatches, 0) << what;
    }

    /// Two frames of 300 x 200 in 200 colours at pseudo-random places, one
    /// pixel in ten transparent: enough codes to reach 12 bits and fill the
    /// dictionary several times.
    struct NoisySprite
    {
        std::vector<Rgba> colours = RgbaImage::distinctColours(200, 1);
        // The last argument is the only difference between the two frames, so frame 1 is not a
        // copy of frame 0.
        RgbaImage frame0 = RgbaImage::noise(300, 200, colours, 10, 1);
        RgbaImage frame1 = RgbaImage::noise(300, 200, colours, 10, 2);
    };

    /// Where each frame's LZW data starts, walking the file's blocks.
    std::vector<size_t> imageDataOffsets(const Bytes& file)
    {
        std::vector<size_t> offsets;
        // Skips the 6-byte signature and the 7-byte logical screen descriptor.
        size_t pos = 13;
        // Byte 10 is the screen descriptor's packed field: bit 7 announces a global table of 3 <<
        // (size + 1) bytes, e.g. size 7 gives 3 << 8 = 768.
        if (file[10] & 0x80)
            pos += size_t(3) << ((file[10] & 7) + 1);
        // Sub-blocks are length-prefixed and end with a zero length; at() makes a truncated file
        // throw instead of reading past the end.
        auto skipSubBlocks = [&]
        {
            while (file.at(pos) != 0)
                pos += file[pos] + 1;
            pos++;
        };
        // 0x3B is the trailer; any block that is not an extension (0x21) is taken to be an image
        // descriptor.
        while (file.at(pos) != 0x3B)
        {
            if (file[pos] == 0x21)
            {
                // Steps over the introducer and the label byte to the extension's first sub-block.
                pos += 2;
                skipSubBlocks();
                continue;
            }
            // An image descriptor is 0x2C, four 16-bit fields (left, top, width, height) and the
            // packed byte at offset 9, 10 bytes in all.
            uint8_t packed = file.at(pos + 9);
            pos += 10;
            if (packed & 0x80)
                pos += size_t(3) << ((packed & 7) + 1);
            pos++; // minimum code size
            // The recorded offset is the first sub-block's length byte, right after the minimum
            // code size.
            offsets.push_back(pos);
            skipSubBlocks();
        }
        return offsets;
    }

    /// What the code stream of one frame's image data holds, read code by code
    /// with the decoder's width rule.
    struct CodeStreamFacts
    {
        int32_t widestCode = 0;
        int32_t clearCodes = 0;
        bool sawEnd = false;
        bool fullBlocksBeforeLast = true; ///< every sub-block but the last has 255 bytes
    };

    CodeStreamFacts readCodeStream(const Bytes& file, size_t pos)
    {
        CodeStreamFacts facts;
        Bytes data;
        // Concatenates all sub-blocks' payloads into one bit stream.
        while (file.at(pos) != 0)
        {
            size_t length = file[pos];
            // A block followed by another non-zero length is not the last, so it must hold 255
            // bytes.
            if (file.at(pos + length + 1) != 0 && length != 255)
                facts.fullBlocksBeforeLast = false;
            data.insert(data.end(), file.begin() + std::ptrdiff_t(pos + 1),
                        file.begin() + std::ptrdiff_t(pos + 1 + length));
            pos += length + 1;
        }
        size_t bit = 0;
        // Assumes a minimum code size of 8, as the writer emits: 256 is clear, 257 is end, and the
        // first new dictionary entry is 258.
        int32_t width = 9, nextCode = 258;
        bool firstAfterClear = true;
        // Stops once the remaining bits cannot hold a whole code, so trailing padding is not read
        // as a code.
        while (bit + size_t(width) <= data.size() * 8)
        {
            int32_t code = 0;
            for (int32_t i = 0; i < width; i++, bit++)
                code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
            facts.widestCode = std::max(facts.widestCode, width);
            if (code == 256)
            {
                facts.clearCodes++;
                width = 9;
                nextCode = 258;
                firstAfterClear = true;
                continue;
            }
            if (code == 257)
            {
                facts.sawEnd = true;
                break;
            }
            // The first code after a clear adds no entry; each later one does until the table
            // holds 4096, and when nextCode reaches 1 << width the following codes are one bit
            // wider. E.g. the 255th code after a clear brings nextCode from 511 to 512, so codes
            // from the 256th on are 10 bits.
            if (!firstAfterClear && nextCode < 4096)
            {
                nextCode++;
                if (nextCode == (1 << width) && width < 12)
                    width++;
            }
            firstAfterClear = false;
        }
        return facts;
    }

    class GifWriter : public ::testing::Test
    {
    protected:
        Fixtures::TempDir dir;
        // Declared after dir so the temporary directory exists before the path inside it is built.
        std::string path = dir.file("out.gif");

        Bytes written() const { return bytesOf(Fixtures::readFile(path)); }
    };

    TEST_F(GifWriter, writesTheTwoByOneSpriteAsExactly827KnownBytes)
    {
        RgbaImage image(2, 1);
        image.set(0, 0, {255, 0, 0, 255});
        writeGif(path, {{image}});

        Bytes expected = bytesOf("GIF89a");
        expected.insert(expected.end(), {0x02, 0x00, 0x01, 0x00, 0xF7, 0x00, 0x00});
        // Global table of 256 entries (packed 0xF7): the key green, the pixel's red, then black
        // from the unset second pixel, zero-filled to 768 bytes.
        expected.insert(expected.end(), {0, 255, 0, 255, 0, 0, 0, 0, 0});
        expected.resize(expected.size() + 253 * 3, 0);
        // Loop extension for repeat 0: sub-block of 3 bytes, id 1, loop count 0.
        expected.insert(expected.end(), {0x21, 0xFF, 0x0B});
        for (char c : std::string("NETSCAPE2.0"))
            expected.push_back(uint8_t(c));
        expected.insert(expected.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
        // Graphic control: packed 0x09 is disposal 2 (restore background) plus the transparency
        // flag, then delay 10 and transparent index 0.
        expected.insert(expected.end(), {0x21, 0xF9, 0x04, 0x09, 0x0A, 0x00, 0x00, 0x00});
        // Image descriptor at 0, 0, size 2 x 1, packed 0: no local table.
        expected.insert(expected.end(), {0x2C, 0, 0, 0, 0, 0x02, 0x00, 0x01, 0x00, 0x00});
        // Codes 256, 1, 0, 257, 0 at 9 bits.
        expected.insert(expected.end(), {0x08, 0x05, 0x00, 0x03, 0x00, 0x08, 0x08, 0x00});
        expected.push_back(0x3B);

        // 13 header + 768 table + 19 loop + 8 control + 10 descriptor + 8 image data + 1 trailer =
        // 827.
        ASSERT_EQ(expected.size(), 827u);
        EXPECT_EQ(written(), expected);
    }

    TEST_F(GifWriter, laterFramesCarryATableOfTheirOwnColoursOrReuseTheFirstFramesTable)
    {
        const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
        RgbaImage first(3, 1), own(3, 1), reused(3, 1);
        first.set(0, 0, red).set(1, 0, blue).set(2, 0, red);
        own.set(0, 0, white).set(1, 0, red);
        // The first frame's global table is green, red, blue, so the reused frame's blue and red
        // read back as indices 2 and 1.
        reused.set(0, 0, blue).set(1, 0, red).set(2, 0, blue);
        writeGif(path, {{first}, {own, true}, {reused, false}});

        Bytes file = written();
        std::vector<size_t> data = imageDataOffsets(file);
        ASSERT_EQ(data.size(), 3u);
        // Each descriptor's packed byte sits just before the code size byte,
        // or before the local table it announces.
        size_t ownTable = data[1] - 1 - 768;
        // 0x87 is the local table flag with size 7, i.e. 256 entries.
        EXPECT_EQ(file[ownTable - 1], 0x87);
        EXPECT_EQ(Bytes(file.begin() + std::ptrdiff_t(ownTable), file.begin() + std::ptrdiff_t(ownTable) + 12),
                  (Bytes{0, 255, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0}))
            << "key, then the frame's colours in scan order: white, red, and black from the transparent pixel";
        // With no local table the packed byte sits directly before the code size byte.
        EXPECT_EQ(file[data[2] - 2], 0x00) << "no local table";

        DecodedGif gif = decode(path);
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif->ImageCount, 3);
        EXPECT_EQ(gif->SColorMap->ColorCount, 256);
        EXPECT_EQ(gif->SavedImages[1].ImageDesc.ColorMap->ColorCount, 256);
        EXPECT_EQ(gif->SavedImages[2].ImageDesc.ColorMap, nullptr);
        EXPECT_EQ(Bytes(gif->SavedImages[2].RasterBits, gif->SavedImages[2].RasterBits + 3), (Bytes{2, 1, 2}));
        for (int k = 0; k < 3; k++)
        {
            GraphicsControlBlock control;
            DGifSavedExtensionToGCB(gif.get(), k, &control);
            EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND);
            EXPECT_EQ(control.DelayTime, 10);
            EXPECT_EQ(control.TransparentColor, 0);
        }
        expectSamePicture(first, decodedFrame(gif.get(), 0), "first");
        expectSamePicture(own, decodedFrame(gif.get(), 1), "own table");
        expectSamePicture(reused, decodedFrame(gif.get(), 2), "reused table");
    }

    TEST_F(GifWriter, visiblePixelsOfTheKeyColourAndAllPixelsOfAlphaZeroBecomeTransparent)
    {
        RgbaImage image(4, 1);
        // Pixel 3 has alpha 1 yet is the key colour, so it goes transparent; pixel 1 has alpha 0,
        // so its colour does not matter.
        image.set(0, 0, green).set(1, 0, {9, 8, 7, 0}).set(2, 0, {9, 8, 7, 255}).set(3, 0, {0, 255, 0, 1});
        writeGif(path, {{image}});

        DecodedGif gif = decode(path);
        ASSERT_TRUE(gif);
        EXPECT_EQ(Bytes(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + 4), (Bytes{0, 0, 1, 0}))
            << "the alpha-0 pixel's colour still takes entry 1, which the visible pixel of that colour uses";
    }

    TEST_F(GifWriter, clampsTheColourCountWhichSetsTheTableSize)
    {
        struct
        {
            int32_t numColors;
            uint8_t packed;
            int tableEntries;
        } cases[] = {
            {-3, 0xF1, 4},    {1, 0xF1, 4},     {2, 0xF1, 4},     {3, 0xF1, 4},      {4, 0xF2, 8},
            {127, 0xF6, 128}, {128, 0xF7, 256}, {255, 0xF7, 256}, {1000, 0xF7, 256},
        };
        // Table entries work out as the smallest power of two above the count, kept between 4 and
        // 256: 3 gives 4, 4 gives 8, 128 gives 256, 1000 is held at 256. The image needs only four
        // entries (key, two colours, black from unset pixels), so every case still decodes.
        RgbaImage image(2, 2);
        image.set(0, 0, {1, 2, 3, 255}).set(1, 0, {4, 5, 6, 255});
        for (const auto& c : cases)
        {
            writeGif(path, {{image}}, 0, c.numColors);
            Bytes file = written();
            EXPECT_EQ(file.at(10), c.packed) << c.numColors;
            DecodedGif gif = decode(path);
            ASSERT_TRUE(gif) << c.numColors;
            EXPECT_EQ(gif->SColorMap->ColorCount, c.tableEntries) << c.numColors;
            expectSamePicture(image, decodedFrame(gif.get(), 0), std::to_string(c.numColors));
        }
    }

    TEST_F(GifWriter, writesTheLoopExtensionOnlyForARepeatCountOfZeroOrMore)
    {
        struct
        {
            int16_t repeat;
            Bytes afterTable;
        } cases[] = {
            {-1, {0x21, 0xF9}},
            {0, {0x21, 0xFF, 0x0B, 'N',  'E',  'T',  'S',  'C',  'A',  'P', 'E',
                 '2',  '.',  '0',  0x03, 0x01, 0x00, 0x00, 0x00, 0x21, 0xF9}},
            {300, {0x21, 0xFF, 0x0B, 'N',  'E',  'T',  'S',  'C',  'A',  'P', 'E',
                   '2',  '.',  '0',  0x03, 0x01, 0x2C, 0x01, 0x00, 0x21, 0xF9}},
        };
        RgbaImage image(1, 1);
        for (const auto& c : cases)
        {
            writeGif(path, {{image}}, c.repeat);
            Bytes file = written();
            // The loop extension, if any, comes straight after the header and the 768-byte global
            // table; 300 repeats are stored little-endian as 0x2C 0x01.
            size_t start = 13 + 768;
            EXPECT_EQ(
                Bytes(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(start + c.afterTable.size())),
                c.afterTable)
                << c.repeat;
        }
    }

    TEST_F(GifWriter, coloursWithNoPlaceInTheTableFallBackToTransparentWithTwoLinesEach)
    {
        // Two colours fit besides the key; the third is one too many, and the
        // second frame reuses the first one's table, which lacks its colour.
        RgbaImage crowded(4, 1), stranger(4, 1);
        crowded.set(0, 0, {1, 2, 3, 255}).set(1, 0, {4, 5, 6, 255}).set(2, 0, {0xAB, 0xCD, 0xEF, 255});
        crowded.set(3, 0, {4, 5, 6, 255});
        stranger.set(0, 0, {0x10, 0, 0x0F, 255}).set(1, 0, {1, 2, 3, 255});

        testing::internal::CaptureStdout();
        writeGif(path, {{crowded}, {stranger, false}}, 0, 2);
        // Unset pixels have alpha 0 and go to the transparent index without a lookup, so only the
        // two missing colours print; the hex is lower case and unpadded.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "index not found for color: ab|cd|ef\nusing transparent index as a fallback\n"
                  "index not found for color: 10|0|f\nusing transparent index as a fallback\n");

        DecodedGif gif = decode(path);
        ASSERT_TRUE(gif);
        // 0xABCDEF fell back to index 0, as did the second frame's unknown colour, while (1, 2, 3)
        // keeps index 1 from the first frame's table.
        EXPECT_EQ(Bytes(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + 4), (Bytes{1, 2, 0, 2}));
        EXPECT_EQ(Bytes(gif->SavedImages[1].RasterBits, gif->SavedImages[1].RasterBits + 4), (Bytes{0, 1, 0, 0}));
    }

    TEST_F(GifWriter, refusesASideOfZeroOrAbove32767WithOneLineAndNoFile)
    {
        struct
        {
            int32_t width, height;
        } cases[] = {{0, 1}, {1, 0}, {32768, 1}, {1, 32768}, {-2, 5}, {70000, 70000}};
        RgbaImage pixels(1, 1);
        for (const auto& c : cases)
        {
            testing::internal::CaptureStdout();
            // A refused writer still goes through gif_frame and gif_end; those calls must add no
            // output, and the 1 x 1 buffer is too small for most of the claimed sizes, so no frame
            // may be drawn.
            Render::gif_writer_t gif = Render::gif_start(path.c_str(), c.width, c.height, 0, 256);
            Render::gif_frame(&gif, pixels.data(), 10, true, 0, 255, 0);
            Render::gif_end(&gif);
            std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Could not WriteGif to " + path +
                                                                  ": the image is " + size +
                                                                  " pixels, each side must be 1 to 32767\n");
            EXPECT_FALSE(std::filesystem::exists(path)) << size;
        }

        // 32767 is the largest side accepted; the last pixel is set so an error at the far edge
        // shows up.
        RgbaImage widest(32767, 1);
        widest.set(32766, 0, {7, 7, 7, 255});
        writeGif(path, {{widest}});
        DecodedGif gif = decode(path);
        ASSERT_TRUE(gif);
        expectSamePicture(widest, decodedFrame(gif.get(), 0), "32767 x 1");
    }

    TEST_F(GifWriter, aFileThatCannotBeOpenedGivesTheErrorLineAndNothingMore)
    {
        // The subdirectory is never created, so opening the file fails.
        std::string unreachable = dir.file("missing/out.gif");
        RgbaImage image(2, 2);
        testing::internal::CaptureStdout();
        writeGif(unreachable, {{image}, {image}});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Could not WriteGif to " + unreachable + "\n");
        EXPECT_FALSE(std::filesystem::exists(unreachable));
    }

    TEST_F(GifWriter, aWriteThatFailsIsReportedWhenTheFileIsClosed)
    {
        // /dev/full accepts the open but fails writes for lack of space, which buffered output may
        // only reveal when the file is closed.
        if (!std::filesystem::exists("/dev/full"))
            GTEST_SKIP() << "no /dev/full";
        RgbaImage image(64, 64);
        testing::internal::CaptureStdout();
        writeGif("/dev/full", {{image}});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Could not WriteGif to /dev/full\n");
    }

    TEST_F(GifWriter, aNoisySpriteReachesTwelveBitCodesAndClearsTheDictionaryInFullSubBlocks)
    {
        NoisySprite sprite;
        writeGif(path, {{sprite.frame0}, {sprite.frame1}});
        Bytes file = written();
        std::vector<size_t> data = imageDataOffsets(file);
        ASSERT_EQ(data.size(), 2u);
        for (size_t k = 0; k < 2; k++)
        {
            CodeStreamFacts facts = readCodeStream(file, data[k]);
            // 12-bit codes mean the dictionary grew past 2048 entries; at least two resets mean it
            // filled its 3838 new entries (258 to 4095) more than once.
            EXPECT_EQ(facts.widestCode, 12) << k;
            EXPECT_GE(facts.clearCodes, 3) << k << ": the opening clear code and at least two resets";
            EXPECT_TRUE(facts.sawEnd) << k;
            EXPECT_TRUE(facts.fullBlocksBeforeLast) << k;
        }

        DecodedGif gif = decode(path);
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif->ImageCount, 2);
        expectSamePicture(sprite.frame0, decodedFrame(gif.get(), 0), "frame 0");
        expectSamePicture(sprite.frame1, decodedFrame(gif.get(), 1), "frame 1");
    }

    TEST_F(GifWriter, imageMagickReadsEveryPixelOfTheNoisySprite)
    {
        std::string convert = Fixtures::findOnPath("convert");
        if (convert.empty())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        NoisySprite sprite;
        writeGif(path, {{sprite.frame0}, {sprite.frame1}});

        const char* searchPath = std::getenv("PATH");
        // "x,y: (...)  #RRGGBBAA  ..." per pixel, 8 bits per channel in the hex part.
        const std::regex pixelLine(R"(^(\d+),(\d+): \([^)]*\)\s+#([0-9A-F]{8})\b)");
        int k = 0;
        for (const RgbaImage* frame : {&sprite.frame0, &sprite.frame1})
        {
            // Only PATH is passed to the child, with a fixed search path if it is unset.
            Fixtures::ProcessResult run =
                Fixtures::runProcess(convert, {"convert", path + "[" + std::to_string(k) + "]", "txt:-"}, dir.path(),
                                     {std::string("PATH=") + (searchPath ? searchPath : "/usr/bin:/bin")});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            RgbaImage read(frame->width(), frame->height());
            int pixels = 0;
            std::istringstream lines(run.out);
            std::string line;
            while (std::getline(lines, line))
            {
                std::smatch m;
                if (!std::regex_search(line, m, pixelLine))
                    continue;
                // The hex field is RRGGBBAA, so the top byte is red.
                uint32_t rgba = uint32_t(std::stoul(m[3], nullptr, 16));
                Rgba c{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
                // Any alpha-0 pixel is folded to clear whatever colour ImageMagick prints, to
                // match expectSamePicture.
                read.set(std::stoi(m[1]), std::stoi(m[2]), c.a == 0 ? clear : c);
                pixels++;
            }
            // Every one of the 60000 pixels must be listed for each frame.
            EXPECT_EQ(pixels, 300 * 200) << "frame " << k;
            expectSamePicture(*frame, read, "frame " + std::to_string(k));
            k++;
        }
    }

    TEST(GifLzw, encodedIndicesReadBackThroughGiflib)
    {
        // Xorshift32 with shifts 13, 17 and 5 from a fixed seed, so each case's indices are the
        // same on every run; rule maps position and state to an index, truncated to a byte.
        auto indices = [](size_t count, auto rule)
        {
            Bytes out(count);
            uint32_t state = 12345;
            for (size_t i = 0; i < count; i++)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                out[i] = uint8_t(rule(i, state));
            }
            return out;
        };
        // Runs of one index build long dictionary phrases, random bytes give mostly fresh codes,
        // and (i / 37) * 11 wraps past 255 through the uint8_t cast.
        struct
        {
            std::string name;
            int32_t width, height;
            Bytes indices;
        } cases[] = {
            {"one pixel", 1, 1, {200}},
            {"one colour for long phrases", 500, 400, indices(200000, [](size_t, uint32_t) { return 7; })},
            {"all 256 indices at random", 300, 200, indices(60000, [](size_t, uint32_t r) { return r; })},
            {"two indices at random", 256, 256, indices(65536, [](size_t, uint32_t r) { return r >> 9 & 1; })},
            {"a repeating ramp", 1000, 50, indices(50000, [](size_t i, uint32_t) { return i % 256; })},
            {"runs of varying length", 640, 100, indices(64000, [](size_t i, uint32_t) { return (i / 37) * 11; })},
        };
        Fixtures::TempDir dir;
        for (const auto& c : cases)
        {
            // A minimal GIF around the encoder's output: a grey ramp as the table.
            std::string path = dir.file("lzw.gif");
            {
                // The inner scope closes the file through GifFileCloser before giflib reads it.
                std::unique_ptr<std::FILE, Render::GifFileCloser> file(std::fopen(path.c_str(), "wb"));
                Bytes head = bytesOf("GIF89a");
                head.insert(head.end(), {uint8_t(c.width), uint8_t(c.width >> 8), uint8_t(c.height),
                                         uint8_t(c.height >> 8), 0xF7, 0, 0});
                // A grey ramp gives each index 0 to 255 a table entry, so any byte fed to the
                // encoder is a valid pixel.
                for (int i = 0; i < 256; i++)
                    head.insert(head.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
                // Descriptor at 0, 0 with no local table, then minimum code size 8; the encoder
                // supplies only the data sub-blocks, so the test adds the zero terminator and
                // trailer after it.
                head.insert(head.end(), {0x2C, 0, 0, 0, 0, uint8_t(c.width), uint8_t(c.width >> 8), uint8_t(c.height),
                                         uint8_t(c.height >> 8), 0x00, 0x08});
                std::fwrite(head.data(), 1, head.size(), file.get());
                Render::gif_lzw_encode(c.indices.data(), int32_t(c.indices.size()), file.get());
                std::fputc(0x00, file.get());
                std::fputc(0x3B, file.get());
            }
            DecodedGif gif = decode(path);
            ASSERT_TRUE(gif) << c.name;
            const SavedImage& image = gif->SavedImages[0];
            EXPECT_EQ(Bytes(image.RasterBits, image.RasterBits + c.indices.size()), c.indices) << c.name;
        }
    }

    TEST(GifPalette, searchesFindTheFirstEqualEntryAmongTheFirstCount)
    {
        // Four entries: the key, then (10, 20, 30) twice with (40, 50, 60) between, so both a
        // duplicate and a count limit can be tested.
        const uint8_t palette[] = {0, 255, 0, 10, 20, 30, 40, 50, 60, 10, 20, 30};
        struct
        {
            std::array<uint8_t, 3> rgb;
            int32_t count;
            bool found;
            int32_t index;
        } cases[] = {
            {{0, 255, 0}, 4, true, 0},   {{10, 20, 30}, 4, true, 1}, {{40, 50, 60}, 4, true, 2},
            {{40, 50, 60}, 2, false, 0}, {{1, 2, 3}, 4, false, 0},   {{0, 255, 0}, 0, false, 0},
        };
        // (10, 20, 30) matches entries 1 and 3 and must give 1; (40, 50, 60) is entry 2, outside a
        // count of 2; a count of 0 finds nothing.
        for (const auto& c : cases)
        {
            std::string what =
                std::to_string(c.rgb[0]) + "," + std::to_string(c.rgb[1]) + " among " + std::to_string(c.count);
            EXPECT_EQ(Render::in_palette(palette, c.count, c.rgb.data()), c.found) << what;
            // get_index prints the two fallback lines and returns 0 when the colour is absent,
            // while in_palette stays silent.
            testing::internal::CaptureStdout();
            EXPECT_EQ(Render::get_index(palette, c.count, c.rgb.data()), c.index) << what;
            char fallback[96];
            std::snprintf(fallback, sizeof(fallback),
                          "index not found for color: %x|%x|%x\nusing transparent index as a fallback\n", c.rgb[0],
                          c.rgb[1], c.rgb[2]);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.found ? "" : fallback) << what;
        }
    }
}
