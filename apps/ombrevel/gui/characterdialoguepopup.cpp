/*
 * Draws a centred dialogue box with a header of coloured text lines, a scrolling option menu and
 * an image scrollbar, and runs the action tied to a chosen option. update takes the box's bounds
 * and image from sprite groups the renderer loads, asks getDialogData for the header, options and
 * actions, and lays them out inside the GUI manager's image window. The menu's scroll offset
 * persists in mScroll across frames. It is fed both by the mouse wheel inside the list's child
 * window and by drawScrollbar, which keeps a thumb grab offset in mThumbGrab while the left button
 * stays down. openTalkDialog pushes a new talk dialog onto the manager's dialog stack.
 */
#include <apps/ombrevel/gui/characterdialoguepopup.h>

#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/talkdialogs.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <components/misc/programlocation.h>
#include <components/render/guiimages.h>

#include <imgui_internal.h>

#include <algorithm>
#include <memory>

namespace KzGui
{
    namespace
    {
        // Height of each header line's row; rows advance by this plus the style's vertical item
        // spacing.
        constexpr float headerRowHeight = 30;
        // Padding on every side inside the option list's child window.
        constexpr float listPadding = 10;

        // Returns an empty image when there is no renderer, the group fails to load or the frame
        // is past the group's last one, so callers draw nothing instead of failing.
        Render::GuiImage frameOf(const std::string& path, int32_t frame)
        {
            KzRender::Renderer* renderer = KzRender::Renderer::get();
            if (!renderer)
                return {};
            KzRender::KzSpriteGroup* group = renderer->loadImage(path);
            if (!group || frame >= int32_t(group->frameWidths.size()))
                return {};
            return group->getGuiImage(frame);
        }
    }

    CharacterDialoguePopup::CharacterDialoguePopup(GuiManagerImpl& guiManager, bool wide,
                                                   const std::string& greetingAudio)
        : mGuiManager(guiManager), mWide(wide)
    {
        mDialogueAudio["greeting"] = greetingAudio;
    }

    CharacterDialoguePopup::~CharacterDialoguePopup() = default;

    Rect CharacterDialoguePopup::boxBounds(bool wide)
    {
        const Render::GuiImage box = frameOf(wide ? wideBoxPath : narrowBoxPath, 0);
        int32_t width = 0;
        int32_t height = 0;
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
            renderer->getWindowDimensions(width, height);
        // Centres the box on the window: e.g. a 1280x720 window and a 400x300 box give x = 640 -
        // 200 = 440 and y = 360 - 150 = 210. With no renderer the window counts as 0x0.
        return Rect{float(width) * 0.5f - float(box.width) * 0.5f, float(height) * 0.5f - float(box.height) * 0.5f,
                    float(box.width), float(box.height)};
    }

    void CharacterDialoguePopup::drawBackgroundCheckerboard(const Rect& bounds)
    {
        const Render::GuiImage black = frameOf(Misc::getResourcesPath().str() + "/black.png", 0);
        // Inset by 3 pixels on each side, so a 400x300 box gets a 394x294 checkerboard.
        const Rect inner{bounds.x + 3, bounds.y + 3, bounds.w - 6, bounds.h - 6};
        Render::ScopedGuiImageEffect effect(Render::ImageEffect::Checkerboard);
        // The image's pixels are addressed by screen position, so that the
        // checkerboard lines up the same in every box.
        Render::addGuiImage(*ImGui::GetWindowDrawList(), black, inner.min(), inner.max(),
                            Render::getGuiSubImage(black, inner.x, inner.y, inner.w, inner.h), IM_COL32(0, 0, 0, 255));
    }

    CharacterDialoguePopup::UpdateResult CharacterDialoguePopup::update()
    {
        const Rect bounds = boxBounds(mWide);
        const Render::GuiImage box = frameOf(mWide ? wideBoxPath : narrowBoxPath, 0);
        UpdateResult result = UpdateResult::DoNothing;

        // All drawing happens inside the callback, which captures result by reference so that the
        // chosen action's result reaches the return below.
        mGuiManager.beginImageWindow(
            "dialog", bounds, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse, box,
            [&]()
            {
                // Above the panels, which stay open beneath a dialog.
                ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
                drawBackgroundCheckerboard(bounds);
                // Fetched every frame, so the header, options and actions may change from one
                // frame to the next.
                DialogData data = getDialogData();

                // Everything changed below lasts for this box only.
                const ImGuiStyle savedStyle = ImGui::GetStyle();
                // E.g. with 4 pixels of vertical item spacing, each header row advances 34 pixels.
                const float rowStep = headerRowHeight + savedStyle.ItemSpacing.y;

                float top = 0;
                for (const MenuEntry& line : data.header)
                {
                    // A fresh layout each iteration, pushed with the row at the running offset
                    // top, so it ends before the next row begins.
                    SpaceLayout layout;
                    layout.push(Rect{0, top, bounds.w, headerRowHeight});
                    mGuiManager.smallText(line.text.c_str(), line.color);
                    top += rowStep;
                }

                const float sliderWidth = float(frameOf(sliderPath, 0).width);
                // The list fills whatever height the header leaves; the clamp at 0 turns a header
                // taller than the box into an empty list rather than a negative height. The slider
                // image's width is then taken off the right for the scrollbar.
                const Rect list{bounds.x, bounds.y + top, bounds.w, std::max(bounds.h - top, 0.0f)};
                const Rect group{list.x, list.y, std::max(list.w - sliderWidth, 0.0f), list.h};

                // Keeps this child's id apart from any other popup's child with the same name.
                ImGui::PushID(this);
                ImGui::SetCursorScreenPos(group.min());
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(listPadding, listPadding));
                // The scroll kept from last frame, including wheel and scrollbar changes, is
                // applied before the child begins.
                ImGui::SetNextWindowScroll(mScroll);
                // Stays 1 when the child is not drawn; only 0 leads to an action below.
                int choice = 1;
                float scrollMax = 0;
                float visible = 0;
                if (ImGui::BeginChild("dialog_main", ImVec2(group.w, group.h), false,
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                          ImGuiWindowFlags_AlwaysUseWindowPadding))
                {
                    mScroll = ImVec2(ImGui::GetScrollX(), ImGui::GetScrollY());
                    scrollMax = ImGui::GetScrollMaxY();
                    visible = ImGui::GetWindowHeight();
                    const ImGuiIO& io = ImGui::GetIO();
                    if (io.MouseWheel != 0 && ImGui::IsWindowHovered())
                        mScroll.y = std::clamp(mScroll.y - io.MouseWheel * 3 * rowStep / 2, 0.0f, scrollMax);
                    choice = mMenu.update(data.options, mScroll);
                }
                ImGui::EndChild();
                ImGui::PopStyleVar();
                ImGui::PopID();

                // Drawn only when the content overflows; the content height passed is the visible
                // height plus the scroll range.
                if (scrollMax > 0)
                    mScroll.y = drawScrollbar(Rect{group.x + group.w, list.y, sliderWidth, list.h}, visible + scrollMax,
                                              mScroll.y);

                // Restores every style field changed above, including any the menu changed.
                ImGui::GetStyle() = savedStyle;

                if (choice == 0)
                {
                    // A negative active option converts to a very large size_t and so fails the
                    // bound check below.
                    const auto index = size_t(mMenu.activeOption());
                    // An option without an action, or past the actions given, does nothing.
                    if (index < data.actions.size() && data.actions[index])
                        result = data.actions[index]();
                }
            },
            true);
        return result;
    }

    float CharacterDialoguePopup::drawScrollbar(const Rect& bar, float contentHeight, float scrollY)
    {
        const Render::GuiImage track = frameOf(sliderPath, sliderTrackFrame);
        const Render::GuiImage up = frameOf(sliderPath, sliderUpFrame);
        const Render::GuiImage down = frameOf(sliderPath, sliderDownFrame);
        // The arrow buttons are square, as tall as the bar is wide; the track takes the rest,
        // clamped at 0.
        const float buttonHeight = bar.w;
        const Rect upRect{bar.x, bar.y, bar.w, buttonHeight};
        const Rect downRect{bar.x, bar.y + bar.h - buttonHeight, bar.w, buttonHeight};
        const Rect trackRect{bar.x, upRect.y + buttonHeight, bar.w, std::max(bar.h - 2 * buttonHeight, 0.0f)};

        ImDrawList& drawList = *ImGui::GetWindowDrawList();
        Render::addGuiImage(drawList, track, trackRect.min(), trackRect.max());
        Render::addGuiImage(drawList, up, upRect.min(), upRect.max());
        Render::addGuiImage(drawList, down, downRect.min(), downRect.max());

        const float scrollMax = std::max(contentHeight - bar.h, 0.0f);
        // The track is scaled by visible over content height, with a 4-pixel minimum: a 300-pixel
        // bar with 600 of content and 20-pixel buttons gives a 260 track and a 130 thumb.
        const float thumbHeight = std::max(trackRect.h * bar.h / std::max(contentHeight, 1.0f), 4.0f);
        // The thumb sits at the scroll's fraction of scrollMax across the free track: scrollY 150
        // of 300 puts it 65 pixels down the 130 left over.
        const float thumbY = trackRect.y + (trackRect.h - thumbHeight) * (scrollMax > 0 ? scrollY / scrollMax : 0);
        // The thumb keeps one look whether hovered or dragged.
        drawList.AddRectFilled(ImVec2(trackRect.x, thumbY), ImVec2(trackRect.x + trackRect.w, thumbY + thumbHeight),
                               ImGui::GetColorU32(ImGuiCol_ScrollbarGrab));

        const ImGuiIO& io = ImGui::GetIO();
        auto inside = [](const Rect& rect, ImVec2 point)
        { return point.x >= rect.x && point.x < rect.x + rect.w && point.y >= rect.y && point.y < rect.y + rect.h; };
        // A button held down where it went down, as the keyboard repeats a key.
        auto pressedSteps = [&](const Rect& rect)
        {
            // Counts only while the left button is down, went down inside this rect and is still
            // over it; sliding off stops the repeat.
            if (!io.MouseDown[ImGuiMouseButton_Left] || !inside(rect, io.MouseClickedPos[ImGuiMouseButton_Left]) ||
                !inside(rect, io.MousePos))
                return 0;
            const float held = io.MouseDownDuration[ImGuiMouseButton_Left];
            // Gives 1 on the frame the button goes down, then one more per repeat interval once
            // the key repeat delay has passed.
            return ImGui::CalcTypematicRepeatAmount(held - io.DeltaTime, held, io.KeyRepeatDelay, io.KeyRepeatRate);
        };

        const float step = 15 + ImGui::GetStyle().ItemSpacing.y;
        scrollY += step * float(pressedSteps(downRect) - pressedSteps(upRect));

        const Rect thumbRect{trackRect.x, thumbY, trackRect.w, thumbHeight};
        // A click on the thumb starts a drag and stores where within the thumb it was taken; a
        // click elsewhere on the track pages one bar height toward the click.
        if (isRectClickedInactive(thumbRect, ImGuiMouseButton_Left))
            mThumbGrab = io.MousePos.y - thumbY;
        else if (isRectClickedInactive(trackRect, ImGuiMouseButton_Left))
            scrollY += io.MousePos.y < thumbY ? -bar.h : bar.h;
        // Releasing the button ends the drag.
        if (mThumbGrab && !io.MouseDown[ImGuiMouseButton_Left])
            mThumbGrab.reset();
        const float travel = trackRect.h - thumbHeight;
        // While dragging, the thumb's top follows the mouse less the grab offset, mapped from
        // track travel to scroll range: a top 65 into 130 of travel gives 0.5 * 300 = 150.
        if (mThumbGrab && travel > 0)
            scrollY = (io.MousePos.y - *mThumbGrab - trackRect.y) / travel * scrollMax;
        // Every path, arrows, paging and dragging, ends clamped to [0, scrollMax].
        return std::clamp(scrollY, 0.0f, scrollMax);
    }

    void CharacterDialoguePopup::openTalkDialog(const KzWorld::Actor* npc)
    {
        // The new dialog gets this popup's GUI manager and the character; the dialog stack takes
        // ownership of it.
        mGuiManager.dialogs().pushDialog(std::make_unique<TalkDialog>(mGuiManager, npc));
    }
}
