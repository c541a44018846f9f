/*
 * Exercises the SDL surface helpers behind sprite loading: blitting decoded CEL frames, reading
 * and writing single pixels, copying blocks, applying colour keys, and composing bands, reflowed
 * tiles, repeated tiles, MIN pillars and side-by-side frames. Surfaces are built from Pictures and
 * read back into them through surfaceOf and pictureOf. decodedFrame and expected give the digits 0
 * to 9 the same colours on both sides. Parameterised suites cover blit positions, resize layouts
 * and pillar entries, including clipping at and far beyond the surface edges and refusal of zero
 * or unrepresentable sizes. The pillar and side-by-side tests read CEL fixtures from an in-memory
 * archive set up by SpriteCompositionTest.
 */
#include <components/render/surface.h>

#include <components/cel/celfile.h>
#include <components/level/min.h>
#include <components/render/render.h>

#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/levelfiles.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using RenderTesting::Picture;
    using RenderTesting::pictureOf;
    using RenderTesting::rgba;
    using RenderTesting::surfaceOf;

    // Builds a decoded frame directly, so blits can be tested without the CEL decoder: a negative
    // index, from a '.', becomes transparent, and digit d becomes (10 d, 20 d, 30 d).
    Cel::CelFrame decodedFrame(const std::vector<std::string>& rows)
    {
        // Decoded frames hold their bottom row first, as frameFromRows does.
        Fixtures::IndexedFrame indexed = RenderTesting::frameFromRows(rows);
        Cel::CelFrame frame;
        frame.width = indexed.width;
        frame.height = indexed.height;
        for (int16_t index : indexed.pixels)
        {
            if (index < 0)
                frame.pixels.push_back(Cel::Colour::transparent());
            else
                frame.pixels.emplace_back(uint8_t(index * 10), uint8_t(index * 20), uint8_t(index * 30), true);
        }
        return frame;
    }

    /// Colours of decodedFrame: '.' transparent black, a digit d opaque
    /// (10 d, 20 d, 30 d).
    Picture expected(const std::vector<std::string>& rows)
    {
        // '.' is transparent black with alpha 0, distinct from digit 0, which is opaque black.
        std::map<char, uint32_t> legend = {{'.', 0}};
        for (int d = 0; d < 10; d++)
            legend[char('0' + d)] = rgba(uint8_t(d * 10), uint8_t(d * 20), uint8_t(d * 30), 255);
        return Picture::fromRows(rows, legend);
    }

    TEST(WindowStateTest, theWindowSizeIs1280By960BeforeInit)
    {
        // This is read before any window is created, so it shows the default setting.
        Render::RenderSettings size = Render::getWindowSize();
        EXPECT_EQ(size.windowWidth, 1280);
        EXPECT_EQ(size.windowHeight, 960);
        EXPECT_FALSE(size.fullscreen);
    }

    // One blit position of the 3 x 2 frame on a 4 x 3 surface of 9s, and the surface rows it must
    // leave.
    struct FrameBlitCase
    {
        const char* name;
        int32_t x;
        int32_t y;
        std::vector<std::string> surface;
    };

    class FrameBlitTest : public testing::TestWithParam<FrameBlitCase>
    {
    };

    TEST_P(FrameBlitTest, aFrameIsBlittedTopRowFirstClippedToTheSurfaceWithoutItsTransparentPixels)
    {
        const FrameBlitCase& c = GetParam();
        Render::SurfacePtr surface = surfaceOf(expected({"9999", "9999", "9999"}));
        // Frame row 0, '12.', lands on surface row y, so every case also checks the top-row-first
        // order.
        Render::drawFrame(*surface, c.x, c.y, decodedFrame({"12.", "3.4"}));
        EXPECT_EQ(pictureOf(*surface), expected(c.surface));
    }

    // pastTheLeftAndTop shows only frame pixel (2, 1), the '4', at surface (1, 0). pastTheLeft
    // keeps frame column 2, whose only opaque pixel lands at (0, 1). farOutside puts the frame at
    // the int32 extremes, where the surface must stay untouched.
    INSTANTIATE_TEST_SUITE_P(Positions, FrameBlitTest,
                             testing::Values(FrameBlitCase{"corner", 0, 0, {"1299", "3949", "9999"}},
                                             FrameBlitCase{"inside", 1, 1, {"9999", "9129", "9394"}},
                                             FrameBlitCase{"pastTheRightAndBottom", 2, 2, {"9999", "9999", "9912"}},
                                             FrameBlitCase{"pastTheLeftAndTop", -1, -1, {"9499", "9999", "9999"}},
                                             FrameBlitCase{"pastTheLeft", -2, 0, {"9999", "4999", "9999"}},
                                             FrameBlitCase{"outside", 4, 0, {"9999", "9999", "9999"}},
                                             FrameBlitCase{"farOutside",
                                                           std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max(),
                                                           {"9999", "9999", "9999"}}),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST(SurfaceTest, framesAndPixelsGoThroughTheSurfacesOwnFormat)
    {
        // ARGB8888 has an alpha channel while RGB24 and BGR888 have none, and the three differ in
        // byte order and pixel size, so drawFrame, getPixel and setpixel must use each surface's
        // own format.
        for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR888})
        {
            Render::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, format));
            ASSERT_TRUE(surface) << SDL_GetError();
            Render::drawFrame(*surface, 0, 0, decodedFrame({"12.", "3.4"}));
            // SDL reads a format without alpha as opaque.
            EXPECT_EQ(Render::getPixel(*surface, 1, 0), Cel::Colour(20, 40, 60, true))
                << SDL_GetPixelFormatName(format);
            // Frame pixel (2, 1) is digit 4, which is (40, 80, 120).
            EXPECT_EQ(Render::getPixel(*surface, 2, 1), Cel::Colour(40, 80, 120, true))
                << SDL_GetPixelFormatName(format);
            // The transparent frame pixel is not drawn, leaving the surface's zero-filled black.
            // That black reads as opaque only in the formats without alpha.
            EXPECT_EQ(Render::getPixel(*surface, 2, 0), Cel::Colour(0, 0, 0, surface->format->Amask == 0))
                << SDL_GetPixelFormatName(format);

            Render::setpixel(*surface, 1, 1, Cel::Colour(7, 8, 9, true));
            // (3, 0) and (-1, 0) lie outside the 3 x 2 surface. The test requires only that these
            // calls return and that the in-range write reads back.
            Render::setpixel(*surface, 3, 0, Cel::Colour(1, 1, 1, true));
            Render::setpixel(*surface, -1, 0, Cel::Colour(1, 1, 1, true));
            EXPECT_EQ(Render::getPixel(*surface, 1, 1), Cel::Colour(7, 8, 9, true));
        }
    }

    TEST(SurfaceTest, aPixelIsVisibleOnlyWithFullAlpha)
    {
        // A pixel counts as visible only at alpha 255; at 254 its colour is still reported but
        // marked not visible.
        Render::SurfacePtr surface = surfaceOf(Picture{3, 1, {rgba(1, 2, 3, 255), rgba(1, 2, 3, 254), 0}});
        EXPECT_EQ(Render::getPixel(*surface, 0, 0), Cel::Colour(1, 2, 3, true));
        EXPECT_EQ(Render::getPixel(*surface, 1, 0), Cel::Colour(1, 2, 3, false));
        EXPECT_EQ(Render::getPixel(*surface, 2, 0), Cel::Colour::transparent());

        // Clearing sets every pixel to 0, transparent black.
        Render::clearTransparentSurface(*surface);
        EXPECT_EQ(pictureOf(*surface), (Picture{3, 1, {0, 0, 0}}));
    }

    TEST(SurfaceTest, copiedPixelsKeepTheirColourWithAlphaMadeOpaqueOrTransparent)
    {
        Picture source{4, 1, {rgba(1, 2, 3, 255), rgba(4, 5, 6, 128), rgba(7, 8, 9, 0), rgba(9, 9, 9, 254)}};
        Picture copied{4, 1, {rgba(1, 2, 3, 255), rgba(4, 5, 6, 0), rgba(7, 8, 9, 0), rgba(9, 9, 9, 0)}};
        Render::SurfacePtr target = Render::createTransparentSurface(4, 1);
        // Alpha 255 is kept and any other alpha becomes 0, while red, green and blue are copied
        // unchanged.
        Render::copyPixels(*surfaceOf(source), 0, 0, 4, 1, *target, 0, 0);
        EXPECT_EQ(pictureOf(*target), copied);

        // From a surface of another format, through its own pixel layout.
        Render::SurfacePtr other(SDL_ConvertSurfaceFormat(surfaceOf(source).get(), SDL_PIXELFORMAT_ARGB8888, 0));
        Render::clearTransparentSurface(*target);
        Render::copyPixels(*other, 0, 0, 4, 1, *target, 0, 0);
        EXPECT_EQ(pictureOf(*target), copied);

        // Blocks reaching past either surface copy only what both hold.
        Render::clearTransparentSurface(*target);
        // A 5 x 3 block goes from source (2, 0) to target (-1, 0). The source has only columns 2
        // and 3 of row 0, and target column -1 does not exist, so only source (3, 0) lands, at
        // target (0, 0), with its alpha 254 made 0.
        Render::copyPixels(*surfaceOf(source), 2, 0, 5, 3, *target, -1, 0);
        EXPECT_EQ(pictureOf(*target), (Picture{4, 1, {rgba(9, 9, 9, 0), 0, 0, 0}}));
    }

    TEST(SurfaceTest, aColourKeyMakesExactlyItsColourTransparent)
    {
        Picture source{4, 1, {rgba(0, 255, 0, 255), rgba(0, 255, 1, 255), rgba(10, 20, 30, 128), rgba(0, 255, 0, 7)}};
        // Pixel 3 matches the key colour despite its alpha of 7 and also becomes 0. Pixel 2 loses
        // its partial alpha as in copyPixels, and the keyed result is a separate surface.
        Render::SurfacePtr keyed = Render::applyColourKey(*surfaceOf(source), 0, 255, 0);
        ASSERT_TRUE(keyed);
        EXPECT_EQ(pictureOf(*keyed), (Picture{4, 1, {0, rgba(0, 255, 1, 255), rgba(10, 20, 30, 0), 0}}));

        // A key channel above 255 matches no pixel.
        Render::SurfacePtr unmatched = Render::applyColourKey(*surfaceOf(source), 0, 255 + 256, 0);
        // 511 cannot equal any 8-bit green, so even the exact key colour survives.
        EXPECT_EQ(pictureOf(*unmatched).at(0, 0), rgba(0, 255, 0, 255));
    }

    /// A picture whose pixel (x, y) is (x, y, 7), opaque.
    Picture gradient(int32_t width, int32_t height)
    {
        Picture picture{width, height, {}};
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                picture.pixels.push_back(rgba(uint8_t(x), uint8_t(y), 7, 255));
        return picture;
    }

    std::vector<Picture> bands(const Picture& source, size_t bandHeight, bool* composed = nullptr)
    {
        std::vector<Picture> made;
        // composeBands passes each band to the callback in order and returns whether it could
        // compose them. composed is set only when a pointer is given.
        bool result = Render::composeBands(*surfaceOf(source), bandHeight,
                                           [&made](SDL_Surface& band) { made.push_back(pictureOf(band)); });
        if (composed)
            *composed = result;
        return made;
    }

    TEST(CompositionTest, bandsCutTheImageTopFirstAndPadTheLastWithTransparentRows)
    {
        // 40 rows in bands of 13 make 4 bands. The loop maps band b, row y to source row 13 b + y
        // and expects transparency past row 39.
        std::vector<Picture> made = bands(gradient(2, 40), 13);
        ASSERT_EQ(made.size(), 4u);
        for (size_t band = 0; band < made.size(); band++)
        {
            ASSERT_EQ(made[band].width, 2);
            ASSERT_EQ(made[band].height, 13);
            for (int32_t y = 0; y < 13; y++)
                for (int32_t x = 0; x < 2; x++)
                {
                    int32_t sourceRow = int32_t(band) * 13 + y;
                    uint32_t want = sourceRow < 40 ? rgba(uint8_t(x), uint8_t(sourceRow), 7, 255) : 0;
                    ASSERT_EQ(made[band].at(x, y), want) << "band " << band << " pixel " << x << "," << y;
                }
        }

        EXPECT_EQ(bands(gradient(2, 1), 13).size(), 1u);
        // 39 rows fill three bands exactly, with no padded fourth.
        EXPECT_EQ(bands(gradient(2, 39), 13).size(), 3u);
    }

    TEST(CompositionTest, aBandHeightOfZeroMakesNothing)
    {
        bool composed = true;
        EXPECT_TRUE(bands(gradient(2, 4), 0, &composed).empty());
        EXPECT_FALSE(composed);
        // A band SDL cannot make is refused the same way.
        EXPECT_TRUE(bands(gradient(2, 4), std::numeric_limits<size_t>::max(), &composed).empty());
        EXPECT_FALSE(composed);
    }

    // Target canvas width and height, the tile size, and the expected canvas rows in expected's
    // digits.
    struct ResizeCase
    {
        const char* name;
        size_t width;
        size_t height;
        size_t tileWidth;
        size_t tileHeight;
        std::vector<std::string> target;
    };

    class ResizeTest : public testing::TestWithParam<ResizeCase>
    {
    };

    TEST_P(ResizeTest, theSourcesTilesAreReflowedRowByRowIntoTheNewCanvas)
    {
        // Four 2 x 1 tiles, 1 2 over 3 4.
        const Picture source = expected({"1122", "3344"});
        const ResizeCase& c = GetParam();
        // Tiles are taken from the source left to right, top row first, and placed in the canvas
        // the same way. A tile is cut at the canvas's right edge, and the next row starts one tile
        // height down.
        Render::SurfacePtr target =
            Render::composeResized(*surfaceOf(source), c.width, c.height, c.tileWidth, c.tileHeight);
        ASSERT_TRUE(target);
        EXPECT_EQ(pictureOf(*target), expected(c.target));
    }

    // In partTiles, the 3-wide canvas cuts the second tile to one column before the next row
    // starts, and the third canvas row stays empty. Tiles wider or taller than the source cover
    // all of it, so tilesWiderThanBoth and hugeTiles copy the source unchanged into a larger
    // canvas.
    INSTANTIATE_TEST_SUITE_P(Canvases, ResizeTest,
                             testing::Values(ResizeCase{"oneColumn", 2, 4, 2, 1, {"11", "22", "33", "44"}},
                                             ResizeCase{"wideRow", 8, 1, 2, 1, {"11223344"}},
                                             ResizeCase{"stopsAtTheCanvasEnd", 6, 1, 2, 1, {"112233"}},
                                             ResizeCase{"partTiles", 3, 3, 2, 1, {"112", "334", "..."}},
                                             ResizeCase{"sameShape", 4, 2, 2, 1, {"1122", "3344"}},
                                             ResizeCase{"tilesWiderThanBoth", 4, 3, 1000, 1, {"1122", "3344", "...."}},
                                             ResizeCase{"hugeTiles",
                                                        5,
                                                        2,
                                                        std::numeric_limits<size_t>::max(),
                                                        std::numeric_limits<size_t>::max(),
                                                        {"1122.", "3344."}}),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST(CompositionTest, aTileSideOfZeroIsRefusedInsteadOfLoopingForever)
    {
        Render::SurfacePtr source = surfaceOf(gradient(4, 2));
        // A zero tile side gives an empty result, even for a 0 x 0 canvas.
        EXPECT_FALSE(Render::composeResized(*source, 4, 4, 0, 1));
        EXPECT_FALSE(Render::composeResized(*source, 4, 4, 1, 0));
        EXPECT_FALSE(Render::composeResized(*source, 0, 0, 0, 0));
    }

    TEST(CompositionTest, tilingRepeatsTheSourceFromTheTopLeftAndCutsItAtTheEdges)
    {
        // The 2 x 2 source repeats from (0, 0): columns 0, 2 and 4 take its left column, and row 2
        // restarts at its top.
        Render::SurfacePtr target = Render::composeTiled(*surfaceOf(expected({"12", "34"})), 5, 3);
        ASSERT_TRUE(target);
        EXPECT_EQ(pictureOf(*target), expected({"12121", "34343", "12121"}));

        Render::SurfacePtr empty(SDL_CreateRGBSurfaceWithFormat(0, 0, 2, 32, SDL_PIXELFORMAT_RGBA32));
        ASSERT_TRUE(empty);
        // A source 0 pixels wide has nothing to repeat and is refused.
        EXPECT_FALSE(Render::composeTiled(*empty, 5, 3));
    }

    /// The test sprites: 16 solid 32 x 32 tiles (frame f of palette index
    /// f + 1) and cursors of different heights.
    class SpriteCompositionTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // useResources runs before the archive is built. The tiles match the sprite-loading
            // fixture, and the two cursors differ in size for composeSideBySide.
            RenderTesting::useResources();
            std::vector<Fixtures::IndexedFrame> tiles;
            for (uint8_t f = 0; f < 16; f++)
                tiles.push_back(RenderTesting::solidFrame(32, 32, uint8_t(f + 1)));
            std::vector<Fixtures::IndexedFrame> cursors = {RenderTesting::solidFrame(33, 29, 1),
                                                           RenderTesting::solidFrame(32, 32, 2)};
            mArchive = std::make_unique<RenderTesting::Archive>(std::map<std::string, std::string>{
                {RenderTesting::tilesCel, RenderTesting::celFile(tiles)},
                {"data/inv/objcurs.cel", RenderTesting::celFile(cursors)},
            });
        }

        std::unique_ptr<RenderTesting::Archive> mArchive;
    };

    /// Palette index of each 32 x 32 block of a 64 x 256 pillar surface, rows
    /// top first, left then right block; 0 for a transparent block. Fails
    /// when a block is not one colour.
    std::vector<std::array<int, 2>> blocks(const SDL_Surface& surface)
    {
        Picture picture = pictureOf(surface);
        std::vector<std::array<int, 2>> result;
        for (int32_t row = 0; row < 8; row++)
        {
            std::array<int, 2> indices = {-1, -1};
            for (int32_t side = 0; side < 2; side++)
            {
                // Each block is named by its top-left pixel, after checking that its other 1023
                // pixels match. The colour maps back to an index from 1 to 16, and any other
                // non-zero colour is reported.
                uint32_t first = picture.at(side * 32, row * 32);
                for (int32_t y = 0; y < 32; y++)
                    for (int32_t x = 0; x < 32; x++)
                        if (picture.at(side * 32 + x, row * 32 + y) != first)
                            ADD_FAILURE() << "block " << row << "," << side << " is not one colour";
                indices[size_t(side)] = 0;
                for (int index = 1; index <= 16; index++)
                    if (first == RenderTesting::paletteColour(uint8_t(index)))
                        indices[size_t(side)] = index;
                if (first != 0 && indices[size_t(side)] == 0)
                    ADD_FAILURE() << "block " << row << "," << side << " has a colour of no tile";
            }
            result.push_back(indices);
        }
        return result;
    }

    // entries are one pillar's MIN entries, top chooses the part above the last row or the last
    // row alone, and blocks is the expected layout.
    struct PillarCase
    {
        const char* name;
        std::vector<int16_t> entries;
        bool top;
        std::vector<std::array<int, 2>> blocks;
    };

    class PillarTest : public SpriteCompositionTest, public testing::WithParamInterface<PillarCase>
    {
    };

    TEST_P(PillarTest, pillarsAreLaidOutSoThatTheirLastRowEndsAtTheBottom)
    {
        const PillarCase& c = GetParam();
        Cel::CelFile cel(RenderTesting::tilesCel);
        Render::SurfacePtr surface = Render::createTransparentSurface(64, 256);
        // The pillar is drawn at (0, 0) on a transparent 64 x 256 surface, so its full height
        // matches the surface.
        Render::drawMinPillar(*surface, 0, 0, c.entries, cel, c.top);
        EXPECT_EQ(blocks(*surface), c.blocks);
    }

    const std::vector<int16_t> sixteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<int16_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Upper bits are not part of the frame; 0 is no block; frames past the
    // file's last draw nothing.
    const std::vector<int16_t> marked = {int16_t(0x7003), 0, int16_t(0xF001), 17, 0xFFF, 2, 0, 0, 0, 0};

    // In entryBits, the pairs (0x7003, 0), (0xF001, 17) and (0xFFF, 2) fill rows 3 to 5 of five.
    // 0x7003 and 0xF001 show tiles 3 and 1, 17 and 0xFFF draw nothing, and 2 draws on the right.
    INSTANTIATE_TEST_SUITE_P(
        Pillars, PillarTest,
        testing::Values(
            PillarCase{
                "sixteenTop", sixteen, true, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {0, 0}}},
            PillarCase{
                "sixteenBottom", sixteen, false, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {15, 16}}},
            PillarCase{"tenTop", ten, true, {{0, 0}, {0, 0}, {0, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {0, 0}}},
            PillarCase{"tenBottom", ten, false, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {9, 10}}},
            PillarCase{"entryBits", marked, true, {{0, 0}, {0, 0}, {0, 0}, {3, 0}, {1, 0}, {0, 2}, {0, 0}, {0, 0}}}),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(SpriteCompositionTest, pillarsDrawnAcrossTheSurfaceEdgesAreClipped)
    {
        Cel::CelFile cel(RenderTesting::tilesCel);
        Render::SurfacePtr surface = Render::createTransparentSurface(40, 40);
        // At y -200, pillar row r spans y -200 + 32 r, so only row 6, from -8 to 23, reaches the
        // surface, and its right blocks start at x 52, past the 40-wide surface.
        Render::drawMinPillar(*surface, 20, -200, sixteen, cel, true);
        Render::drawMinTile(*surface, cel, -40, 30, 0, 1);
        Picture picture = pictureOf(*surface);
        // Row 6 of the pillar (frames 12 and 13) reaches rows 0 to 23 from x 20.
        EXPECT_EQ(picture.at(20, 0), RenderTesting::paletteColour(13));
        EXPECT_EQ(picture.at(39, 23), RenderTesting::paletteColour(13));
        // Column 19 is left of the pillar, and row 24 is below the end of row 6 at 23.
        EXPECT_EQ(picture.at(19, 0), 0u);
        EXPECT_EQ(picture.at(20, 24), 0u);
        // Frame 1 drawn at x -8 covers columns 0 to 23 from row 30.
        EXPECT_EQ(picture.at(23, 39), RenderTesting::paletteColour(2));
        EXPECT_EQ(picture.at(24, 39), 0u);
    }

    TEST_F(SpriteCompositionTest, everyPillarButTheLastGetsASurface)
    {
        Cel::CelFile cel(RenderTesting::tilesCel);
        // With n pillars the callback must run n - 1 times, once for each pillar but the last; 0
        // and 1 pillars give no call yet still succeed.
        for (size_t pillars : {0u, 1u, 2u, 3u})
        {
            Fixtures::MinBuilder builder(10);
            for (size_t i = 0; i < pillars; i++)
                builder.add({uint16_t(i + 1)});
            // Parsed with 10 entries per pillar to match the builder.
            Level::Min min = Level::Min::parse(RenderTesting::bytes(builder.build()), 10);
            std::vector<int> firstBlocks;
            EXPECT_TRUE(Render::composePillars(
                cel, min, true, [&firstBlocks](SDL_Surface& s) { firstBlocks.push_back(blocks(s)[3][0]); }));
            std::vector<int> want;
            for (size_t i = 0; i + 1 < pillars; i++)
                want.push_back(int(i + 1));
            EXPECT_EQ(firstBlocks, want) << pillars << " pillars";
        }
    }

    TEST_F(SpriteCompositionTest, framesSideBySideAreTopAligned)
    {
        Cel::CelFile cel("data/inv/objcurs.cel");
        // The cursor frames are 33 x 29 and 32 x 32, so the surface is 33 + 32 = 65 wide and as
        // tall as the taller frame, 32.
        Render::SurfacePtr surface = Render::composeSideBySide(cel);
        ASSERT_TRUE(surface);
        Picture picture = pictureOf(*surface);
        ASSERT_EQ(picture.width, 65);
        ASSERT_EQ(picture.height, 32);
        for (int32_t y = 0; y < 32; y++)
            for (int32_t x = 0; x < 65; x++)
            {
                // The shorter first frame sits at the top, and rows 29 to 31 under it stay
                // transparent.
                uint32_t want =
                    x < 33 ? (y < 29 ? RenderTesting::paletteColour(1) : 0u) : RenderTesting::paletteColour(2);
                ASSERT_EQ(picture.at(x, y), want) << x << "," << y;
            }
    }
}
