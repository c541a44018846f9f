/*
 * Places widgets and image parts at absolute screen positions inside the current window without
 * upsetting its layout. hitArea and pressButton both save the cursor, move it to the rectangle,
 * add their item and put the cursor back, so the caller's next widget lands where it would have.
 * subImage turns a pixel rectangle of an image into texture coordinates and draws it offset from
 * an origin.
 */
#include <apps/ombrevel/gui/panelwidgets.h>

#include <imgui_internal.h>

namespace KzGui::PanelWidgets
{
    void hitArea(const char* id, const Rect& screen)
    {
        if (screen.w <= 0 || screen.h <= 0)
            return;
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(screen.min());
        ImGui::InvisibleButton(id, ImVec2(screen.w, screen.h));
        ImGui::SetCursorScreenPos(cursor);
    }

    bool pressButton(const char* id, const Rect& screen)
    {
        if (screen.w <= 0 || screen.h <= 0)
            return false;
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(screen.min());
        // Transparent colours and no border leave the button with only its behaviour; the three
        // colours and one style value are popped after it.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        // PressedOnClick fires on mouse down rather than on release over the button.
        const bool pressed = ImGui::ButtonEx(id, ImVec2(screen.w, screen.h), ImGuiButtonFlags_PressedOnClick);
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(3);
        ImGui::SetCursorScreenPos(cursor);
        return pressed;
    }

    void subImage(const Render::GuiImage& image, const Rect& part, ImVec2 origin)
    {
        if (image.width <= 0 || image.height <= 0 || part.w <= 0 || part.h <= 0)
            return;
        const Render::GuiUvRect uv = Render::getGuiSubImage(image, part.x, part.y, part.w, part.h);
        // With origin (100, 50) and part (8, 4, 16, 16) the part is drawn from (108, 54) to (124,
        // 70).
        const ImVec2 min(origin.x + part.x, origin.y + part.y);
        Render::addGuiImage(*ImGui::GetWindowDrawList(), image, min, ImVec2(min.x + part.w, min.y + part.h), uv);
    }
}
