#pragma once

namespace KzRender
{
    class RendererImpl;
}

namespace KzRenderTesting
{
    /// Ends the GUI frame being built and draws it as the game loop and the
    /// main thread do: rendered into a free state, handed over with the
    /// sprites the frame asked for, drawn. False when no state was free or the
    /// frame could not be drawn. The thread that holds the renderer's GL context.
    bool drawGuiFrame(KzRender::RendererImpl& renderer);
}
