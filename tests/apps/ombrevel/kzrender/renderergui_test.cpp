/*
 * Tests the interface side of a windowless renderer built by WindowlessRendererTest. The renderer
 * makes an ImGui context, makes it current and uploads its font atlas through the stub loader
 * while it is built, so a frame can start at once. Every render state's GUI data names the same
 * device. Within one frame, the state's GUI dump reaches the backend after the level's sprites and
 * before the hardware cursor is set. A last case checks the cel and PCX fonts before any font is
 * loaded.
 */
#include <apps/ombrevel/kzrender/rendererimpl.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <components/render/guiimage.h>
#include <components/render/render.h>
#include <tests/apps/ombrevel/kzrender/windowlessrenderer.h>
#include <tests/components/render/rendertesting.h>

#include <imgui.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    /// A renderer without a window: no GUI device, but its GUI context, font
    /// atlas and states as the game thread sees them.
    class RendererGuiTest : public KzRenderTesting::WindowlessRendererTest
    {
    };

    TEST_F(RendererGuiTest, makesTheGuiContextWithItsFontAtlasUploadedAtOnceAndPinned)
    {
        ImGuiContext* context = renderer.getGuiContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(KzRender::Renderer::get()->getGuiContext(), context);
        EXPECT_EQ(ImGui::GetCurrentContext(), context);
        // Null file names keep ImGui from reading or writing settings and log files for this
        // context.
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
        EXPECT_EQ(ImGui::GetIO().LogFilename, nullptr);

        // The atlas texture was made while the renderer was made, from raw pixels.
        ASSERT_EQ(loader.loads.size(), 1u);
        EXPECT_EQ(loader.loads[0].rfind("raw ", 0), 0u);
        // The atlas texture id packs a sprite cache index and a frame. Index 0 names nothing in
        // the cache, so a nonzero index at frame 0 shows the atlas was registered as a real group.
        const Render::GuiImageId atlas =
            Render::unpackGuiImageId(uint64_t(reinterpret_cast<uintptr_t>(ImGui::GetIO().Fonts->TexID)));
        EXPECT_NE(atlas.spriteCacheIndex, 0u);
        EXPECT_EQ(atlas.frame, 0u);
        EXPECT_NE(renderer.getSpriteManager().get(atlas.spriteCacheIndex), nullptr);
        EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());

        // Nothing is left for the game thread to preload.
        std::vector<uint32_t> preload;
        // The atlas was loaded while the renderer was made, so no index waits for the game thread
        // to preload it.
        EXPECT_FALSE(renderer.getAndClearSpritesNeedingPreloading(preload));

        // A frame can be built at once.
        ImGui::GetIO().DisplaySize = ImVec2(1280, 960);
        ImGui::GetIO().DeltaTime = 0.016f;
        ImGui::NewFrame();
        ImGui::Text("Ready");
        ImGui::Render();
    }

    TEST_F(RendererGuiTest, everyStatesInterfaceNamesTheRenderersGuiDevice)
    {
        KzRender::RenderState* first = renderer.getFreeState();
        ASSERT_NE(first, nullptr);
        const Render::GuiGlDevice* device = first->guiData.getDevice();
        EXPECT_NE(device, nullptr);
        // Drains every free state; each one's GUI data must point at the same device as the first
        // one claimed.
        while (KzRender::RenderState* state = renderer.getFreeState())
            EXPECT_EQ(state->guiData.getDevice(), device);
    }

    TEST_F(RendererGuiTest, aFrameDrawsTheStatesInterfaceOverTheLevelAndUnderTheCursor)
    {
        RenderTesting::Archive archive{
            {{RenderTesting::cursorCel, RenderTesting::celFile({RenderTesting::solidFrame(29, 29, 1)})}}};
        loader.setTilesetPillars(1);
        KzRender::RenderState state;
        // A level is needed for any level sprite to be drawn; without one drawsBefore below would
        // be 0.
        state.level = reinterpret_cast<const KzWorld::GameLevel*>(&state); // tested for null only
        state.levelPillars.resize(4, 4, 0);
        state.tileset.minTops = renderer.getSpriteManager().getTileset("t.cel", "t.min", true);
        state.tileset.minBottoms = renderer.getSpriteManager().getTileset("t.cel", "t.min", false);
        state.cursorPath = RenderTesting::cursorCel;

        ASSERT_TRUE(renderer.renderFrame(&state, noPreloads));
        ASSERT_EQ(backend.guiFrames.size(), 1u);
        EXPECT_EQ(backend.guiFrames[0].dump, &state.guiData);
        // drawsBefore equal to the total number of draws means the GUI came after every level
        // sprite. A cursorsBefore of 0 with one cursor recorded means the cursor was set after the
        // GUI.
        EXPECT_GT(backend.guiFrames[0].drawsBefore, 0u);
        EXPECT_EQ(backend.guiFrames[0].drawsBefore, backend.draws.size());
        EXPECT_EQ(backend.guiFrames[0].cursorsBefore, 0u);
        EXPECT_EQ(backend.cursors.size(), 1u);

        // Without a state there is no interface either.
        ASSERT_TRUE(renderer.renderFrame(nullptr, noPreloads));
        EXPECT_EQ(backend.guiFrames.size(), 1u);
    }

    TEST_F(RendererGuiTest, beforeTheFontsAreLoadedTheCelFontsAreNullAndEveryPcxSizeThrows)
    {
        KzRender::Renderer& world = *KzRender::Renderer::get();
        EXPECT_EQ(world.smallFont(), nullptr);
        EXPECT_EQ(world.bigTGoldFont(), nullptr);
        // None of these sizes has a font yet, so each gold and silver lookup throws
        // std::out_of_range instead of returning null as the cel fonts do.
        for (int32_t size : {16, 24, 30, 42, 20})
        {
            EXPECT_THROW(world.goldFont(size), std::out_of_range);
            EXPECT_THROW(world.silverFont(size), std::out_of_range);
        }
    }
}
