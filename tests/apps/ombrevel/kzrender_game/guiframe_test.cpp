#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/rendererimpl.h>

#include <components/diabloexe/diabloexe.h>
#include <components/render/render.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/kzrender/guidrawing.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/components/render/gltesting.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <imgui.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using RenderTesting::rgba;

    constexpr uint32_t black = rgba(0, 0, 0, 255);
    constexpr uint32_t magenta = rgba(255, 0, 255, 255);
    /// The synthetic gold PCX fonts' glyph colour.
    constexpr uint32_t gold = rgba(220, 180, 60, 255);

    /// The game's renderer with its window (GUI device included) on the
    /// synthetic game, its fonts loaded. Frames are read back after they are
    /// presented: the offscreen video driver draws into one buffer that
    /// presenting keeps.
    class GameGuiFrameTest : public testing::Test
    {
    protected:
        static constexpr int32_t width = 200;
        static constexpr int32_t height = 100;

        void SetUp() override
        {
            KzRenderTesting::useSyntheticGame();
            Fixtures::processResources().copyShaders(OMBREVEL_SHIPPED_RESOURCES);
            renderer = std::make_unique<KzRender::RendererImpl>(width, height, false);
            exe = Fixtures::loadTables(Fixtures::syntheticExe());
            renderer->loadFonts(*exe);
        }
        void TearDown() override
        {
            renderer->cleanup();
            renderer.reset();
        }

        /// Hands the GUI built since beginFrame over in a state, as the game
        /// loop does, and draws it.
        void drawFrame() { ASSERT_TRUE(KzRenderTesting::drawGuiFrame(*renderer)); }

        void beginFrame()
        {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(float(width), float(height));
            io.DeltaTime = 0.016f;
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
            ImGui::Begin("text", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        }

        uint32_t windowAt(int32_t x, int32_t y) { return GlTesting::readWindow(x, y, 1, 1).at(0, 0); }

        TestDoubles::FakeThreadManager threads;
        std::unique_ptr<KzRender::RendererImpl> renderer;
        std::unique_ptr<DiabloExe::DiabloExe> exe;
    };

    TEST_F(GameGuiFrameTest, aGameFontDrawsItsGlyphsAndItsShapesFromItsOwnAtlas)
    {
        beginFrame();
        ImGui::PushFont(renderer->goldFont(16));
        // Drawn while the game font is pushed: the shape takes that font's
        // texture and the white pixel in it.
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(150, 10), ImVec2(160, 20), IM_COL32(255, 0, 255, 255));
        ImGui::SetCursorScreenPos(ImVec2(20, 40));
        ImGui::TextUnformatted(KzRender::gameTextToUtf8("A\xe9").c_str());
        ImGui::PopFont();
        ImGui::End();
        drawFrame();

        EXPECT_EQ(windowAt(150, 10), magenta);
        EXPECT_EQ(windowAt(159, 19), magenta);
        EXPECT_EQ(windowAt(160, 20), black);
        // 'A' is 8 pixels wide, glyph 233 4; both fill rows 2 to 13 of their cells.
        EXPECT_EQ(windowAt(20, 42), gold);
        EXPECT_EQ(windowAt(27, 53), gold);
        EXPECT_EQ(windowAt(20, 41), black);
        EXPECT_EQ(windowAt(20, 54), black);
        EXPECT_EQ(windowAt(28, 42), gold);
        EXPECT_EQ(windowAt(31, 53), gold);
        EXPECT_EQ(windowAt(32, 42), black);
    }
}
