/*
 * Draws a list of option groups in the current ImGui window, each group one or more text lines,
 * with an animated pentagram on both sides of every selectable line of the active group. The
 * active group follows the mouse when it moves over a selectable line, and follows the arrow keys
 * with a delayed repeat that also scrolls the group into view. update returns 0 when a line is
 * pressed or Enter is hit, and 1 otherwise. Keys are ignored in the frame the menu was created.
 */
#include <apps/ombrevel/gui/mouseandclickmenu.h>

#include <apps/ombrevel/gui/guihelpers.h>
#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/world.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace KzGui
{
    namespace
    {
        // Every row is 15 pixels high; the scroll arithmetic uses the same value.
        constexpr float lineHeight = 15;
        const char* const pentagramPath = "data/pentspn2.cel";

        bool isKeyHeld(ImGuiKey key)
        {
            // A negative KeyMap entry means the key is unmapped, and reading it would pass a
            // negative index to ImGui.
            const int index = ImGui::GetIO().KeyMap[key];
            return index >= 0 && ImGui::IsKeyDown(index);
        }

        bool wasKeyPressed(ImGuiKey key)
        {
            const int index = ImGui::GetIO().KeyMap[key];
            // With repeat off only the first frame of a press counts, so holding Enter does not
            // choose again.
            return index >= 0 && ImGui::IsKeyPressed(index, false);
        }
    }

    MouseAndClickMenu::MouseAndClickMenu()
    {
        // Storing the creation frame keeps a key press from that frame from acting on the new
        // menu.
        if (ImGui::GetCurrentContext())
            mCreatedFrame = ImGui::GetFrameCount();
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
            mPentagram.playAnimation(renderer->loadImage(pentagramPath),
                                     KzWorld::World::getTicksInPeriod(FixedPoint("0.1")),
                                     KzRender::AnimationPlayer::AnimationType::Looped, 0);
    }

    int MouseAndClickMenu::update(const std::vector<std::vector<MenuEntry>>& options, ImVec2& scroll)
    {
        const auto count = int32_t(options.size());
        // Keeps the index in range after the list shrinks: 3 groups with index 5 gives 2.
        mActiveOption = count == 0 ? 0 : std::clamp(mActiveOption, 0, count - 1);

        float cellWidth = 0;
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
        {
            KzRender::KzSpriteGroup* group = renderer->loadImage(pentagramPath);
            // The side cells are as wide as frame 0 of the pentagram sprite, or 0 without a
            // renderer.
            if (!group->frameWidths.empty())
                cellWidth = float(group->frameWidths[0]);
        }

        mPentagram.update();
        const Render::GuiImage pentagram = mPentagram.getCurrentGuiImage();
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // Hover changes the choice only when the mouse has moved, so a still cursor does not undo
        // arrow-key steps.
        const bool mouseMoved = mouse.x != mLastMousePosition.x || mouse.y != mLastMousePosition.y;
        const bool windowHovered = ImGui::IsWindowHovered();

        auto drawPentagram = [&](const Rect& cell)
        {
            if (pentagram.width <= 0 || pentagram.height <= 0)
                return;
            const float h = float(pentagram.height);
            const float y = cell.y + cell.h * 0.5f - std::floor(h / 2);
            ImGui::GetWindowDrawList()->AddImage(Render::getGuiTextureId(pentagram), ImVec2(cell.x, y),
                                                 ImVec2(cell.x + cell.w, y + h));
        };

        int result = 1;
        int lineIndex = 0;
        for (int32_t k = 0; k < count; k++)
        {
            for (const MenuEntry& line : options[size_t(k)])
            {
                const ImVec2 rowStart = ImGui::GetCursorScreenPos();
                // The text gets what remains after two cells and two spacings, never less than 0:
                // 300 available with cells of 20 and spacing 8 leaves 244.
                const float textWidth =
                    std::max(ImGui::GetContentRegionAvail().x - 2 * cellWidth - 2 * style.ItemSpacing.x, 0.0f);
                const Rect left{rowStart.x, rowStart.y, cellWidth, lineHeight};
                const Rect text{left.x + cellWidth + style.ItemSpacing.x, rowStart.y, textWidth, lineHeight};
                const Rect right{text.x + textWidth + style.ItemSpacing.x, rowStart.y, cellWidth, lineHeight};

                if (k == mActiveOption && line.selectable)
                    drawPentagram(left);

                if (windowHovered && mouseMoved && line.selectable &&
                    ImGui::IsMouseHoveringRect(text.min(), text.max()))
                    mActiveOption = k;

                // Each line gets its own ID because every button has the same label.
                ImGui::PushID(lineIndex++);
                ImGui::SetCursorScreenPos(text.min());
                // Any line's button, selectable or not, sets the result on mouse down.
                if (text.w > 0 &&
                    ImGui::InvisibleButton("line", ImVec2(text.w, text.h), ImGuiButtonFlags_PressedOnClick))
                    result = 0;
                ImGui::PushStyleColor(ImGuiCol_Text, getGuiColor(line.color));
                const std::string utf8 = KzRender::gameTextToUtf8(line.text);
                ImGui::RenderTextClipped(text.min(), text.max(), utf8.c_str(), nullptr, nullptr, ImVec2(0.5f, 0.5f));
                ImGui::PopStyleColor();
                ImGui::PopID();

                if (k == mActiveOption && line.selectable)
                    drawPentagram(right);

                ImGui::SetCursorScreenPos(rowStart);
                // The cursor returns to the row start and a dummy covers the whole row, so the
                // next line starts one row lower.
                ImGui::Dummy(ImVec2(right.x + right.w - rowStart.x, lineHeight));
            }
        }

        const float regionHeight = ImGui::GetWindowContentRegionMax().y - ImGui::GetWindowContentRegionMin().y;
        const bool takesKeys = ImGui::GetFrameCount() != mCreatedFrame;
        const bool down = takesKeys && isKeyHeld(ImGuiKey_DownArrow);
        const bool up = takesKeys && isKeyHeld(ImGuiKey_UpArrow);
        if (down || up)
        {
            // A fresh press steps at once because mTicksSinceStep starts at the maximum. The
            // second step waits for the 0.5 period and later ones for 0.05, counted in calls to
            // update.
            const int64_t threshold = KzWorld::World::getTicksInPeriod(FixedPoint(mStepCount <= 1 ? "0.5" : "0.05"));
            if (mTicksSinceStep > threshold && count > 0)
            {
                if (down)
                    mActiveOption = (mActiveOption + 1) % count;
                if (up)
                    mActiveOption = mActiveOption <= 0 ? count - 1 : mActiveOption - 1;

                // "before" counts the lines above the active group and "through" those up to its
                // end. With groups of 2, 1 and 3 lines, group 2 and a step of 19 give 57 and 114.
                // Scroll moves up to 57 if needed, or down until 114 plus padding fits the region.
                const float step = lineHeight + style.ItemSpacing.y;
                int32_t before = 0;
                for (int32_t k = 0; k < mActiveOption; k++)
                    before += int32_t(options[size_t(k)].size());
                const int32_t through = before + int32_t(options[size_t(mActiveOption)].size());
                if (scroll.y > float(before) * step)
                    scroll.y = std::trunc(float(before) * step);
                if (float(through) * step > scroll.y + regionHeight)
                    scroll.y = std::trunc(float(through) * step + style.WindowPadding.y - regionHeight);

                mStepCount++;
                mTicksSinceStep = 1;
            }
            else if (mTicksSinceStep < std::numeric_limits<int32_t>::max())
            {
                mTicksSinceStep++;
            }
        }
        else
        {
            // Releasing both arrows resets the repeat, so the next press steps immediately.
            mTicksSinceStep = std::numeric_limits<int32_t>::max();
            mStepCount = 0;
        }

        if (takesKeys && wasKeyPressed(ImGuiKey_Enter))
            result = 0;

        mLastMousePosition = mouse;
        // A choice needs an option whose action could run.
        return count == 0 ? 1 : result;
    }
}
