#pragma once

// The one GUI context of a program, made with the house rules: nothing
// written into the working directory, no borders, no rounding, windows as
// small as one pixel, four pixels between items.

#include <memory>

struct ImGuiContext;

namespace Render
{
    struct GuiContextDeleter
    {
        void operator()(ImGuiContext* context) const;
    };
    /// Owns a GUI context; destroying it also destroys its font atlas.
    using GuiContextPtr = std::unique_ptr<ImGuiContext, GuiContextDeleter>;

    /// A new GUI context, made current. Its font atlas is not built yet: the
    /// owner bakes it before the first frame. Any thread; from then on only
    /// the thread that builds the GUI uses it (the game hands it from the main
    /// thread that made it to the game thread before the game thread starts).
    GuiContextPtr createGuiContext();
}
