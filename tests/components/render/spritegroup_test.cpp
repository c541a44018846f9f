/*
 * Checks that the Render sprite loaders turn CEL archives, image files and raw pixels into
 * SpriteGroups of GL textures, by reading each texture back into a Picture and comparing it with
 * the expected pixels. SpriteLoadingTest opens the GL test window, serves an in-memory archive of
 * CEL and MIN fixtures, and writes PNGs to a temporary directory. Groups passed through keep are
 * destroyed in TearDown before the window closes. Tileset loads are checked by placing each
 * frame's texture at its offset on a 64 x 256 pillar and naming the tile that fills each 32 x 32
 * block. A parameterised suite runs loaders on bad input and expects an empty group plus a stderr
 * line that names the path.
 */
#include <components/render/spritegroup.h>

#include <components/render/imageloading.h>
#include <components/render/render.h>

#include <tests/components/render/gltesting.h>
#include <tests/fixtures/levelfiles.h>
#include <tests/fixtures/pcxbuilder.h>

#include <gtest/gtest.h>

namespace
{
    using GlTesting::readTexture;
    using RenderTesting::Picture;
    using RenderTesting::rgba;
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    /// Every frame's texels.
    std::vector<Picture> texturesOf(Render::SpriteGroup& group)
    {
        // Frames are read by index from 0 to size(), so an empty group gives an empty vector and
        // the order matches the group's frame order.
        std::vector<Picture> pictures;
        for (size_t i = 0; i < group.size(); i++)
            pictures.push_back(readTexture(group[i]));
        return pictures;
    }

    /// The test sprites in an archive, images on disk, a window open.
    class SpriteLoadingTest : public GlTesting::GlTest
    {
    protected:
        void SetUp() override
        {
            // The base setup runs first and TearDown undoes things in reverse order, so every
            // texture a test makes is created and deleted while the window exists.
            GlTest::SetUp();
            // Frame f is a solid 32 x 32 block of palette index f + 1, so index 0 stays free for
            // transparency and blockRows can tell every tile apart by its colour.
            std::vector<Fixtures::IndexedFrame> tiles;
            for (uint8_t f = 0; f < 16; f++)
                tiles.push_back(RenderTesting::solidFrame(32, 32, uint8_t(f + 1)));

            // Town pillars have 16 entries. The first pillar is full, the second has tiles 3 and 4
            // on diagonal corners of its first two rows, and the third is the last pillar, which
            // the tileset loaders give no frame, so the town set yields two frames.
            Fixtures::MinBuilder town(16);
            town.add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
            town.add({3, 0, 0, 4});
            town.add({16});
            // Two 10-entry pillars give one dungeon frame. The l2 file holds a single pillar and
            // so yields no frame, which the singlePillarMin failure case relies on.
            Fixtures::MinBuilder dungeon(10);
            dungeon.add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
            dungeon.add({5});
            Fixtures::MinBuilder single(10);
            single.add({1});

            // Paths map to file contents. smallCel holds two 3 x 2 frames whose '.' cells are
            // transparent.
            mArchive = std::make_unique<RenderTesting::Archive>(std::map<std::string, std::string>{
                {RenderTesting::tilesCel, RenderTesting::celFile(tiles)},
                {RenderTesting::smallCel, RenderTesting::celFile({RenderTesting::frameFromRows({"12.", "345"}),
                                                                  RenderTesting::frameFromRows({"6..", ".78"})})},
                {"levels/towndata/town.min", town.build()},
                {"levels/l1data/l1.min", dungeon.build()},
                {"levels/l2data/l2.min", single.build()},
            });
        }

        void TearDown() override
        {
            // Textures are deleted here because, as
            // destroyDeletesEveryFramesTextureAndKeepsTheHandles shows, releasing a group leaves
            // them alive. This step must come before GlTest::TearDown, while the window is still
            // open.
            for (auto& group : mGroups)
                group->destroy();
            mGroups.clear();
            mArchive.reset();
            GlTest::TearDown();
        }

        /// Keeps the group until the test ends, when its textures are deleted.
        Render::SpriteGroup& keep(std::unique_ptr<Render::SpriteGroup> group)
        {
            // The returned reference stays valid as mGroups grows, since the group lives on the
            // heap behind its unique_ptr.
            mGroups.push_back(std::move(group));
            return *mGroups.back();
        }

        std::string png(const std::string& name, const Picture& picture)
        {
            // Writes the picture as a PNG in the test's temporary directory and returns its full
            // path for the loaders.
            std::string path = mDir.file(name);
            RenderTesting::writePng(picture, path);
            return path;
        }

        Fixtures::TempDir mDir;
        std::unique_ptr<RenderTesting::Archive> mArchive;
        std::vector<std::unique_ptr<Render::SpriteGroup>> mGroups;
    };

    TEST_F(SpriteLoadingTest, aCelFileBecomesOneTexturePerFrameTopRowFirst)
    {
        for (const std::string& path : {std::string(RenderTesting::smallCel), std::string("DATA/SMALL.CEL")})
        {
            // The archive path goes through loadSprite and the second, upper-case path through the
            // SpriteGroup constructor; both must give the same two frames.
            Render::SpriteGroup& group = path == RenderTesting::smallCel
                                             ? keep(Render::loadSprite(path, true, 0, 0, 0))
                                             : keep(std::make_unique<Render::SpriteGroup>(path));
            // Each CEL frame becomes one frame of a single animation, and the group reports a
            // frame's size, 3 x 2.
            ASSERT_EQ(group.size(), 2u) << path;
            EXPECT_EQ(group.animLength(), 2u);
            EXPECT_EQ(group.getWidth(), 3);
            EXPECT_EQ(group.getHeight(), 2);
            EXPECT_EQ(texturesOf(group), (std::vector<Picture>{Picture::fromPaletteRows({"12.", "345"}),
                                                               Picture::fromPaletteRows({"6..", ".78"})}))
                << path;
        }
    }

    TEST_F(SpriteLoadingTest, imagesBecomeOneTextureKeyedOnlyWhenAsked)
    {
        // The key is (0, 255, 0). Pixel 0 matches it exactly and becomes 0. Pixel 1 differs by one
        // blue step and stays. The half-transparent pixel 2 keeps its colour but gets alpha 0.
        const Picture source{4, 1, {rgba(0, 255, 0, 255), rgba(0, 255, 1, 255), rgba(10, 20, 30, 128), 0}};
        const std::string path = png("keyed.png", source);

        Render::SpriteGroup& keyed = keep(Render::loadSprite(path, true, 0, 255, 0));
        ASSERT_EQ(keyed.size(), 1u);
        EXPECT_EQ(keyed.animLength(), 1u);
        // Image loads report a width of 0, unlike the CEL load above.
        EXPECT_EQ(keyed.getWidth(), 0);
        EXPECT_EQ(readTexture(keyed[0]), (Picture{4, 1, {0, rgba(0, 255, 1, 255), rgba(10, 20, 30, 0), 0}}));

        // Without keying, both loaders return the PNG's pixels unchanged, partial alpha included.
        for (Render::SpriteGroup* plain :
             {&keep(Render::loadSprite(path, false, 0, 255, 0)), &keep(Render::loadNonCelSprite(path))})
        {
            ASSERT_EQ(plain->size(), 1u);
            EXPECT_EQ(readTexture((*plain)[0]), source);
        }

        // Raw bytes are read as RGBA, four per pixel, row by row: 1 x 3 pixels take all 12 bytes.
        const std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        Render::SpriteGroup& pixels = keep(Render::loadSprite(raw.data(), 1, 3));
        ASSERT_EQ(pixels.size(), 1u);
        EXPECT_EQ(readTexture(pixels[0]), (Picture{1, 3, {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8), rgba(9, 10, 11, 12)}}));
    }

    TEST_F(SpriteLoadingTest, aPalettedSurfaceIsUploadedThroughACopyThatLeavesItIntact)
    {
        // An 8-bit PCX stays paletted after loading, which this test needs: the upload must turn
        // indices into colours without touching the loaded surface.
        std::string path =
            mDir.write("small.pcx",
                       Fixtures::PcxBuilder(3, 2).pixels({1, 2, 3, 4, 5, 6}).palette(RenderTesting::palette()).build());
        Render::SurfacePtr image = Render::loadNonCelImage(path, "pcx");
        ASSERT_TRUE(image);
        ASSERT_EQ(image->format->BitsPerPixel, 8);
        const Picture before = RenderTesting::pictureOf(*image);
        // The raw bytes, pitch padding included, are saved so the test can check afterwards that
        // no byte of the surface changed, not only its decoded colours.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(image->pixels),
                                   static_cast<uint8_t*>(image->pixels) + image->pitch * image->h);

        uint32_t texture = Render::getGLTexFromSurface(*image);
        EXPECT_EQ(readTexture(Render::toSpriteHandle(texture)), Picture::fromPaletteRows({"123", "456"}));
        EXPECT_EQ(RenderTesting::pictureOf(*image), before);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), static_cast<uint8_t*>(image->pixels)));
        // Handing the texture to a kept group lets TearDown delete it.
        keep(std::make_unique<Render::SpriteGroup>(std::vector<void*>{Render::toSpriteHandle(texture)}, 1));
    }

    /// A picture whose pixel (x, y) is (x, y, 7), opaque.
    Picture gradient(int32_t width, int32_t height)
    {
        // Channels are truncated to 8 bits, so a width or height above 256 would wrap; the tests
        // use at most 40.
        Picture picture{width, height, {}};
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                picture.pixels.push_back(rgba(uint8_t(x), uint8_t(y), 7, 255));
        return picture;
    }

    TEST_F(SpriteLoadingTest, bandsOfAnImageBecomeTheFramesOfOneAnimation)
    {
        // 40 rows in bands of 13 give 4 frames: rows 0 to 12, 13 to 25, 26 to 38, and row 39
        // alone.
        Render::SpriteGroup& bands =
            keep(Render::loadVanimSprite(png("bands.png", gradient(2, 40)), 13, false, 0, 0, 0));
        ASSERT_EQ(bands.size(), 4u);
        EXPECT_EQ(bands.animLength(), 4u);
        Picture last = readTexture(bands[3]);
        // The last band holds only source row 39 at its top; its other 12 rows are transparent.
        Picture want{2, 13, std::vector<uint32_t>(26, 0)};
        want.pixels[0] = rgba(0, 39, 7, 255);
        want.pixels[1] = rgba(1, 39, 7, 255);
        EXPECT_EQ(last, want);
        Picture second = readTexture(bands[1]);
        // Band 1 starts at source row 13, so its row 12 is source row 25.
        EXPECT_EQ(second.at(1, 0), rgba(1, 13, 7, 255));
        EXPECT_EQ(second.at(0, 12), rgba(0, 25, 7, 255));

        // An image shorter than one band still yields one padded frame.
        Render::SpriteGroup& one = keep(Render::loadVanimSprite(png("row.png", gradient(2, 1)), 13, false, 0, 0, 0));
        EXPECT_EQ(one.size(), 1u);
        EXPECT_EQ(one.animLength(), 1u);
    }

    TEST_F(SpriteLoadingTest, reflowedTiledAndSideBySideLoadsLayOutTheirSources)
    {
        const std::map<char, uint32_t> legend = {
            {'.', 0},
            {'1', rgba(255, 0, 0, 255)},
            {'2', rgba(0, 255, 0, 255)},
            {'3', rgba(0, 0, 255, 255)},
            {'4', rgba(9, 9, 9, 255)},
        };
        // Four 2 x 1 tiles, 1 2 over 3 4, in a 4 x 2 image.
        const std::string tiles = png("tiles.png", Picture::fromRows({"1122", "3344"}, legend));

        // A 2 x 4 canvas fits only one tile per row, so the tiles stack in order.
        Render::SpriteGroup& reflowed = keep(Render::loadResizedSprite(tiles, 2, 4, 2, 1, false, 0, 0, 0));
        ASSERT_EQ(reflowed.size(), 1u);
        EXPECT_EQ(reflowed.animLength(), 1u);
        EXPECT_EQ(readTexture(reflowed[0]), Picture::fromRows({"11", "22", "33", "44"}, legend));

        // The key applies before the tiles move.
        Render::SpriteGroup& keyed = keep(Render::loadResizedSprite(tiles, 8, 1, 2, 1, true, 0, 255, 0));
        ASSERT_EQ(keyed.size(), 1u);
        // The key is tile 2's green, so that tile arrives transparent in the 8 x 1 row.
        EXPECT_EQ(readTexture(keyed[0]), Picture::fromRows({"11..3344"}, legend));

        Render::SpriteGroup& tiled = keep(Render::loadTiledTexture(tiles, 5, 3, false, 0, 0, 0));
        ASSERT_EQ(tiled.size(), 1u);
        EXPECT_EQ(tiled.animLength(), 1u);
        // The 4 x 2 source repeats from the top left and is cut after column 5 and row 3.
        EXPECT_EQ(readTexture(tiled[0]), Picture::fromRows({"11221", "33443", "11221"}, legend));

        Render::SpriteGroup& strip = keep(Render::loadCelToSingleTexture(RenderTesting::smallCel));
        ASSERT_EQ(strip.size(), 1u);
        EXPECT_EQ(strip.animLength(), 1u);
        // Frames are placed left to right, 3 + 3 columns wide.
        EXPECT_EQ(readTexture(strip[0]), Picture::fromPaletteRows({"12.6..", "345.78"}));
    }

    /// Rows of 32-pixel blocks of a 64 x 256 pillar texture as palette
    /// indices of the tiles (0 transparent), left block then right.
    std::vector<std::array<int, 2>> blockRows(const Picture& pillar)
    {
        std::vector<std::array<int, 2>> rows;
        EXPECT_EQ(pillar.width, 64);
        EXPECT_EQ(pillar.height, 256);
        // For each block, indices 0 to 16 are tried, and the last whose colour fills all 32 x 32
        // pixels is kept. A block that no index fills stays -1, so a mixed block fails the
        // comparison.
        for (int32_t row = 0; row < 8; row++)
        {
            std::array<int, 2> indices = {-1, -1};
            for (int32_t side = 0; side < 2; side++)
            {
                for (int index = 0; index <= 16; index++)
                {
                    uint32_t colour = index == 0 ? 0 : RenderTesting::paletteColour(uint8_t(index));
                    bool whole = true;
                    for (int32_t y = 0; y < 32 && whole; y++)
                        for (int32_t x = 0; x < 32 && whole; x++)
                            whole = pillar.at(side * 32 + x, row * 32 + y) == colour;
                    if (whole)
                        indices[size_t(side)] = index;
                }
            }
            rows.push_back(indices);
        }
        return rows;
    }

    /// The whole 64 x 256 pillar a tileset frame shows: its texture placed at
    /// its offset on a transparent pillar (all transparent without texture).
    Picture placedPillar(Render::SpriteGroup& group, size_t frame)
    {
        // Anything outside the placed texture stays 0, transparent, so blockRows reads uncovered
        // blocks as index 0.
        Picture pillar{64, 256, std::vector<uint32_t>(64 * 256, 0)};
        Render::FrameOffset offset;
        // placedFrame returns the frame's handle, or null when the frame has none, and writes
        // where its top-left corner sits in the pillar.
        void* sprite = group.placedFrame(frame, offset);
        if (!sprite)
            return pillar;
        const Picture texture = readTexture(sprite);
        for (int32_t y = 0; y < texture.height; y++)
            for (int32_t x = 0; x < texture.width; x++)
                pillar.pixels[size_t(offset.x + x) + size_t(offset.y + y) * 64] = texture.at(x, y);
        return pillar;
    }

    /// The texture's size, 0 x 0 for none.
    std::pair<int32_t, int32_t> textureSize(Render::SpriteGroup& group, size_t frame)
    {
        Render::FrameOffset offset;
        void* sprite = group.placedFrame(frame, offset);
        if (!sprite)
            return {0, 0};
        int32_t width = 0;
        int32_t height = 0;
        Render::spriteSize(sprite, width, height);
        return {width, height};
    }

    TEST_F(SpriteLoadingTest, tilesetsHaveATopAndABottomPerPillarButTheLastCroppedToTheirVisiblePart)
    {
        // Three town pillars give two frames in each half, since the last pillar is given none.
        Render::SpriteGroup& tops =
            keep(Render::loadTilesetSprite(RenderTesting::tilesCel, "levels/towndata/town.min", true));
        Render::SpriteGroup& bottoms =
            keep(Render::loadTilesetSprite(RenderTesting::tilesCel, "levels/towndata/town.min", false));
        ASSERT_EQ(tops.size(), 2u);
        ASSERT_EQ(bottoms.size(), 2u);
        EXPECT_EQ(tops.animLength(), 2u);

        using Rows = std::vector<std::array<int, 2>>;
        // A 16-entry pillar: rows 0 to 223 on top, 224 to 255 at the bottom.
        EXPECT_EQ(blockRows(placedPillar(tops, 0)),
                  (Rows{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {0, 0}}));
        // Tops are cropped to the rows they show: seven block rows of 32 make 224.
        EXPECT_EQ(textureSize(tops, 0), std::make_pair(64, 224));
        EXPECT_EQ(blockRows(placedPillar(bottoms, 0)),
                  (Rows{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {15, 16}}));
        EXPECT_EQ(textureSize(bottoms, 0), std::make_pair(64, 32));
        // Pillar 1 shows only its first two rows, so its top texture is 64 x 64.
        EXPECT_EQ(blockRows(placedPillar(tops, 1)),
                  (Rows{{3, 0}, {0, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
        EXPECT_EQ(textureSize(tops, 1), std::make_pair(64, 64));
        // Pillar 1 has nothing in its last row: no texture.
        Render::FrameOffset offset;
        EXPECT_EQ(bottoms.placedFrame(1, offset), nullptr);

        // A 10-entry pillar starts three rows down.
        Render::SpriteGroup& dungeonTops =
            keep(Render::loadTilesetSprite(RenderTesting::tilesCel, "levels/l1data/l1.min", true));
        Render::SpriteGroup& dungeonBottoms =
            keep(Render::loadTilesetSprite(RenderTesting::tilesCel, "levels/l1data/l1.min", false));
        ASSERT_EQ(dungeonTops.size(), 1u);
        ASSERT_EQ(dungeonBottoms.size(), 1u);
        // Ten entries make five rows, laid so the last ends at 256: rows 3 to 7, with four on top
        // and one below.
        EXPECT_EQ(blockRows(placedPillar(dungeonTops, 0)),
                  (Rows{{0, 0}, {0, 0}, {0, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {0, 0}}));
        ASSERT_NE(dungeonTops.placedFrame(0, offset), nullptr);
        // The top texture starts at row 3, 3 x 32 = 96 pixels down.
        EXPECT_EQ(offset, (Render::FrameOffset{0, 96}));
        EXPECT_EQ(blockRows(placedPillar(dungeonBottoms, 0)),
                  (Rows{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {9, 10}}));
        ASSERT_NE(dungeonBottoms.placedFrame(0, offset), nullptr);
        // The bottom row starts 7 x 32 = 224 pixels down.
        EXPECT_EQ(offset, (Render::FrameOffset{0, 224}));
    }

    // One failing load. Its name becomes the test's name, load receives the path of a PNG the test
    // writes, and named is the path the final stderr line must quote.
    struct LoadFailureCase
    {
        const char* name;
        std::function<std::unique_ptr<Render::SpriteGroup>(const std::string& image)> load;
        const char* named; ///< the path the message names; "image" for the test's image
    };

    class LoadFailureTest : public SpriteLoadingTest, public testing::WithParamInterface<LoadFailureCase>
    {
    };

    TEST_P(LoadFailureTest, aLoaderThatCannotMakeItsTexturesGivesAnEmptyGroupAndSaysWhy)
    {
        const LoadFailureCase& c = GetParam();
        // A valid 4 x 4 image exists for the cases that fail because of their other arguments.
        const std::string image = png("image.png", gradient(4, 4));
        CaptureStderr();
        std::unique_ptr<Render::SpriteGroup> group = c.load(image);
        std::string messages = GetCapturedStderr();
        ASSERT_TRUE(group);
        EXPECT_EQ(group->size(), 0u);
        EXPECT_EQ(group->animLength(), 0u);
        const std::string named = std::string(c.named) == "image" ? image : c.named;
        // The loader's own line comes last, after any of the file layer's.
        std::string last = messages.substr(messages.rfind('\n', messages.size() - 2) + 1);
        EXPECT_NE(last.find('"' + named + '"'), std::string::npos) << messages;
    }

    // Each case fails in a different place: a missing or undecodable file, a missing CEL or MIN, a
    // MIN with a single pillar and so no frames, a band or tile side of 0, a 2^40-wide canvas, or
    // an empty path that the message must quote as "".
    INSTANTIATE_TEST_SUITE_P(
        Failures, LoadFailureTest,
        testing::Values(
            LoadFailureCase{"missingImage",
                            [](const std::string&) { return Render::loadSprite("ui_art/none.pcx", false, 0, 0, 0); },
                            "ui_art/none.pcx"},
            LoadFailureCase{"undecodableImage",
                            [](const std::string&) { return Render::loadNonCelSprite("levels/towndata/town.min"); },
                            "levels/towndata/town.min"},
            LoadFailureCase{"missingCel",
                            [](const std::string&) { return Render::loadSprite("data/none.cel", false, 0, 0, 0); },
                            "data/none.cel"},
            LoadFailureCase{"missingCelStrip",
                            [](const std::string&) { return Render::loadCelToSingleTexture("data/none.cel"); },
                            "data/none.cel"},
            LoadFailureCase{"missingTilesetCel",
                            [](const std::string&)
                            { return Render::loadTilesetSprite("data/none.cel", "levels/towndata/town.min", true); },
                            "data/none.cel"},
            LoadFailureCase{"missingMin",
                            [](const std::string&)
                            { return Render::loadTilesetSprite(RenderTesting::tilesCel, "levels/none.min", true); },
                            "levels/none.min"},
            LoadFailureCase{"singlePillarMin",
                            [](const std::string&) {
                                return Render::loadTilesetSprite(RenderTesting::tilesCel, "levels/l2data/l2.min",
                                                                 false);
                            },
                            "levels/l2data/l2.min"},
            LoadFailureCase{"bandHeightZero",
                            [](const std::string& image) { return Render::loadVanimSprite(image, 0, false, 0, 0, 0); },
                            "image"},
            LoadFailureCase{"tileWidthZero",
                            [](const std::string& image)
                            { return Render::loadResizedSprite(image, 4, 4, 0, 2, false, 0, 0, 0); },
                            "image"},
            LoadFailureCase{"tileHeightZero",
                            [](const std::string& image)
                            { return Render::loadResizedSprite(image, 4, 4, 2, 0, false, 0, 0, 0); },
                            "image"},
            LoadFailureCase{"canvasTooLarge",
                            [](const std::string& image)
                            { return Render::loadTiledTexture(image, size_t(1) << 40, 1, false, 0, 0, 0); },
                            "image"},
            LoadFailureCase{"emptyPath", [](const std::string&) { return Render::loadSprite("", false, 0, 0, 0); },
                            ""}),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(SpriteLoadingTest, destroyDeletesEveryFramesTextureAndKeepsTheHandles)
    {
        // The group is copied out of the returned pointer, which is then released. The textures
        // still exist below, so releasing a group does not delete them.
        Render::SpriteGroup group = *Render::loadSprite(RenderTesting::smallCel, false, 0, 0, 0);
        ASSERT_EQ(group.size(), 2u);
        std::vector<uint32_t> textures = {Render::toTexture(group[0]), Render::toTexture(group[1])};
        for (uint32_t texture : textures)
            EXPECT_TRUE(GlTesting::isTexture(texture));
        group.destroy();
        for (uint32_t texture : textures)
            EXPECT_FALSE(GlTesting::isTexture(texture));
        // destroy keeps the frame handles, so size still counts both.
        EXPECT_EQ(group.size(), 2u);
    }
}
