/*
 * Tests how GuiFrameDump copies ImGui draw data into its own vertex, index and command lists,
 * using a GUI context but no window or GL. Frames are built between beginFrame and ImGui::Render,
 * and fill copies the resulting draw data. firstCorner follows a command's first index into the
 * vertices to check that each command still finds its geometry. Separate tests cover the helpers
 * the GL3 renderer uses: the scoped image effect packed into texture ids, sub-image texture
 * coordinates, the scissor box and the projection matrix.
 */
#include <components/render/guiframedump.h>

#include <components/render/gui_gl3.h>
#include <components/render/guicontext.h>
#include <components/render/guiimages.h>

#include <imgui.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace
{
    // Texture ids travel through ImGui as ImTextureID; these two helpers convert between that and
    // the 64-bit packed id via uintptr_t.
    uint64_t idOf(ImTextureID texture)
    {
        return uint64_t(reinterpret_cast<uintptr_t>(texture));
    }

    ImTextureID textureOf(uint64_t id)
    {
        return reinterpret_cast<ImTextureID>(uintptr_t(id));
    }

    /// A GUI context with its font atlas built, no window: frames are built
    /// and converted, never drawn.
    class GuiFrameTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            unsigned char* pixels = nullptr;
            int atlasWidth = 0;
            int atlasHeight = 0;
            // ImGui needs a built font atlas before NewFrame; the pixels themselves aren't used.
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
            // Gives text geometry a texture id, packed as sprite 1, frame 0.
            ImGui::GetIO().Fonts->SetTexID(textureOf(Render::packGuiImageId(1, 0)));
        }

        void beginFrame()
        {
            ImGuiIO& io = ImGui::GetIO();
            // The foreground list clips to this display size, which is checked as 200 x 100 below.
            io.DisplaySize = ImVec2(200, 100);
            io.DeltaTime = 0.016f;
            ImGui::NewFrame();
        }

        /// A window at (x, y) whose draw list holds the image over (x, y) to (x + 10, y + 10).
        void windowWithImage(const char* name, float x, float y, uint64_t textureId)
        {
            ImGui::SetNextWindowPos(ImVec2(x, y));
            ImGui::SetNextWindowSize(ImVec2(20, 20));
            // No decoration and no background, so the image's quad (4 vertices, 6 indices) is the
            // window's only geometry.
            ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
            ImGui::GetWindowDrawList()->AddImage(textureOf(textureId), ImVec2(x, y), ImVec2(x + 10, y + 10));
            ImGui::End();
        }

        /// The top-left vertex position of the command's first triangle.
        static ImVec2 firstCorner(const Render::GuiFrameDump& dump, const Render::GuiDrawCommand& command)
        {
            // Indices count from the command's vertexOffset, so the vertex lies at vertexOffset +
            // index. AddImage's first index points at the quad's top-left corner.
            const uint16_t index = dump.getIndices()[command.indexOffset];
            const Render::GuiVertex& vertex = dump.getVertices()[command.vertexOffset + index];
            return ImVec2(vertex.x, vertex.y);
        }

        // Created with the fixture, before SetUp runs, so ImGui::GetIO there has a context.
        Render::GuiContextPtr mGui = Render::createGuiContext();
    };

    TEST_F(GuiFrameTest, fillCopiesEveryWindowsGeometryWithOffsetsIntoTheWholeDump)
    {
        beginFrame();
        windowWithImage("first", 10, 10, Render::packGuiImageId(5, 2));
        windowWithImage("second", 100, 50, Render::packGuiImageId(6, 0, Render::ImageEffect::Highlight));
        // A callback command carries no geometry; expecting three commands below means it isn't
        // among them.
        ImGui::GetForegroundDrawList()->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
        ImGui::GetForegroundDrawList()->AddImage(textureOf(7), ImVec2(0, 0), ImVec2(4, 4));
        ImGui::Render();

        Render::GuiFrameDump dump;
        dump.fill(ImGui::GetDrawData());

        ASSERT_EQ(dump.getCommands().size(), 3u);
        const Render::GuiDrawCommand& first = dump.getCommands()[0];
        const Render::GuiDrawCommand& second = dump.getCommands()[1];
        const Render::GuiDrawCommand& last = dump.getCommands()[2];
        EXPECT_EQ(first.textureId, Render::packGuiImageId(5, 2));
        EXPECT_EQ(second.textureId, Render::packGuiImageId(6, 0, Render::ImageEffect::Highlight));
        EXPECT_EQ(last.textureId, 7u);
        for (const Render::GuiDrawCommand& command : dump.getCommands())
            EXPECT_EQ(command.elementCount, 6u);

        // Each command finds its own window's vertices among all of them.
        EXPECT_EQ(firstCorner(dump, first).x, 10);
        EXPECT_EQ(firstCorner(dump, first).y, 10);
        EXPECT_EQ(firstCorner(dump, second).x, 100);
        EXPECT_EQ(firstCorner(dump, second).y, 50);
        EXPECT_EQ(firstCorner(dump, last).x, 0);
        EXPECT_EQ(firstCorner(dump, last).y, 0);
        // The second window's data lies after the first's in the merged lists.
        EXPECT_GT(second.vertexOffset + second.indexOffset, first.vertexOffset + first.indexOffset);

        // The foreground's clip rectangle is the whole display.
        EXPECT_EQ(last.clipX1, 0);
        EXPECT_EQ(last.clipY1, 0);
        EXPECT_EQ(last.clipX2, 200);
        EXPECT_EQ(last.clipY2, 100);
        // The dump holds as many vertices and indices as the whole draw data.
        EXPECT_EQ(dump.getVertices().size(), size_t(ImGui::GetDrawData()->TotalVtxCount));
        EXPECT_EQ(dump.getIndices().size(), size_t(ImGui::GetDrawData()->TotalIdxCount));
    }

    TEST_F(GuiFrameTest, aFilledDumpKeepsItsFrameWhenTheContextBuildsAnotherAndWhenItIsGone)
    {
        beginFrame();
        windowWithImage("first", 10, 10, 5);
        ImGui::Render();
        Render::GuiFrameDump dump;
        dump.fill(ImGui::GetDrawData());
        // Copies of the first frame's data, to compare after the context moves on and is
        // destroyed.
        const std::vector<Render::GuiDrawCommand> commands = dump.getCommands();
        const std::vector<uint16_t> indices = dump.getIndices();
        const ImVec2 corner = firstCorner(dump, commands[0]);

        beginFrame();
        windowWithImage("first", 60, 60, 6);
        ImGui::Render();
        // Frees the context's draw lists; the checks below read only what the dump holds.
        mGui.reset();

        ASSERT_EQ(dump.getCommands().size(), commands.size());
        EXPECT_EQ(dump.getCommands()[0].textureId, 5u);
        EXPECT_EQ(dump.getIndices(), indices);
        EXPECT_EQ(firstCorner(dump, dump.getCommands()[0]).x, corner.x);
        EXPECT_EQ(firstCorner(dump, dump.getCommands()[0]).y, corner.y);
    }

    TEST_F(GuiFrameTest, fillWithoutARenderedFrameEmptiesTheDump)
    {
        beginFrame();
        windowWithImage("first", 10, 10, 5);
        ImGui::Render();
        Render::GuiFrameDump dump;
        dump.fill(ImGui::GetDrawData());
        ASSERT_FALSE(dump.empty());

        // The draw data stays invalid from NewFrame until Render.
        beginFrame();
        // Filling from an unfinished frame's draw data clears what the dump held from the earlier
        // frame.
        dump.fill(ImGui::GetDrawData());
        EXPECT_TRUE(dump.empty());
        EXPECT_TRUE(dump.getVertices().empty());
        // Ends the frame so the next fill has valid data again.
        ImGui::Render();

        dump.fill(ImGui::GetDrawData());
        // A null pointer also empties a dump that was just filled.
        dump.fill(nullptr);
        EXPECT_TRUE(dump.empty());
        EXPECT_TRUE(dump.getIndices().empty());
    }

    TEST_F(GuiFrameTest, imagesTakeTheScopedEffectAndAChangeOfEffectStartsANewCommand)
    {
        const Render::GuiImage image{Render::packGuiImageId(9, 4, Render::ImageEffect::Checkerboard), 10, 10};
        // The image's own effect gives way to the current one.
        EXPECT_EQ(idOf(Render::getGuiTextureId(image)), Render::packGuiImageId(9, 4));
        {
            Render::ScopedGuiImageEffect outer(Render::ImageEffect::Highlight);
            EXPECT_EQ(idOf(Render::getGuiTextureId(image)),
                      Render::packGuiImageId(9, 4, Render::ImageEffect::Highlight));
            {
                // Scopes nest: leaving one restores the effect that was current when it began.
                Render::ScopedGuiImageEffect inner(Render::ImageEffect::Checkerboard);
                EXPECT_EQ(Render::getCurrentGuiImageEffect(), Render::ImageEffect::Checkerboard);
            }
            EXPECT_EQ(Render::getCurrentGuiImageEffect(), Render::ImageEffect::Highlight);
        }
        EXPECT_EQ(Render::getCurrentGuiImageEffect(), Render::ImageEffect::None);

        beginFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(100, 100));
        ImGui::Begin("images", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        // Three images in one window. The middle one's texture id differs, so it gets its own
        // command, and the last can't merge with the first across it.
        Render::guiImage(image);
        {
            Render::ScopedGuiImageEffect effect(Render::ImageEffect::Highlight);
            Render::guiImage(image);
        }
        Render::guiImage(image);
        ImGui::End();
        ImGui::Render();
        Render::GuiFrameDump dump;
        dump.fill(ImGui::GetDrawData());

        std::vector<uint64_t> textures;
        for (const Render::GuiDrawCommand& command : dump.getCommands())
            textures.push_back(command.textureId);
        EXPECT_EQ(textures, (std::vector<uint64_t>{Render::packGuiImageId(9, 4),
                                                   Render::packGuiImageId(9, 4, Render::ImageEffect::Highlight),
                                                   Render::packGuiImageId(9, 4)}));
    }

    TEST(GuiSubImageTest, aPartOfAnImageIsItsPixelsOverTheImageSize)
    {
        const Render::GuiImage image{Render::packGuiImageId(1, 0), 40, 20};
        // Worked: x runs from 10 / 40 = 0.25 to (10 + 20) / 40 = 0.75, and y from 5 / 20 = 0.25 to
        // (5 + 10) / 20 = 0.75.
        Render::GuiUvRect part = Render::getGuiSubImage(image, 10, 5, 20, 10);
        EXPECT_FLOAT_EQ(part.min.x, 0.25f);
        EXPECT_FLOAT_EQ(part.min.y, 0.25f);
        EXPECT_FLOAT_EQ(part.max.x, 0.75f);
        EXPECT_FLOAT_EQ(part.max.y, 0.75f);

        // A default-constructed image gets the whole 0 to 1 range, whatever part is asked for.
        Render::GuiUvRect whole = Render::getGuiSubImage(Render::GuiImage{}, 10, 5, 20, 10);
        EXPECT_EQ(whole.min.x, 0);
        EXPECT_EQ(whole.max.y, 1);
    }

    struct ScissorCase
    {
        ImVec4 clip; ///< x1, y1, x2, y2
        int32_t windowHeight;
        // The box guiScissor should give, or nullopt when none should be drawn.
        std::optional<Render::ScissorBox> box;
    };

    void PrintTo(const ScissorCase& scissorCase, std::ostream* out)
    {
        const ImVec4& clip = scissorCase.clip;
        *out << "(" << clip.x << ", " << clip.y << ") to (" << clip.z << ", " << clip.w << ") in a window "
             << scissorCase.windowHeight << " high";
    }

    class GuiScissorTest : public testing::TestWithParam<ScissorCase>
    {
    };

    TEST_P(GuiScissorTest, truncatesTheClipRectangleIntoABoxCountedFromTheWindowsBottom)
    {
        const ScissorCase& param = GetParam();
        // Only the clip fields are set; the window height lets guiScissor count rows from the
        // bottom.
        Render::GuiDrawCommand command;
        command.clipX1 = param.clip.x;
        command.clipY1 = param.clip.y;
        command.clipX2 = param.clip.z;
        command.clipY2 = param.clip.w;
        EXPECT_EQ(Render::guiScissor(command, param.windowHeight), param.box);
    }

    // In the first case, x1 10.7 truncates to 10, the 100.9 width to 100 and the 50.5 height to
    // 50. The lower edge at 70.7 lands at row 530 counted up from the bottom of the 600-row
    // window. A clip reaching y = 600 gets y 0, and a half-pixel width truncates to nothing, so it
    // gets no box.
    INSTANTIATE_TEST_SUITE_P(
        Boxes, GuiScissorTest,
        testing::Values(ScissorCase{ImVec4(10.7f, 20.2f, 111.6f, 70.7f), 600, Render::ScissorBox{10, 530, 100, 50}},
                        ScissorCase{ImVec4(0, 0, 800, 600), 600, Render::ScissorBox{0, 0, 800, 600}},
                        ScissorCase{ImVec4(0, 590, 10, 600), 600, Render::ScissorBox{0, 0, 10, 10}},
                        // Empty and inverted rectangles have no box.
                        ScissorCase{ImVec4(30, 30, 30, 40), 600, std::nullopt},
                        ScissorCase{ImVec4(30, 30, 40, 30), 600, std::nullopt},
                        ScissorCase{ImVec4(30, 30, 20, 40), 600, std::nullopt},
                        ScissorCase{ImVec4(30, 30, 40, 20), 600, std::nullopt},
                        ScissorCase{ImVec4(30, 30, 30.5f, 40), 600, std::nullopt}));

    TEST(GuiProjectionTest, mapsWindowPixelsWithYDownOntoClipSpace)
    {
        const std::array<float, 16> projection = Render::guiProjection(800, 600);
        // Column-major: x scales by 2 / 800 and y by -2 / 600, then both shift by (-1, 1). So
        // pixel (0, 0) maps to (-1, 1), the top left of clip space, and (800, 600) maps to (1,
        // -1).
        const std::array<float, 16> expected = {0.0025f, 0, 0, 0, 0, -2.0f / 600.0f, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
        for (size_t i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(projection[i], expected[i]) << i;
    }
}
