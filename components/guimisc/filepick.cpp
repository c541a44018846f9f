#include <components/guimisc/filepick.h>

#include <components/guimisc/filedialog.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

namespace GuiMisc
{
    namespace
    {
        constexpr float spacing = 4;
        constexpr float buttonWidth = 40;
        constexpr float minEditWidth = 80;
        /// The field's buffer, terminating zero included; paths as long as
        /// the dialog may choose fit, one character more does not.
        constexpr size_t fieldCapacity = maxDialogPathLength + 1;
    }

    FilePickLayout filePickLayout(float x, float y, float width, float rowHeight, float labelWidth)
    {
        const float editWidth = std::max(width - labelWidth - buttonWidth - 2 * spacing, minEditWidth);
        FilePickLayout layout;
        layout.label = GuiRect{x, y, labelWidth, rowHeight};
        layout.edit = GuiRect{x + labelWidth + spacing, y, editWidth, rowHeight};
        layout.button = GuiRect{layout.edit.right() + spacing, y, buttonWidth, rowHeight};
        return layout;
    }

    bool filePick(const std::string& label, std::string& path, const std::string& filters, float width, float rowHeight,
                  float labelWidth)
    {
        // The text field's edit state is keyed by the picked string, so two
        // pickers in one window never share it.
        ImGui::PushID(&path);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const FilePickLayout layout = filePickLayout(origin.x, origin.y, width, rowHeight, labelWidth);

        ImGui::RenderTextClipped(layout.label.min(), layout.label.max(), label.c_str(), label.c_str() + label.size(),
                                 nullptr, ImVec2(0, 0.5f));

        std::array<char, fieldCapacity> field{};
        if (path.size() < fieldCapacity)
            std::copy(path.begin(), path.end(), field.begin());
        ImGui::SetCursorScreenPos(layout.edit.min());
        ImGui::SetNextItemWidth(layout.edit.width);
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(style.FramePadding.x, std::max((rowHeight - ImGui::GetFontSize()) / 2, 0.0f)));
        const bool edited = ImGui::InputText("##path", field.data(), field.size());
        ImGui::PopStyleVar();

        // Unlike the tools' other buttons this one acts on the release: SDL
        // holds the pointer from a press until it handles the release, and
        // this thread handles nothing while it waits in the dialog, which
        // could then take no click.
        ImGui::SetCursorScreenPos(layout.button.min());
        const bool clicked = ImGui::Button("...", layout.button.size());

        bool chosen = false;
        if (clicked)
        {
            if (std::optional<std::string> answer = openFileDialog(filters))
            {
                path = *answer;
                chosen = true;
            }
        }
        else if (edited)
        {
            path = field.data();
        }

        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(width, rowHeight));
        ImGui::PopID();
        return chosen;
    }
}
