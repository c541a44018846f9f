/*
 * Shared drawing helpers. A file-wide pointer names the space layout under construction, and
 * nextWidgetRect, claimRect, label and image all read it to choose between the layout's current
 * rectangle and ImGui's own cursor flow. The mouse tests read ImGuiIO directly instead of ImGui's
 * item state.
 */
#include <apps/ombrevel/gui/guihelpers.h>

#include <apps/ombrevel/kzrender/fonts.h>

#include <imgui_internal.h>

#include <string>

namespace KzGui
{
    namespace
    {
        /// The space layout being built; the GUI is built on one thread.
        SpaceLayout* activeLayout = nullptr;

        bool contains(const Rect& rect, const ImVec2& point)
        {
            // Half-open on the right and bottom: for x 10 and w 5 the point at x 15 lies outside,
            // so two touching rectangles never both contain a point.
            return point.x >= rect.x && point.y >= rect.y && point.x < rect.x + rect.w && point.y < rect.y + rect.h;
        }
    }

    ImVec4 getGuiColor(TextColor color)
    {
        switch (color)
        {
            // White breaks out to the shared white return below, as does any value outside the
            // enumeration.
            case TextColor::white: break;
            case TextColor::blue: return ImVec4(170 / 255.0f, 170 / 255.0f, 1, 1);
            case TextColor::golden: return ImVec4(225 / 255.0f, 225 / 255.0f, 155 / 255.0f, 1);
            case TextColor::red: return ImVec4(1, 128 / 255.0f, 128 / 255.0f, 1);
        }
        return ImVec4(1, 1, 1, 1);
    }

    ImVec2 center(const Rect& rect)
    {
        return ImVec2(rect.x + rect.w / 2, rect.y + rect.h / 2);
    }

    Rect alignRect(const Rect& rect, const Rect& container, halign_t horizontal, valign_t vertical)
    {
        Rect result = rect;
        switch (horizontal)
        {
            case halign_t::left: result.x = container.x; break;
            // Centring halves the spare space: a 30-wide rect in a 100-wide container at x 0 lands
            // at x 35. A rect wider than its container gets a negative offset and overhangs both
            // sides.
            case halign_t::center: result.x = container.x + (container.w - rect.w) / 2; break;
            case halign_t::right: result.x = container.x + container.w - rect.w; break;
        }
        switch (vertical)
        {
            case valign_t::top: result.y = container.y; break;
            case valign_t::center: result.y = container.y + (container.h - rect.h) / 2; break;
            case valign_t::bottom: result.y = container.y + container.h - rect.h; break;
        }
        return result;
    }

    // The origin is the window position at construction, so the layout must be built inside the
    // window's Begin. The previously active layout is saved here and restored on destruction.
    SpaceLayout::SpaceLayout() : mOrigin(ImGui::GetWindowPos()), mCurrent{mOrigin.x, mOrigin.y, 0, 0}
    {
        mPrevious = activeLayout;
        activeLayout = this;
    }

    SpaceLayout::~SpaceLayout()
    {
        activeLayout = mPrevious;
    }

    void SpaceLayout::push(const Rect& rect)
    {
        // Window coordinates become screen coordinates by adding the origin captured at
        // construction.
        mCurrent = Rect{mOrigin.x + rect.x, mOrigin.y + rect.y, rect.w, rect.h};
        ImGui::SetCursorScreenPos(mCurrent.min());
    }

    SpaceLayout* SpaceLayout::active()
    {
        return activeLayout;
    }

    Rect nextWidgetRect(float height)
    {
        if (activeLayout)
            return activeLayout->current();
        ImVec2 cursor = ImGui::GetCursorScreenPos();
        return Rect{cursor.x, cursor.y, ImGui::GetContentRegionAvail().x, height};
    }

    void claimRect(const Rect& rect)
    {
        ImGui::SetCursorScreenPos(rect.min());
        if (activeLayout)
        {
            // The item is marked for the last-item queries only; the cursor
            // stays where the layout put it.
            ImGui::ItemAdd(ImRect(rect.min(), rect.max()), 0, nullptr, ImGuiItemFlags_NoNav);
            return;
        }
        // Outside a layout, ItemSize moves the cursor below the row before ItemAdd registers it.
        ImGui::ItemSize(ImVec2(rect.w, rect.h));
        ImGui::ItemAdd(ImRect(rect.min(), rect.max()), 0, nullptr, ImGuiItemFlags_NoNav);
    }

    void label(const char* text, TextAlignment alignment)
    {
        Rect rect = nextWidgetRect(ImGui::GetFontSize());
        // ImGui measures and draws UTF-8, so the game's byte codes are converted before measuring.
        const std::string utf8 = KzRender::gameTextToUtf8(text);
        const ImVec2 size = ImGui::CalcTextSize(utf8.c_str());
        Rect placed = alignRect(Rect{0, 0, size.x, size.y}, rect, alignment.horizontal, alignment.vertical);
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        // The clip keeps text wider than its rectangle from spilling past it.
        drawList->PushClipRect(rect.min(), rect.max(), true);
        drawList->AddText(ImVec2(placed.x, placed.y), ImGui::GetColorU32(ImGuiCol_Text), utf8.c_str());
        drawList->PopClipRect();
        claimRect(rect);
    }

    void image(const Render::GuiImage& image, const ImVec4& tint)
    {
        Rect rect = nextWidgetRect(float(image.height));
        // Outside a layout the row spans the remaining width; the image narrows it to its own
        // width so it is not stretched.
        if (!activeLayout)
            rect.w = float(image.width);
        if (image.width > 0 && image.height > 0 && rect.w > 0 && rect.h > 0)
        {
            ImGui::GetWindowDrawList()->AddImage(Render::getGuiTextureId(image), rect.min(), rect.max(), ImVec2(0, 0),
                                                 ImVec2(1, 1), ImGui::GetColorU32(tint));
        }
        claimRect(rect);
    }

    bool isRectClickedInactive(const Rect& rect, ImGuiMouseButton button)
    {
        const ImGuiIO& io = ImGui::GetIO();
        // Both the press position and the current position must lie inside, and MouseClicked is
        // true only on the frame of the press.
        return io.MouseClicked[button] && contains(rect, io.MouseClickedPos[button]) && contains(rect, io.MousePos);
    }

    bool isRectDoubleClickedInactive(const Rect& rect)
    {
        const ImGuiIO& io = ImGui::GetIO();
        return io.MouseDoubleClicked[ImGuiMouseButton_Left] &&
               contains(rect, io.MouseClickedPos[ImGuiMouseButton_Left]) && contains(rect, io.MousePos);
    }

    bool isRectHoveredInactive(const Rect& rect)
    {
        return contains(rect, ImGui::GetIO().MousePos);
    }

    bool hasMouseLeftRect(const Rect& rect)
    {
        const ImGuiIO& io = ImGui::GetIO();
        // MousePosPrev is the previous frame's position, so this holds only on the single frame of
        // crossing out.
        return !contains(rect, io.MousePos) && contains(rect, io.MousePosPrev);
    }
}
