/*
 * Tests image loading. It checks how an extension is taken from a path and which paths count as
 * CEL sprites. With test resources in use, it checks how non-CEL images decode from an archive or
 * from disk, fail with no surface, are refused above a size limit with one named line on stderr,
 * apply a colour key, and report frame sizes through getImageInfo. Fixture tests call useResources
 * first, and files on disk live in a temporary directory that the fixture owns.
 */
#include <components/render/imageloading.h>

#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/pcxbuilder.h>
#include <tests/fixtures/specialfiles.h>

#include <gtest/gtest.h>

namespace
{
    using RenderTesting::Picture;
    using RenderTesting::pictureOf;
    using RenderTesting::rgba;
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    TEST(ImageExtensionTest, theExtensionIsTheTextAfterTheLastDotPastTheFirstCharacter)
    {
        // The cases cover an upper-case extension, a dot inside a directory name, a trailing dot,
        // paths with no dot, a leading dot, and two dots.
        struct
        {
            const char* path;
            const char* extension;
        } cases[] = {
            {"a/b.PNG", "PNG"}, {"ui_art/title.pcx", "pcx"},
            {"a.b/c", "b/c"},   {"name.", ""},
            {"x", ""},          {"", ""},
            {"abc", "bc"},      {".cel", "cel"},
            {"..", ""},         {"a.tar.gz", "gz"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Render::getImageExtension(c.path), c.extension) << '"' << c.path << '"';
    }

    TEST(ImageExtensionTest, celAndCl2InAnyCaseAreSpriteFiles)
    {
        // Matching ignores case and needs the whole extension: "a.cl2x" and "a.celx" are not
        // sprites, and neither is a bare "cel".
        struct
        {
            const char* path;
            bool sprite;
        } cases[] = {
            {"monsters/zombie.CEL", true},
            {"a.cl2", true},
            {"a.Cl2", true},
            {".cel", true},
            {"a.cl2x", false},
            {"a.ce", false},
            {"cel", false},
            {"a.pcx", false},
            {"a.celx", false},
            {"", false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Render::isCelSprite(c.path), c.sprite) << '"' << c.path << '"';
    }

    class ImageLoadingTest : public testing::Test
    {
    protected:
        void SetUp() override { RenderTesting::useResources(); }

        Fixtures::TempDir mDir;
    };

    std::string samplePcx()
    {
        // A 3 x 2 paletted picture whose rows are the indices 1 2 200 and 4 5 5.
        return Fixtures::PcxBuilder(3, 2).pixels({1, 2, 200, 4, 5, 5}).palette(RenderTesting::palette()).build();
    }

    TEST_F(ImageLoadingTest, palettedImagesDecodeFromTheArchiveAndFromDisk)
    {
        RenderTesting::Archive archive(std::map<std::string, std::string>{{"ui_art/sample.pcx", samplePcx()}});
        std::string onDisk = mDir.write("sample.pcx", samplePcx());
        for (const std::string& path : {std::string("ui_art/sample.pcx"), onDisk})
        {
            Render::SurfacePtr image = Render::loadNonCelImage(path, "pcx");
            ASSERT_TRUE(image) << path;
            EXPECT_EQ(image->format->BitsPerPixel, 8);
            // The row strings can't spell index 200, so the third pixel is set directly.
            Picture want = Picture::fromPaletteRows({"12.", "455"});
            want.pixels[2] = RenderTesting::paletteColour(200);
            EXPECT_EQ(pictureOf(*image), want) << path;
        }
    }

    TEST_F(ImageLoadingTest, anImageThatCannotBeReadOrDecodedGivesNoSurface)
    {
        RenderTesting::Archive archive(
            std::map<std::string, std::string>{{"ui_art/broken.pcx", "not a picture at all"}});
        std::string empty = mDir.write("empty.png", "");
        // Three ways to fail: an archive entry that is not a picture, a path found nowhere, and an
        // empty file on disk.
        for (const std::string& path : {std::string("ui_art/broken.pcx"), std::string("ui_art/missing.pcx"), empty})
        {
            CaptureStderr();
            EXPECT_FALSE(Render::loadNonCelImage(path, Render::getImageExtension(path))) << path;
            EXPECT_FALSE(Render::loadNonCelImageTrans(path, Render::getImageExtension(path), true, 0, 0, 0)) << path;
            // The captured error text is thrown away, since only the missing surfaces are checked.
            GetCapturedStderr();
        }
    }

    TEST_F(ImageLoadingTest, anImageFileLargerThanAnyRealOneIsNotReadAndIsNamed)
    {
        // A picture that decodes from its first bytes, followed by a hole that
        // makes the file 65 MiB.
        const std::string huge = mDir.file("huge.pcx");
        // 65u << 20 is 68157440 bytes, which is over the 67108864 limit named in the line.
        Fixtures::makeSparseFile(huge, 65u << 20, samplePcx());
        const std::string line =
            "File " + huge +
            " is 68157440 bytes, more than the 67108864 a level or sprite file may have; it is not read\n";
        CaptureStderr();
        EXPECT_FALSE(Render::loadNonCelImage(huge, "pcx"));
        EXPECT_EQ(GetCapturedStderr(), line);

        std::vector<int32_t> widths, heights;
        int32_t animLength = 0;
        CaptureStderr();
        // getImageInfo refuses the same file with the same single line.
        EXPECT_FALSE(Render::getImageInfo(huge, widths, heights, animLength));
        EXPECT_EQ(GetCapturedStderr(), line);
    }

    TEST_F(ImageLoadingTest, aColourKeyMakesItsColourTransparentAndAlphaTwoValued)
    {
        // The first pixel is exactly the key colour, the second differs from it by one in blue,
        // and the third has alpha 128.
        Picture source{4, 1, {rgba(0, 255, 0, 255), rgba(0, 255, 1, 255), rgba(10, 20, 30, 128), rgba(1, 2, 3, 255)}};
        std::string path = mDir.file("keyed.png");
        RenderTesting::writePng(source, path);

        Render::SurfacePtr plain = Render::loadNonCelImageTrans(path, "png", false, 0, 255, 0);
        ASSERT_TRUE(plain);
        // With the key off, every pixel, alpha included, comes back unchanged.
        EXPECT_EQ(pictureOf(*plain), source);

        Render::SurfacePtr keyed = Render::loadNonCelImageTrans(path, "png", true, 0, 255, 0);
        ASSERT_TRUE(keyed);
        // The exact key colour becomes all zero, the near colour stays, and alpha 128 drops to 0
        // while 255 stays.
        EXPECT_EQ(pictureOf(*keyed),
                  (Picture{4, 1, {0, rgba(0, 255, 1, 255), rgba(10, 20, 30, 0), rgba(1, 2, 3, 255)}}));
    }

    TEST_F(ImageLoadingTest, imageInfoGivesTheSizesOfTheFirstAnimationsFrames)
    {
        RenderTesting::Archive archive({
            {"ui_art/sample.pcx", samplePcx()},
            {RenderTesting::smallCel,
             RenderTesting::celFile({RenderTesting::solidFrame(3, 2, 1), RenderTesting::solidFrame(3, 2, 2)})},
        });

        std::vector<int32_t> widths;
        std::vector<int32_t> heights;
        int32_t animLength = 0;
        EXPECT_TRUE(Render::getImageInfo("ui_art/sample.pcx", widths, heights, animLength));
        EXPECT_EQ(widths, std::vector<int32_t>{3});
        EXPECT_EQ(heights, std::vector<int32_t>{2});
        EXPECT_EQ(animLength, 1);

        // The vectors are reused, and the results replace their contents: widths goes from {3} to
        // {3, 3}, not {3, 3, 3}.
        EXPECT_TRUE(Render::getImageInfo(RenderTesting::smallCel, widths, heights, animLength));
        EXPECT_EQ(widths, (std::vector<int32_t>{3, 3}));
        EXPECT_EQ(heights, (std::vector<int32_t>{2, 2}));
        EXPECT_EQ(animLength, 2);

        CaptureStderr();
        // A failed call leaves the outputs as they were.
        EXPECT_FALSE(Render::getImageInfo("ui_art/missing.pcx", widths, heights, animLength));
        GetCapturedStderr();
        EXPECT_EQ(widths, (std::vector<int32_t>{3, 3}));
        EXPECT_EQ(animLength, 2);
    }
}
