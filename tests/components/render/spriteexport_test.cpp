/*
 * Checks Render::SpriteGroup's GIF and PNG exports against sprites built in the test itself. SetUp
 * makes the resources, then an Archive holding tiny, cursor, noise and out-of-range sprites over
 * exportPalette. Each test exports one sprite into a temporary directory and reads the file back
 * through giflib, SDL_image, ImageMagick's convert or its raw bytes. expectedPicture turns a
 * bottom-row-first indexed frame into the top-row-first Picture a decoder yields, and cut crops or
 * pads it to the size an export keeps. Failing exports are judged by captured standard output and
 * error and by the target file not existing.
 */
#include <components/render/spritegroup.h>

#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <SDL_image.h>
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace
{
    namespace fs = std::filesystem;
    using RenderTesting::Picture;
    using RenderTesting::rgba;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    // The value every decoder here gives a transparent pixel, and the padding cut adds.
    constexpr uint32_t clear = 0;

    /// The colour of every pixel of a frame as the exports must show it,
    /// rows top first: its palette colour, or (0, 0, 0, 0) when transparent.
    Picture expectedPicture(const Fixtures::IndexedFrame& frame, const Fixtures::PaletteBuilder& palette)
    {
        Picture picture{frame.width, frame.height, {}};
        for (int32_t y = 0; y < frame.height; y++)
            for (int32_t x = 0; x < frame.width; x++)
            {
                // Frames hold their bottom row first, so picture row y reads frame row height - 1
                // - y; for a 29-row frame, picture row 0 is frame row 28.
                int16_t index = frame.at(x, frame.height - 1 - y);
                picture.pixels.push_back(index < 0 ? clear
                                                   : rgba(palette.red(uint8_t(index)), palette.green(uint8_t(index)),
                                                          palette.blue(uint8_t(index)), 255));
            }
        return picture;
    }

    /// The block of `picture` at (x, y), pixels outside it transparent.
    Picture cut(const Picture& picture, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        Picture part{width, height, {}};
        for (int32_t row = y; row < y + height; row++)
            for (int32_t column = x; column < x + width; column++)
                part.pixels.push_back(column < picture.width && row < picture.height ? picture.at(column, row) : clear);
        return part;
    }

    // Deleter for unique_ptr, so the giflib handle is closed on every path out of decodeGif, the
    // throw included; the close error is ignored.
    struct GifCloser
    {
        void operator()(GifFileType* gif) const
        {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    };

    /// Every image of a GIF as giflib decodes it, the transparent index as (0, 0, 0, 0).
    std::vector<Picture> decodeGif(const std::string& path)
    {
        int error = 0;
        std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
        // DGifSlurp reads every image and extension into memory before the loop walks them.
        if (!gif || DGifSlurp(gif.get()) != GIF_OK)
            throw std::runtime_error("giflib cannot read " + path);
        std::vector<Picture> frames;
        for (int k = 0; k < gif->ImageCount; k++)
        {
            const SavedImage& image = gif->SavedImages[k];
            // An image's local colour table wins over the global one.
            const ColorMapObject* table = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            GraphicsControlBlock control;
            // The graphics control block gives image k's transparent index, so a pixel of that
            // index compares as clear instead of its table colour.
            DGifSavedExtensionToGCB(gif.get(), k, &control);
            Picture picture{image.ImageDesc.Width, image.ImageDesc.Height, {}};
            // RasterBits is read as width times height bytes in row order; the image's left and
            // top offsets are not applied.
            for (int p = 0; p < picture.width * picture.height; p++)
            {
                int index = image.RasterBits[p];
                const GifColorType& c = table->Colors[index];
                picture.pixels.push_back(index == control.TransparentColor ? clear : rgba(c.Red, c.Green, c.Blue, 255));
            }
            frames.push_back(picture);
        }
        return frames;
    }

    Picture readPng(const std::string& path)
    {
        // IMG_Load picks the decoder from the file, and pictureOf turns whatever surface format it
        // returns into RGBA words.
        Render::SurfacePtr surface(IMG_Load(path.c_str()));
        if (!surface)
            throw std::runtime_error(IMG_GetError());
        return RenderTesting::pictureOf(*surface);
    }

    std::vector<uint8_t> fileBytes(const std::string& path)
    {
        std::string bytes = Fixtures::readFile(path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    /// A palette with red at index 1 and, from index 2, 200 more distinct
    /// colours, none of them black or the pure green that stands for transparency.
    Fixtures::PaletteBuilder exportPalette()
    {
        Fixtures::PaletteBuilder palette;
        palette.set(1, 255, 0, 0);
        // The red channel equals i, so the 200 colours differ: i = 2 gives (2, 101, 253), i = 201
        // gives (201, 200, 54).
        for (int i = 2; i < 202; i++)
            palette.set(uint8_t(i), uint8_t(i), uint8_t(100 + i / 2), uint8_t(255 - i));
        return palette;
    }

    /// Two 300 x 200 frames of indices 2 to 201 in a pseudo-random pattern,
    /// about one pixel in ten transparent: noise that fills the LZW
    /// dictionary and makes it start again.
    Fixtures::IndexedFrame noiseFrame(uint32_t seed)
    {
        Fixtures::IndexedFrame frame{300, 200, {}};
        // The seed is multiplied once so seeds 1 and 2 start apart; each pixel advances a
        // multiply-add step and drops the lowest eight bits. A roll of 1234 is not a multiple of
        // 10, so it gives index 2 + 123 % 200 = 125.
        uint32_t state = seed * 2654435761u + 1;
        for (int32_t p = 0; p < frame.width * frame.height; p++)
        {
            state = state * 1664525u + 1013904223u;
            uint32_t roll = state >> 8;
            frame.pixels.push_back(roll % 10 == 0 ? int16_t(-1) : int16_t(2 + (roll / 10) % 200));
        }
        return frame;
    }

    /// Two objcurs.cel frames differ in size: frame 0 is 33 x 29, frame 1 32 x 32.
    const char* const cursorsCel = "data/inv/objcurs.cel";

    class SpriteExport : public testing::Test
    {
    protected:
        Fixtures::TempDir dir;
        Fixtures::PaletteBuilder palette = exportPalette();
        // Members are used both to write the archive in SetUp and as the expected pixels, so a
        // change here changes both sides.
        Fixtures::IndexedFrame tiny = RenderTesting::frameFromRows({"1."});
        Fixtures::IndexedFrame cursor0 = Fixtures::IndexedFrame::sample(33, 29, 1);
        Fixtures::IndexedFrame cursor1 = Fixtures::IndexedFrame::sample(32, 32, 2);
        Fixtures::IndexedFrame noise0 = noiseFrame(1);
        Fixtures::IndexedFrame noise1 = noiseFrame(2);
        // Held by pointer so it opens in SetUp after useResources and closes when the fixture is
        // destroyed.
        std::unique_ptr<RenderTesting::Archive> archive;

        void SetUp() override
        {
            RenderTesting::useResources();
            // data/missing.cel is left out of this map; the failure test uses it as a sprite
            // without frames.
            archive = std::make_unique<RenderTesting::Archive>(
                std::map<std::string, std::string>{
                    {RenderTesting::tinyCel, RenderTesting::celFile({tiny})},
                    {cursorsCel, RenderTesting::celFile({cursor0, cursor1})},
                    {RenderTesting::noiseCel, RenderTesting::celFile({noise0, noise1})},
                    {RenderTesting::flatCel, RenderTesting::celFile({RenderTesting::solidFrame(0, 4, 1)})},
                    {RenderTesting::wideCel, RenderTesting::celFile({RenderTesting::solidFrame(40000, 1, 1)})},
                    {RenderTesting::tallCel, RenderTesting::celFile({RenderTesting::solidFrame(1, 40000, 1)})},
                },
                palette);
        }
    };

    TEST_F(SpriteExport, theTwoByOneSpriteBecomesExactly827KnownBytes)
    {
        const std::string path = dir.file("tiny.gif");
        Render::SpriteGroup::toGif(RenderTesting::tinyCel, path);

        // 'GIF89a', then width 2 and height 1 as little-endian 16-bit values, the packed field,
        // the background index and the aspect byte.
        std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '9', 'a', 0x02, 0x00, 0x01, 0x00, 0xF7, 0x00, 0x00};
        const std::vector<uint8_t> table = {0, 255, 0, 255, 0, 0};
        expected.insert(expected.end(), table.begin(), table.end());
        expected.resize(expected.size() + 254 * 3, 0); // black, the transparent pixel's, then the empty rest
        const std::string loop = "NETSCAPE2.0";
        expected.insert(expected.end(), {0x21, 0xFF, 0x0B});
        expected.insert(expected.end(), loop.begin(), loop.end());
        expected.insert(expected.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
        // A graphics control extension, then an image descriptor at 0, 0 sized 2 x 1 with no local
        // table.
        expected.insert(expected.end(), {0x21, 0xF9, 0x04, 0x09, 0x0A, 0x00, 0x00, 0x00});
        expected.insert(expected.end(), {0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});
        // Codes 256, 1, 0, 257, 0 at 9 bits.
        expected.insert(expected.end(), {0x08, 0x05, 0x00, 0x03, 0x00, 0x08, 0x08, 0x00});
        expected.push_back(';');
        // 13 header bytes, 6 + 254 x 3 = 768 for the 256-entry table, 19 for the looping
        // extension, 8 for graphics control, 10 for the descriptor, 8 of image data and the
        // trailer make 827.
        ASSERT_EQ(expected.size(), 827u);
        EXPECT_EQ(fileBytes(path), expected);
    }

    TEST_F(SpriteExport, gifFramesKeepEveryColourAndAreCutToTheFirstFramesSize)
    {
        const std::string path = dir.file("cursors.gif");
        Render::SpriteGroup::toGif(cursorsCel, path);

        // The GIF is decoded with giflib, so the check does not rely on the exporter reading its
        // own output.
        std::vector<Picture> frames = decodeGif(path);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], expectedPicture(cursor0, palette));
        EXPECT_EQ(frames[1], cut(expectedPicture(cursor1, palette), 0, 0, 33, 29))
            << "frame 1 is 32 x 32: its last three rows are cut off, and its right column is empty";
    }

    TEST_F(SpriteExport, imageMagickReadsEveryPixelOfANoisySpriteOf200Colours)
    {
        std::string convert = Fixtures::findOnPath("convert");
        if (convert.empty())
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        const std::string path = dir.file("noise.gif");
        Render::SpriteGroup::toGif(RenderTesting::noiseCel, path);

        // convert runs with only PATH in its environment, falling back to /usr/bin:/bin when this
        // process has none.
        const char* searchPath = std::getenv("PATH");
        // "x,y: (...)  #RRGGBBAA  ..." per pixel.
        const std::regex pixelLine(R"(^(\d+),(\d+): \([^)]*\)\s+#([0-9A-F]{8})\b)");
        int k = 0;
        for (const Fixtures::IndexedFrame* frame : {&noise0, &noise1})
        {
            // path[k] asks convert for image k alone, and txt:- writes one line per pixel to
            // standard output.
            Fixtures::ProcessResult run =
                Fixtures::runProcess(convert, {"convert", path + "[" + std::to_string(k) + "]", "txt:-"}, dir.path(),
                                     {std::string("PATH=") + (searchPath ? searchPath : "/usr/bin:/bin")});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            // Every pixel starts as 0x12345678, which no expected pixel can be (they are 0 or have
            // alpha 255), so a pixel convert never reports fails the comparison.
            Picture read{300, 200, std::vector<uint32_t>(300 * 200, 0x12345678)};
            std::istringstream lines(run.out);
            std::string line;
            while (std::getline(lines, line))
            {
                std::smatch m;
                if (!std::regex_search(line, m, pixelLine))
                    continue;
                auto value = uint32_t(std::stoul(m[3], nullptr, 16));
                // #RRGGBBAA is one number with red in the top byte: 0x0265FDFF becomes rgba(2,
                // 101, 253, 255), index 2's colour; any alpha of 0 becomes clear whatever the
                // colour.
                uint32_t colour = rgba(uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), 255);
                read.pixels[size_t(std::stoi(m[1])) + size_t(std::stoi(m[2])) * 300] =
                    (value & 0xFF) == 0 ? clear : colour;
            }
            EXPECT_EQ(read, expectedPicture(*frame, palette)) << "frame " << k;
            k++;
        }
    }

    TEST_F(SpriteExport, aPngHoldsAllFramesSideBySideTopAligned)
    {
        const std::string path = dir.file("cursors.png");
        Render::SpriteGroup::toPng(cursorsCel, path);

        Picture png = readPng(path);
        // 65 is 33 + 32, the two frames' widths side by side; 32 is the taller frame's height.
        ASSERT_EQ(png.width, 65);
        ASSERT_EQ(png.height, 32);
        EXPECT_EQ(cut(png, 0, 0, 33, 32), cut(expectedPicture(cursor0, palette), 0, 0, 33, 32))
            << "frame 0 at x 0, its rows 29 to 31 transparent";
        EXPECT_EQ(cut(png, 33, 0, 32, 32), expectedPicture(cursor1, palette)) << "frame 1 at x 33";
    }

    TEST_F(SpriteExport, aPngReplacesAnExistingFile)
    {
        // The old file is 100000 bytes of 'x', not a PNG, so reading the right picture back shows
        // it was replaced.
        const std::string path = dir.write("old.png", std::string(100000, 'x'));
        Render::SpriteGroup::toPng(RenderTesting::tinyCel, path);
        EXPECT_EQ(readPng(path), expectedPicture(tiny, palette));
    }

    TEST_F(SpriteExport, spritesThatCannotBeExportedWriteNoFileAndSayWhyInOneLine)
    {
        // A file in a directory that does not exist, so opening it for writing fails.
        const std::string unwritable = dir.file("no such directory/out");
        // An empty out means nothing on standard output; an empty err means no "Could not"
        // anywhere on standard error.
        struct
        {
            std::string what;
            std::string celPath;
            bool gif;
            std::string path;
            std::string out; ///< the exact line on standard output, or ""
            std::string err; ///< a regular expression for standard error
        } cases[] = {
            {"a GIF of a sprite without frames", "data/missing.cel", true, dir.file("a.gif"), "", ""},
            {"a GIF of a first frame 0 pixels wide", RenderTesting::flatCel, true, dir.file("b.gif"),
             "Error: Could not WriteGif to " + dir.file("b.gif") +
                 ": the image is 0 x 4 pixels, each side must be 1 to 32767\n",
             ""},
            {"a GIF of a first frame 40000 pixels wide", RenderTesting::wideCel, true, dir.file("c.gif"),
             "Error: Could not WriteGif to " + dir.file("c.gif") +
                 ": the image is 40000 x 1 pixels, each side must be 1 to 32767\n",
             ""},
            {"a GIF of a first frame 40000 pixels high", RenderTesting::tallCel, true, dir.file("d.gif"),
             "Error: Could not WriteGif to " + dir.file("d.gif") +
                 ": the image is 1 x 40000 pixels, each side must be 1 to 32767\n",
             ""},
            {"a GIF that cannot be written", RenderTesting::tinyCel, true, unwritable,
             "Error: Could not WriteGif to " + unwritable + "\n", ""},
            {"a PNG of a sprite without frames", "data/missing.cel", false, dir.file("e.png"), "",
             "Could not write " + dir.file("e.png") + ": \"data/missing.cel\" has no pixels\n"},
            {"a PNG of frames 0 pixels wide", RenderTesting::flatCel, false, dir.file("f.png"), "",
             "Could not write " + dir.file("f.png") + ": \"data/flat.cel\" has no pixels\n"},
            {"a PNG that cannot be written", RenderTesting::tinyCel, false, unwritable, "",
             "Could not write " + unwritable + ": Couldn't open .*\n"},
        };
        for (const auto& c : cases)
        {
            // Both streams are captured around each export and read right after, so each case sees
            // only its own output.
            CaptureStdout();
            CaptureStderr();
            if (c.gif)
                Render::SpriteGroup::toGif(c.celPath, c.path);
            else
                Render::SpriteGroup::toPng(c.celPath, c.path);
            std::string err = GetCapturedStderr();
            EXPECT_EQ(GetCapturedStdout(), c.out) << c.what;
            // The archive layer may name a missing entry first: the export's own
            // line, if any, is the last.
            size_t lastLine = err.empty() ? 0 : err.rfind('\n', err.size() - 2) + 1;
            if (c.err.empty())
                EXPECT_EQ(err.find("Could not"), std::string::npos) << c.what << ": " << err;
            else
                EXPECT_TRUE(std::regex_match(err.substr(lastLine), std::regex(c.err))) << c.what << ": " << err;
            // Each case, even one that prints nothing, must leave no file at the target path.
            EXPECT_FALSE(fs::exists(c.path)) << c.what;
        }
    }
}
