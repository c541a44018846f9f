/*
 * Draws GUI frames through the GL3 GUI renderer into the fixture's window, then reads the pixels
 * back to check what each frame shows. Most tests register sprites in the fixture's cache and
 * build a frame with ImGui between beginFrame and endFrame, which fills a GuiFrameDump. Drawing
 * the dump comes next, and readWindow compares a block of the window with a Picture built from
 * letter rows. The cases cover image effects, sprites or frames not in the cache, clip rectangles,
 * dumps outliving their frame, frames of over 65536 vertices, the GL state left behind, and the
 * program's uniform and attribute locations.
 */
#include <components/render/gui_gl3.h>

#include <components/render/guiimages.h>

#include <tests/components/render/gltesting.h>
#include <tests/components/render/guitesting.h>

#include <GL/glcorearb.h>
#include <imgui.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using GlTesting::readWindow;
    using GuiTesting::imageOf;
    using RenderTesting::Picture;
    using RenderTesting::rgba;

    constexpr uint32_t red = rgba(200, 40, 40, 255);
    constexpr uint32_t green = rgba(40, 200, 40, 255);
    constexpr uint32_t blue = rgba(40, 40, 200, 255);
    constexpr uint32_t black = rgba(0, 0, 0, 255);
    constexpr uint32_t outline = rgba(185, 170, 119, 255);
    // The window's colour where nothing was drawn; transparent texels leave it unchanged.
    constexpr uint32_t clear = GuiTesting::GuiGlTest::clearColour;

    // Lets sprites be written as rows of letters, with '.' fully transparent.
    const std::map<char, uint32_t> legend = {
        {'.', rgba(0, 0, 0, 0)}, {'r', red}, {'g', green}, {'b', blue}, {'k', black}};
    /// The same letters as the window shows them: transparent is the clear colour.
    const std::map<char, uint32_t> windowLegend = {{'.', clear}, {'r', red},   {'g', green},
                                                   {'b', blue},  {'k', black}, {'o', outline}};

    // Rows run top first with one letter per texel, each looked up in legend.
    Picture picture(const std::vector<std::string>& rows)
    {
        return Picture::fromRows(rows, legend);
    }

    Picture solid(int32_t width, int32_t height, char colour)
    {
        // Example: solid(4, 4, 'g') is four rows of "gggg", an all-green 4 x 4 sprite.
        return picture(std::vector<std::string>(size_t(height), std::string(size_t(width), colour)));
    }

    class GuiDrawingTest : public GuiTesting::GuiGlTest
    {
    protected:
        /// A frame whose foreground holds the image at (x, y), its own size.
        void imageFrame(Render::GuiFrameDump& dump, const Render::GuiImage& image, float x, float y)
        {
            beginFrame();
            // Drawing at the image's own size maps one texel to one window pixel, so readWindow
            // can compare exact texels.
            ImGui::GetForegroundDrawList()->AddImage(Render::getGuiTextureId(image), ImVec2(x, y),
                                                     ImVec2(x + float(image.width), y + float(image.height)));
            endFrame(dump);
        }
    };

    struct EffectCase
    {
        const char* name;
        Render::ImageEffect effect;
        // Rows the cached sprite is built from, read through legend.
        std::vector<std::string> sprite;
        // Rows the window should show over the sprite's place, read through windowLegend.
        std::vector<std::string> shown;
    };

    // Lets gtest name a case by its name in messages instead of printing the struct's bytes.
    void PrintTo(const EffectCase& effectCase, std::ostream* out)
    {
        *out << effectCase.name;
    }

    class GuiEffectTest : public GuiDrawingTest, public testing::WithParamInterface<EffectCase>
    {
    };

    TEST_P(GuiEffectTest, drawsTheImageWithItsEffectsLook)
    {
        const EffectCase& param = GetParam();
        const Picture sprite = picture(param.sprite);
        // Sprite id 2 holds this one frame; imageOf(2, 0, ...) below names frame 0 of it.
        mCache.add(2, {sprite});
        Render::GuiFrameDump dump(mGraphics.dev);
        {
            // The effect holds only for this scope. getGuiTextureId packs it into the texture id
            // when the image is added, so the draw after the scope still shows it.
            Render::ScopedGuiImageEffect effect(param.effect);
            imageFrame(dump, imageOf(2, 0, sprite.width, sprite.height), 10, 10);
        }
        draw(dump);
        EXPECT_EQ(readWindow(10, 10, sprite.width, sprite.height), Picture::fromRows(param.shown, windowLegend));
    }

    // A red ring around one green texel inside a transparent border, leaving room for outlines and
    // checkerboard gaps to show.
    const std::vector<std::string> framedBlock = {".....", ".rrr.", ".rgr.", ".rrr.", "....."};

    // Here Highlight turns transparent texels touching a coloured texel, diagonals included, into
    // the outline colour, but not texels touching only pure black. In the one-coloured-texel case,
    // the r at column 3 of row 2 outlines just column 4, rows 1 to 3. Checkerboard here keeps
    // texels whose x + y is even and clears the rest: (1,1) and (2,2) stay, (2,1) goes. Effect 7
    // draws like None.
    INSTANTIATE_TEST_SUITE_P(Effects, GuiEffectTest,
                             testing::Values(EffectCase{"none", Render::ImageEffect::None, framedBlock, framedBlock},
                                             EffectCase{"highlight",
                                                        Render::ImageEffect::Highlight,
                                                        framedBlock,
                                                        {"ooooo", "orrro", "orgro", "orrro", "ooooo"}},
                                             EffectCase{"highlightBesidePureBlack",
                                                        Render::ImageEffect::Highlight,
                                                        {".....", ".kkk.", ".kkk.", ".kkk.", "....."},
                                                        {".....", ".kkk.", ".kkk.", ".kkk.", "....."}},
                                             EffectCase{"highlightBesideOneColouredTexel",
                                                        Render::ImageEffect::Highlight,
                                                        {".....", ".kkk.", ".kkr.", ".kkk.", "....."},
                                                        {".....", ".kkko", ".kkro", ".kkko", "....."}},
                                             EffectCase{"checkerboard",
                                                        Render::ImageEffect::Checkerboard,
                                                        framedBlock,
                                                        {".....", ".r.r.", "..g..", ".r.r.", "....."}},
                                             EffectCase{"unknownEffect", Render::ImageEffect(7), framedBlock,
                                                        framedBlock}),
                             [](const testing::TestParamInfo<EffectCase>& info)
                             { return std::string(info.param.name); });

    TEST_F(GuiDrawingTest, skipsCommandsWhoseSpriteOrFrameIsMissingAndDrawsTheRest)
    {
        // Only sprite 2 with one frame is cached. Of the four images, the first names sprite 99,
        // the second frame 3 of sprite 2, and the third sprite 0, which this test never adds; only
        // the last names a cached frame.
        mCache.add(2, {solid(4, 4, 'g')});
        Render::GuiFrameDump dump(mGraphics.dev);
        beginFrame();
        ImDrawList* list = ImGui::GetForegroundDrawList();
        list->AddImage(Render::getGuiTextureId(imageOf(99, 0, 4, 4)), ImVec2(0, 0), ImVec2(4, 4));
        list->AddImage(Render::getGuiTextureId(imageOf(2, 3, 4, 4)), ImVec2(10, 0), ImVec2(14, 4));
        list->AddImage(Render::getGuiTextureId(imageOf(0, 0, 4, 4)), ImVec2(20, 0), ImVec2(24, 4));
        list->AddImage(Render::getGuiTextureId(imageOf(2, 0, 4, 4)), ImVec2(30, 0), ImVec2(34, 4));
        endFrame(dump);
        draw(dump);

        const Picture nothing{4, 4, std::vector<uint32_t>(16, clear)};
        EXPECT_EQ(readWindow(0, 0, 4, 4), nothing);
        EXPECT_EQ(readWindow(10, 0, 4, 4), nothing);
        EXPECT_EQ(readWindow(20, 0, 4, 4), nothing);
        // The last command still draws, so a skipped command doesn't stop the rest of the frame.
        EXPECT_EQ(readWindow(30, 0, 4, 4), (Picture{4, 4, std::vector<uint32_t>(16, green)}));
    }

    TEST_F(GuiDrawingTest, drawsOnlyInsideEachCommandsClipRectangle)
    {
        mCache.add(2, {solid(6, 6, 'r')});
        Render::GuiFrameDump dump(mGraphics.dev);
        beginFrame();
        ImDrawList* list = ImGui::GetForegroundDrawList();
        // Clipped to the 2 x 3 pixels from (12, 13): the box counts rows from
        // the bottom of the window.
        list->PushClipRect(ImVec2(12, 13), ImVec2(14, 16));
        // Within the 6 x 6 block read from (10, 10), the clip keeps columns 2 and 3 (12 and 13
        // less 10) and rows 3 to 5 (13 to 15 less 10): the rr pairs expected below.
        list->AddImage(Render::getGuiTextureId(imageOf(2, 0, 6, 6)), ImVec2(10, 10), ImVec2(16, 16));
        list->PopClipRect();
        endFrame(dump);
        draw(dump);

        EXPECT_EQ(readWindow(10, 10, 6, 6),
                  Picture::fromRows({"......", "......", "......", "..rr..", "..rr..", "..rr.."}, windowLegend));
    }

    TEST_F(GuiDrawingTest, skipsACommandWhoseClipRectangleIsEmptyOrInverted)
    {
        mCache.add(2, {solid(4, 4, 'r')});
        mCache.add(3, {solid(4, 4, 'g')});
        // Each clip is x1, y1, x2, y2: x2 before x1, then y2 before y1, then zero width.
        for (const ImVec4& clip : {ImVec4(30, 30, 20, 40), ImVec4(30, 30, 40, 20), ImVec4(30, 30, 30, 40)})
        {
            Render::GuiFrameDump dump(mGraphics.dev);
            beginFrame();
            ImDrawList* list = ImGui::GetForegroundDrawList();
            list->AddImage(Render::getGuiTextureId(imageOf(2, 0, 4, 4)), ImVec2(0, 0), ImVec2(4, 4));
            list->PushClipRect(ImVec2(0, 0), ImVec2(64, 48));
            list->AddImage(Render::getGuiTextureId(imageOf(3, 0, 4, 4)), ImVec2(30, 30), ImVec2(34, 34));
            list->PopClipRect();
            // Render closes the frame so its draw data can be edited before the dump copies it.
            ImGui::Render();
            // The GUI library never makes such a rectangle itself; a draw list
            // from elsewhere may hold one. The command before it had a box of
            // the whole window, which GL would keep for a negative box.
            ImDrawList* drawn = ImGui::GetDrawData()->CmdLists[ImGui::GetDrawData()->CmdListsCount - 1];
            // The last command of the last list is the green image's; only its clip is replaced.
            drawn->CmdBuffer[drawn->CmdBuffer.Size - 1].ClipRect = clip;
            dump.fill(ImGui::GetDrawData());
            // Two commands confirm the green image kept a command of its own, so only the bad clip
            // can keep it off the window.
            ASSERT_EQ(dump.getCommands().size(), 2u);
            draw(dump);

            EXPECT_EQ(readWindow(0, 0, 4, 4), (Picture{4, 4, std::vector<uint32_t>(16, red)}));
            EXPECT_EQ(readWindow(30, 30, 4, 4), (Picture{4, 4, std::vector<uint32_t>(16, clear)}))
                << clip.x << " " << clip.y << " " << clip.z << " " << clip.w;
            // glScissor raises GL_INVALID_VALUE for a negative size, so no error here means no
            // such box reached GL.
            EXPECT_EQ(GlTesting::takeGlError(), uint32_t(GL_NO_ERROR));
        }
    }

    TEST_F(GuiDrawingTest, aDumpDrawsItsFrameAfterANewerFrameWasBuiltAndAfterTheContextIsGone)
    {
        mCache.add(2, {solid(4, 4, 'r')});
        mCache.add(3, {solid(4, 4, 'g')});
        Render::GuiFrameDump first(mGraphics.dev);
        imageFrame(first, imageOf(2, 0, 4, 4), 0, 0);
        Render::GuiFrameDump second(mGraphics.dev);
        // Built after the first dump was filled, from the same context.
        imageFrame(second, imageOf(3, 0, 4, 4), 20, 20);

        const Picture shown = Picture::fromRows({"rrrr", "rrrr", "rrrr", "rrrr"}, windowLegend);
        const Picture nothing{4, 4, std::vector<uint32_t>(16, clear)};
        draw(first);
        EXPECT_EQ(readWindow(0, 0, 4, 4), shown);
        // Nothing shows at (20, 20): drawing the first dump still gives only its own frame.
        EXPECT_EQ(readWindow(20, 20, 4, 4), nothing);

        // Destroys the GUI context; the dump goes on drawing from the data it copied.
        mGui.reset();
        draw(first);
        EXPECT_EQ(readWindow(0, 0, 4, 4), shown);
        EXPECT_EQ(readWindow(20, 20, 4, 4), nothing);
    }

    TEST_F(GuiDrawingTest, aWindowOfMoreThan65536VerticesDrawsItsLastLine)
    {
        Render::GuiFrameDump dump(mGraphics.dev);
        beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
        ImGui::Begin("many shapes", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // Four vertices each: 70,000 vertices in the pixel at (10, 10).
        for (int i = 0; i < 17500; i++)
            list->AddRectFilled(ImVec2(10, 10), ImVec2(11, 11), IM_COL32(200, 40, 40, 255));
        list->AddRectFilled(ImVec2(5, 38), ImVec2(60, 42), IM_COL32(40, 200, 40, 255));
        ImGui::End();
        endFrame(dump);
        // 16-bit indices from one base can't reach more than 65536 vertices, so the frame must
        // contain a command whose vertexOffset is above zero.
        ASSERT_GT(dump.getVertices().size(), 65536u);
        ASSERT_GT(dump.getCommands().back().vertexOffset, 0u);
        draw(dump);

        EXPECT_EQ(readWindow(10, 10, 1, 1).at(0, 0), red);
        // The 55 x 4 green bar from (5, 38) comes after the 70,000 red vertices. It shows only if
        // the later commands are drawn from their own vertex offset.
        EXPECT_EQ(readWindow(5, 38, 55, 4), (Picture{55, 4, std::vector<uint32_t>(55 * 4, green)}));
    }

    TEST_F(GuiDrawingTest, leavesBlendingOnAndTheScissorTestOffAfterDrawingAndOnlySetsTheViewportForAnEmptyDump)
    {
        mCache.add(2, {solid(4, 4, 'r')});
        Render::GuiFrameDump dump(mGraphics.dev);
        imageFrame(dump, imageOf(2, 0, 4, 4), 0, 0);
        draw(dump);
        // Checked after a frame with one image, then again after an empty frame.
        EXPECT_TRUE(GlTesting::isEnabled(GL_BLEND));
        EXPECT_FALSE(GlTesting::isEnabled(GL_SCISSOR_TEST));

        // An empty frame maps no buffer (a zero-size mapping is a GL error).
        Render::GuiFrameDump empty(mGraphics.dev);
        beginFrame();
        endFrame(empty);
        ASSERT_TRUE(empty.empty());
        // Cleared so that any sprite request made while drawing the empty dump would show up
        // below.
        mCache.requests.clear();
        // A 1 x 1 viewport is set beforehand, so a full 64 x 48 viewport afterwards shows that the
        // draw set it even with nothing to draw.
        GlTesting::setViewport(0, 0, 1, 1);
        draw(empty);
        EXPECT_EQ(GlTesting::takeGlError(), uint32_t(GL_NO_ERROR));
        EXPECT_EQ(GlTesting::viewport(), (std::array<int32_t, 4>{0, 0, width, height}));
        EXPECT_TRUE(GlTesting::isEnabled(GL_BLEND));
        EXPECT_FALSE(GlTesting::isEnabled(GL_SCISSOR_TEST));
        EXPECT_TRUE(mCache.requests.empty());
        // The red square drawn at (0, 0) earlier no longer shows after the empty dump is drawn.
        EXPECT_EQ(readWindow(0, 0, 4, 4), (Picture{4, 4, std::vector<uint32_t>(16, clear)}));
    }

    TEST_F(GuiDrawingTest, aDumpWithoutADeviceDrawsNothing)
    {
        mCache.add(2, {solid(4, 4, 'r')});
        // Default-constructed, so the dump has no GL device to draw with.
        Render::GuiFrameDump dump;
        imageFrame(dump, imageOf(2, 0, 4, 4), 0, 0);
        // Not empty, so any blank result comes from the dump having no device, not from a lack of
        // commands.
        ASSERT_FALSE(dump.empty());
        draw(dump);
        EXPECT_EQ(readWindow(0, 0, 4, 4), (Picture{4, 4, std::vector<uint32_t>(16, clear)}));
    }

    TEST_F(GuiDrawingTest, theGuiProgramHasEveryUniformAndAttributeItSets)
    {
        const Render::GuiGlDevice& device = mGraphics.dev;
        // glGetAttribLocation and glGetUniformLocation give -1 for a name the linked program lacks
        // or doesn't use, so each location must be 0 or more.
        for (int32_t location :
             {device.attribPosition, device.attribTexCoord, device.attribColor, device.uniformTexture,
              device.uniformHighlightR, device.uniformHighlightG, device.uniformHighlightB, device.uniformHighlightA,
              device.uniformCheckerboarded, device.uniformImgW, device.uniformImgH, device.uniformProjMtx})
            EXPECT_GE(location, 0);

        // Destroying the context deletes the program and zeroes its name without raising a GL
        // error.
        Render::destroyGuiGraphicsContext(mGraphics);
        EXPECT_EQ(mGraphics.dev.program, 0u);
        EXPECT_EQ(GlTesting::takeGlError(), uint32_t(GL_NO_ERROR));
    }
}
