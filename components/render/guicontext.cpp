/*
 * Creates the GUI library's context, owned by a pointer whose deleter destroys it, and gives it a
 * flat, borderless, unrounded style.
 */
#include <components/render/guicontext.h>

#include <imgui.h>

namespace Render
{
    void GuiContextDeleter::operator()(ImGuiContext* context) const
    {
        ImGui::DestroyContext(context);
    }

    GuiContextPtr createGuiContext()
    {
        IMGUI_CHECKVERSION();
        GuiContextPtr context(ImGui::CreateContext());
        // The context is made current so that GetIO and GetStyle below configure this new context.
        ImGui::SetCurrentContext(context.get());

        ImGuiIO& io = ImGui::GetIO();
        // No settings or log file is read or written.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;

        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowBorderSize = 0;
        style.ChildBorderSize = 0;
        style.PopupBorderSize = 0;
        style.FrameBorderSize = 0;
        style.TabBorderSize = 0;
        style.WindowRounding = 0;
        style.ChildRounding = 0;
        style.FrameRounding = 0;
        style.PopupRounding = 0;
        style.ScrollbarRounding = 0;
        style.GrabRounding = 0;
        style.TabRounding = 0;
        style.WindowMinSize = ImVec2(1, 1);
        style.ItemSpacing = ImVec2(4, 4);
        return context;
    }
}
