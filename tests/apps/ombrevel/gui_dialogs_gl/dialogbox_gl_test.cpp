#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <components/diabloexe/diabloexe.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/kzrender/guidrawing.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/components/render/gltesting.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticdialogs.h>
#include <tests/fixtures/tempdir.h>

#include <imgui.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using RenderTesting::rgba;

    constexpr int32_t width = 1280;
    constexpr int32_t height = 960;
    constexpr uint32_t black = rgba(0, 0, 0, 255);
    constexpr uint32_t backdrop = rgba(40, 160, 90, 255);

    /// The game's renderer (which installs itself as the one renderer) in a
    /// 1280 x 960 offscreen window on the synthetic game, under the real
    /// interface, with a fake engine.
    class DialogBoxGlTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            KzRenderTesting::useSyntheticGame();
            Fixtures::processResources().copyShaders(OMBREVEL_SHIPPED_RESOURCES);
            Fixtures::processResources().write(
                "black.png", Fixtures::readFile(std::string(OMBREVEL_SHIPPED_RESOURCES) + "/black.png"));
            services = std::make_unique<KzRender::RendererImpl>(width, height, false);
            exe = Fixtures::loadTables(Fixtures::syntheticExe());
            services->loadFonts(*exe);
            engine.tables = exe.get();
            gui = std::make_unique<KzGui::GuiManagerImpl>(engine);
        }
        void TearDown() override
        {
            gui.reset();
            services->cleanup();
            services.reset();
        }

        /// One frame: the backdrop over the whole window, then the dialog stack.
        void drawFrame()
        {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(float(width), float(height));
            io.DeltaTime = 0.016f;
            ImGui::NewFrame();
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(float(width), float(height)),
                                                          IM_COL32(40, 160, 90, 255));
            gui->dialogs().update();
            ASSERT_TRUE(KzRenderTesting::drawGuiFrame(*services));
        }

        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager threads;
        std::unique_ptr<KzRender::RendererImpl> services;
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        std::unique_ptr<KzGui::GuiManagerImpl> gui;
    };

    TEST_F(DialogBoxGlTest, aNarrowBoxSitsInTheMiddleAndDarkensEveryOtherPixelFromThreePixelsIn)
    {
        gui->dialogs().showMessage("Hello");
        // The sprites requested in a frame are loaded before the next one is drawn.
        drawFrame();
        drawFrame();

        const int32_t w = Fixtures::narrowDialogBoxWidth;
        const int32_t h = Fixtures::dialogBoxHeight;
        const int32_t left = (width - w) / 2;
        const int32_t top = (height - h) / 2;
        const RenderTesting::Picture box = GlTesting::readWindow(left - 1, top - 1, w + 2, h + 2);

        // Outside the box the backdrop shows; its frame is opaque.
        EXPECT_EQ(box.at(0, 0), backdrop);
        EXPECT_EQ(box.at(w + 1, h + 1), backdrop);
        EXPECT_NE(box.at(1, 1), backdrop);
        EXPECT_NE(box.at(1, 1), black);

        // Below the header and the "OK" line nothing but the checkerboard is drawn.
        int32_t wrong = 0;
        for (int32_t y = 100; y < h - 3; y++)
        {
            for (int32_t x = 3; x < w - 3; x++)
            {
                const int32_t screenX = left + x;
                const int32_t screenY = top + y;
                const uint32_t expected = (screenX + screenY) % 2 == 0 ? black : backdrop;
                if (box.at(x + 1, y + 1) != expected && wrong++ < 5)
                    ADD_FAILURE() << "at (" << screenX << ", " << screenY << ")";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}
