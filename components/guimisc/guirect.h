#pragma once

// A rectangle of window pixels, for layouts that place every widget
// themselves: the tools compute where each widget goes, draw it there, and
// their tests click at the same places. A plain value; no GUI library calls.

#include <imgui.h>

namespace GuiMisc
{
    /// Top-left corner and size in window pixels, y down.
    struct GuiRect
    {
        float x = 0;
        float y = 0;
        float width = 0;
        float height = 0;

        ImVec2 min() const { return ImVec2(x, y); }
        ImVec2 max() const { return ImVec2(x + width, y + height); }
        ImVec2 size() const { return ImVec2(width, height); }
        ImVec2 centre() const { return ImVec2(x + width / 2, y + height / 2); }
        float bottom() const { return y + height; }
        float right() const { return x + width; }

        bool operator==(const GuiRect&) const = default;
    };
}
