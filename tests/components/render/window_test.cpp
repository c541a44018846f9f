/*
 * Checks the render component against a real window: tests draw through Render::clear and the
 * sprite calls, then read pixels back with readWindow and compare them with a Picture built in
 * memory. Expected pictures start from clearColour, which matches the clear(10, 20, 30) each
 * drawing test issues, and clearedWindowWith pastes a sprite's texels over that on a 64 by 48
 * grid. SpriteDrawingTest draws without calling init or quit, relying on the GlTest fixture for
 * its window, while the other tests call init and quit themselves for each window they open.
 * ShaderOverride swaps a shader file in the process's resources for the length of one
 * parameterised test and writes the old one back afterwards.
 */
#include <components/render/render.h>

#include <components/render/glfunctions.h>
#include <components/render/spritegroup.h>

#include <tests/components/render/gltesting.h>
#include <tests/fixtures/processresources.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
    using GlTesting::GlTest;
    using GlTesting::readWindow;
    using RenderTesting::Picture;
    using RenderTesting::rgba;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStdout;

    // Opaque form of the 10, 20, 30 passed to Render::clear in every drawing test, so cleared
    // pixels read back equal to it.
    constexpr uint32_t clearColour = rgba(10, 20, 30, 255);

    /// An RGBA sprite of the picture, destroyed with the test's window.
    std::unique_ptr<Render::SpriteGroup> spriteOf(const Picture& picture)
    {
        // Four bytes per 32-bit pixel: the pixels are copied as they lie in memory, so the
        // picture's own packing decides the byte order loadSprite receives.
        std::vector<uint8_t> bytes(picture.pixels.size() * 4);
        std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
        // Returns a group holding one sprite; the tests check size() and call destroy() while the
        // window is still open.
        return Render::loadSprite(bytes.data(), size_t(picture.width), size_t(picture.height));
    }

    /// The window after clearing to clearColour and drawing the picture at
    /// (x, y) on it, the picture's own pixels put where it says.
    Picture clearedWindowWith(const Picture& picture, int32_t x, int32_t y)
    {
        // The window is taken as 64 by 48, the size every test here opens, with row y starting at
        // index y * 64.
        Picture window{64, 48, std::vector<uint32_t>(64 * 48, clearColour)};
        // There is no clipping: x + i and y + j must stay inside the window, so only fully visible
        // placements may use this.
        for (int32_t j = 0; j < picture.height; j++)
            for (int32_t i = 0; i < picture.width; i++)
                window.pixels[size_t(x + i) + size_t(y + j) * 64] = picture.at(i, j);
        return window;
    }

    // Runs twice, windowed and fullscreen, calling quit at the end of each pass so the second init
    // starts from nothing.
    TEST(WindowTest, initOpensTheWindowAtTheAskedSizeAndKeepsItsTitleWhenTheCaptionChanges)
    {
        RenderTesting::useResources();
        for (bool fullscreen : {false, true})
        {
            ASSERT_TRUE(Render::init("Ombrevel", Render::RenderSettings{64, 48, fullscreen}));
            Render::RenderSettings size = Render::getWindowSize();
            EXPECT_EQ(size.windowWidth, 64);
            EXPECT_EQ(size.windowHeight, 48);
            // The size says nothing of how the window is shown.
            EXPECT_FALSE(size.fullscreen);

            // The caption SDL shows follows setWindowTitle, while getWindowTitle keeps returning
            // the title given to init.
            Render::setWindowTitle("x");
            EXPECT_STREQ(SDL_GetWindowTitle(Render::screen.get()), "x");
            EXPECT_EQ(Render::getWindowTitle(), "Ombrevel");

            // resize changes the size that getWindowSize reports, here to 100 by 70.
            Render::resize(100, 70);
            EXPECT_EQ(Render::getWindowSize().windowWidth, 100);
            EXPECT_EQ(Render::getWindowSize().windowHeight, 70);
            Render::quit();
        }
    }

    TEST(WindowTest, withoutGlInitFailsWithSdlsReasonBeforeAnyGlCall)
    {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned; under the dummy driver the test expects init to fail.
        const char* previous = std::getenv("SDL_VIDEODRIVER");
        std::string restore = previous ? previous : "";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The failure message goes to stdout and is captured so its form can be checked.
        CaptureStdout();
        // Every entry point is null now: a GL call would crash the test.
        bool opened = Render::init("Ombrevel", Render::RenderSettings{64, 48, false});
        std::string output = GetCapturedStdout();
        // quit runs even after the failed init, and the variable is restored before the checks so
        // that a failing ASSERT cannot leave it set.
        Render::quit();
        if (previous)
            setenv("SDL_VIDEODRIVER", restore.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");

        EXPECT_FALSE(opened);
        const std::string prefix = "Could not create window: ";
        // rfind starting at position 0 can only match at the start, so this checks that the output
        // begins with the prefix.
        ASSERT_EQ(output.rfind(prefix, 0), 0u) << output;
        // Requires at least one character of SDL's text past the prefix, besides the closing line
        // feed checked next.
        EXPECT_GT(output.size(), prefix.size() + 1) << "SDL's reason is missing: " << output;
        EXPECT_EQ(output.back(), '\n');
        // The GL functions stay unloaded when the window cannot be made.
        EXPECT_EQ(Render::glClear, nullptr);
    }

    class SpriteDrawingTest : public GlTest
    {
    };

    TEST_F(SpriteDrawingTest, texelsLandOneToOneWithTheTopLeftTexelOnTheGivenPixel)
    {
        const Picture sprite{3,
                             2,
                             {rgba(255, 0, 0, 255), rgba(0, 255, 0, 255), rgba(0, 0, 255, 255), rgba(1, 2, 3, 255),
                              rgba(9, 9, 9, 0), rgba(200, 100, 50, 255)}};
        std::unique_ptr<Render::SpriteGroup> group = spriteOf(sprite);
        ASSERT_EQ(group->size(), 1u);

        Render::clear(10, 20, 30);
        Render::drawSprite((*group)[0], 5, 7, std::nullopt);
        // Texel (1, 1) is the transparent one; drawn at (5, 7) it falls on window pixel (6, 8),
        // index 6 + 8 * 64 = 518, which is set back to the clear colour below.
        Picture want = clearedWindowWith(sprite, 5, 7);
        // The clear colour shows through the transparent texel.
        want.pixels[size_t(6 + 8 * 64)] = clearColour;
        EXPECT_EQ(readWindow(0, 0, 64, 48), want);

        // Drawing at the origin and partly outside the window.
        Render::clear(10, 20, 30);
        // At (-1, 47), texel column 0 falls left of the window and texel row 1 below it, so only
        // green and blue land, at (0, 47) and (1, 47); row 46, read above them, stays clear.
        Render::drawSprite((*group)[0], -1, 47, std::nullopt);
        Picture corner = readWindow(0, 46, 3, 2);
        EXPECT_EQ(corner, (Picture{3,
                                   2,
                                   {clearColour, clearColour, clearColour, rgba(0, 255, 0, 255), rgba(0, 0, 255, 255),
                                    clearColour}}));
        // Frees the sprite while the fixture's window is still open.
        group->destroy();
    }

    TEST_F(SpriteDrawingTest, aHighlightOutlinesColouredTexelsButNotPureBlackOnes)
    {
        // '.' is fully transparent, so in sprite rows it leaves the clear colour; 'c' appears only
        // in the expected window rows.
        const std::map<char, uint32_t> legend = {
            {'.', 0},
            {'R', rgba(200, 10, 10, 255)},
            {'K', rgba(0, 0, 0, 255)},
            {'H', rgba(185, 170, 119, 255)},
            {'c', clearColour},
        };
        std::unique_ptr<Render::SpriteGroup> group = spriteOf(Picture::fromRows({"......", //
                                                                                 ".R....", //
                                                                                 "......", //
                                                                                 "....K.", //
                                                                                 "......"},
                                                                                legend));
        Render::clear(10, 20, 30);
        // R at sprite (1, 1) gets its eight neighbours painted in the highlight colour, covering
        // window (2, 3) to (4, 5); the pure black K at (4, 3) gets no outline.
        Render::drawSprite((*group)[0], 2, 3, Cel::Colour(185, 170, 119, true));
        EXPECT_EQ(readWindow(2, 3, 6, 5), Picture::fromRows({"HHHccc", //
                                                             "HRHccc", //
                                                             "HHHccc", //
                                                             "ccccKc", //
                                                             "cccccc"},
                                                            legend));
        // The highlight colour comes from the call; its visibility flag does not matter.
        Render::clear(10, 20, 30);
        Render::drawSprite((*group)[0], 2, 3, Cel::Colour(185, 170, 119, false));
        // Pixel (2, 3) is a corner of R's outline, coloured just as when the flag was set.
        EXPECT_EQ(readWindow(2, 3, 1, 1).at(0, 0), legend.at('H'));

        // Without a highlight the colour stays in the program but marks nothing.
        Render::clear(10, 20, 30);
        Render::drawSprite((*group)[0], 2, 3, std::nullopt);
        EXPECT_EQ(readWindow(2, 3, 6, 5), Picture::fromRows({"cccccc", //
                                                             "cRcccc", //
                                                             "cccccc", //
                                                             "ccccKc", //
                                                             "cccccc"},
                                                            legend));
        // The uniforms are read after the last draw: red, green and blue keep the last highlight
        // as fractions of 255, such as 185 / 255, and only alpha is 0.
        EXPECT_FLOAT_EQ(GlTesting::spriteUniform("h_color_r"), 185.0f / 255.0f);
        EXPECT_FLOAT_EQ(GlTesting::spriteUniform("h_color_g"), 170.0f / 255.0f);
        EXPECT_FLOAT_EQ(GlTesting::spriteUniform("h_color_b"), 119.0f / 255.0f);
        EXPECT_FLOAT_EQ(GlTesting::spriteUniform("h_color_a"), 0.0f);
        group->destroy();
    }

    TEST_F(SpriteDrawingTest, spritesStandOnTilesByTheirBottomCentreWithTheHalfWidthTruncated)
    {
        const Picture sprite{5, 3, std::vector<uint32_t>(15, rgba(250, 250, 250, 255))};
        std::unique_ptr<Render::SpriteGroup> group = spriteOf(sprite);
        int32_t w = 0;
        int32_t h = 0;
        // spriteSize fills w and h from the sprite, and drawAtTile takes them back as arguments.
        Render::spriteSize((*group)[0], w, h);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);

        Render::clear(10, 20, 30);
        // With a width of 5, the truncated half-width puts sprite column 2 on x 20, and its three
        // rows cover y 33 to 35.
        Render::drawAtTile((*group)[0], Vec2<int32_t>(20, 4), w, h, std::nullopt);
        // 20 - 5 / 2 = 18; 4 - 3 + 32 = 33.
        EXPECT_EQ(readWindow(0, 0, 64, 48), clearedWindowWith(sprite, 18, 33));
        group->destroy();
    }

    TEST_F(SpriteDrawingTest, spritesFollowTheRecordedWindowSize)
    {
        const Picture sprite{2, 2, std::vector<uint32_t>(4, rgba(250, 0, 250, 255))};
        std::unique_ptr<Render::SpriteGroup> group = spriteOf(sprite);
        // The recorded size is the scale of window coordinates: at half the
        // real height a sprite at y 10 lands at pixel row 20, twice as high.
        Render::resize(64, 24);
        Render::clear(10, 20, 30);
        Render::drawSprite((*group)[0], 0, 10, std::nullopt);
        // The 2 by 2 sprite doubles vertically to four pixel rows, 20 to 23, while x keeps its
        // scale because the recorded width equals the real one.
        EXPECT_EQ(readWindow(0, 20, 1, 4), (Picture{1, 4, std::vector<uint32_t>(4, rgba(250, 0, 250, 255))}));
        group->destroy();
    }

    /// Replaces a sprite shader of this process's resources for one test.
    class ShaderOverride
    {
    public:
        // Reads the current file first so the destructor can put it back; a null source deletes
        // the file to stand for a missing shader.
        ShaderOverride(const char* name, const char* source) : mName(name)
        {
            const std::string path = Fixtures::processResources().path() + "/shaders/" + name;
            mOriginal = Fixtures::readFile(path);
            if (source)
                Fixtures::writeFile(path, source);
            else
                std::remove(path.c_str());
        }
        // Restoring in the destructor also runs when an ASSERT ends the test early.
        ~ShaderOverride() { Fixtures::processResources().write(std::string("shaders/") + mName, mOriginal); }
        // Copying is deleted so the original is written back exactly once.
        ShaderOverride(const ShaderOverride&) = delete;
        ShaderOverride& operator=(const ShaderOverride&) = delete;

    private:
        // Kept as a pointer, so the name passed in must outlive the override; every case passes a
        // string literal.
        const char* mName;
        std::string mOriginal;
    };

    // One way for the sprite program to fail: name labels the instantiated test, and shader is the
    // file under shaders/ that gets replaced.
    struct ShaderFailureCase
    {
        const char* name;
        const char* shader;
        const char* source; ///< null: the file is missing
    };

    class ShaderFailureTest : public testing::TestWithParam<ShaderFailureCase>
    {
    };

    TEST_P(ShaderFailureTest, aSpriteProgramThatCannotBeBuiltIsReportedOnceAndLeftAtZero)
    {
        RenderTesting::useResources();
        const ShaderFailureCase& c = GetParam();
        // The override is made before init, and its destructor runs after the quit at the end of
        // the test.
        ShaderOverride broken(c.shader, c.source);
        ASSERT_TRUE(Render::init("render test", Render::RenderSettings{64, 48, false}));

        CaptureStdout();
        // stderr is captured and dropped so that only what draw writes to stdout is checked.
        testing::internal::CaptureStderr();
        // The first draw tries to build the sprite program and, when that fails, logs text ending
        // in a line feed, leaves shader_programme at 0 and sets once.
        Render::draw();
        std::string log = GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(log.back(), '\n');
        EXPECT_EQ(Render::shader_programme, 0u);
        EXPECT_TRUE(Render::once);

        // Later frames present without trying again; sprites draw nothing.
        CaptureStdout();
        Render::draw();
        std::unique_ptr<Render::SpriteGroup> group = spriteOf(Picture{1, 1, {rgba(255, 255, 255, 255)}});
        Render::clear(10, 20, 30);
        Render::drawSprite((*group)[0], 0, 0, std::nullopt);
        // Neither the second draw nor the sprite draw logs anything, and the pixel keeps
        // clearColour.
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(readWindow(0, 0, 1, 1).at(0, 0), clearColour);
        group->destroy();
        Render::quit();
    }

    // The last argument, the lambda, names each instantiated test after its case.
    INSTANTIATE_TEST_SUITE_P(Failures, ShaderFailureTest,
                             testing::Values(ShaderFailureCase{"missingVertexShader", "basic.vert", nullptr},
                                             ShaderFailureCase{"brokenVertexShader", "basic.vert",
                                                               "#version 150 core\nvoid main() { x; }\n"},
                                             ShaderFailureCase{"brokenFragmentShader", "basic.frag",
                                                               "#version 150 core\nnot glsl\n"},
                                             // Compiles alone, but a program needs a main.
                                             ShaderFailureCase{"unlinkableProgram", "basic.frag",
                                                               "#version 150 core\nout vec4 colour;\n"
                                                               "void paint() { colour = vec4(1.0); }\n"}),
                             [](const auto& info) { return std::string(info.param.name); });

    // Only under the offscreen driver is the cursor required to be null; under other drivers the
    // test checks only that drawing it, drawing null and handling events run.
    TEST(CursorTest, withoutCursorSupportNoCursorIsMadeAndTheDefaultIsAskedForHarmlessly)
    {
        RenderTesting::useResources();
        ASSERT_TRUE(Render::init("render test", Render::RenderSettings{64, 48, false}));
        Cel::CelFrame frame;
        frame.width = 2;
        frame.height = 2;
        frame.pixels.assign(4, Cel::Colour(255, 0, 0, true));
        Render::CursorPtr cursor = Render::createCursor(frame, 1, 1);
        if (std::string(SDL_GetCurrentVideoDriver()) == "offscreen")
        {
            EXPECT_FALSE(cursor);
        }
        Render::drawCursor(cursor.get());
        Render::drawCursor(nullptr);
        Render::handleEvents();
        // The cursor is freed before quit shuts SDL down.
        cursor.reset();
        Render::quit();
    }
}
