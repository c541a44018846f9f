#pragma once

// Frames of an endpoint's own windows, built in a GUI context of their own.

#include <imgui.h>

#include <functional>

namespace NetTest
{
    /// An ImGui context of its own with the default font, one frame at a time.
    class GuiFrame
    {
    public:
        GuiFrame()
        {
            IMGUI_CHECKVERSION();
            mContext = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.LogFilename = nullptr;
            io.DisplaySize = ImVec2(1024, 768);
            io.DeltaTime = 1.0f / 60;
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        ~GuiFrame() { ImGui::DestroyContext(mContext); }
        GuiFrame(const GuiFrame&) = delete;
        GuiFrame& operator=(const GuiFrame&) = delete;

        void draw(const std::function<void()>& build)
        {
            ImGui::NewFrame();
            build();
            ImGui::Render();
        }

    private:
        ImGuiContext* mContext;
    };
}
