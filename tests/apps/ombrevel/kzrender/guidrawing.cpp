/*
 * Ends the current ImGui frame and passes its draw data, with the sprites waiting for preloading,
 * to the renderer as one frame.
 */
#include <tests/apps/ombrevel/kzrender/guidrawing.h>

#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzrender/renderstate.h>

#include <imgui.h>

#include <cstdint>
#include <vector>

namespace KzRenderTesting
{
    bool drawGuiFrame(KzRender::RendererImpl& renderer)
    {
        ImGui::Render();
        KzRender::RenderState* state = renderer.getFreeState();
        // With no free state the frame is dropped and false is returned.
        if (!state)
            return false;
        state->guiData.fill(ImGui::GetDrawData());
        std::vector<uint32_t> preload;
        renderer.getAndClearSpritesNeedingPreloading(preload);
        return renderer.renderFrame(state, preload);
    }
}
