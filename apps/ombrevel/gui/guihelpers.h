#pragma once

// Small drawing helpers shared by every window of the game's interface: text
// colours, rectangles and their alignment, a layout of absolute rectangles,
// labels and the mouse tests that also work in windows taking no input.
// Everything here runs on the thread that builds the GUI (the game thread).

#include <apps/ombrevel/kzworld/guiservices.h>
#include <components/render/guiimage.h>
#include <components/render/guiimages.h>

#include <imgui.h>

#include <cstdint>

namespace KzGui
{
    using Render::ScopedGuiImageEffect;

    enum class halign_t
    {
        left = 0,
        center = 1,
        right = 2,
    };

    enum class valign_t
    {
        top = 0,
        center = 1,
        bottom = 2,
    };

    /// Where a label sits in its rectangle.
    struct TextAlignment
    {
        halign_t horizontal = halign_t::left;
        valign_t vertical = valign_t::center;
    };
    /// Vertically centred.
    inline constexpr TextAlignment textLeft{halign_t::left, valign_t::center};
    inline constexpr TextAlignment textCentered{halign_t::center, valign_t::center};
    inline constexpr TextAlignment textRight{halign_t::right, valign_t::center};
    /// At the top of the rectangle.
    inline constexpr TextAlignment textAlignLeft{halign_t::left, valign_t::top};
    inline constexpr TextAlignment textAlignCentered{halign_t::center, valign_t::top};
    inline constexpr TextAlignment textAlignRight{halign_t::right, valign_t::top};

    /// A rectangle: top-left corner and size, in pixels.
    struct Rect
    {
        float x = 0;
        float y = 0;
        float w = 0;
        float h = 0;

        bool operator==(const Rect&) const = default;
        ImVec2 min() const { return ImVec2(x, y); }
        ImVec2 max() const { return ImVec2(x + w, y + h); }
    };

    /// The colour of the enumeration; white for any value outside it.
    ImVec4 getGuiColor(TextColor color);
    ImVec2 center(const Rect& rect);
    /// `rect`'s size placed in `container` as the alignments say.
    Rect alignRect(const Rect& rect, const Rect& container, halign_t horizontal, valign_t vertical);

    /// Rectangles of the current window placed by hand, relative to the
    /// window's top-left corner (windows holding one have no padding). The
    /// last pushed rectangle is the one the next widget and the mouse tests
    /// use, until another is pushed. One is current at a time, from its
    /// construction to its destruction; they do not nest.
    class SpaceLayout
    {
    public:
        SpaceLayout();
        ~SpaceLayout();
        SpaceLayout(const SpaceLayout&) = delete;
        SpaceLayout& operator=(const SpaceLayout&) = delete;

        /// Makes `rect` (window coordinates) the current rectangle and moves
        /// the cursor to its corner.
        void push(const Rect& rect);
        /// The current rectangle in screen coordinates.
        Rect current() const { return mCurrent; }
        /// The layout being built in this window, or null.
        static SpaceLayout* active();

    private:
        ImVec2 mOrigin;
        Rect mCurrent;
        SpaceLayout* mPrevious;
    };

    /// Where the next widget goes in screen coordinates: the current
    /// rectangle of an active space layout, else a row of the given height
    /// over the whole width left at the cursor.
    Rect nextWidgetRect(float height);
    /// Claims the rectangle as an item of the window (so the window grows
    /// around it and a following row starts below it); a space layout's
    /// rectangle is only marked, never advanced past.
    void claimRect(const Rect& rect);

    /// The text in the current font and text colour, aligned in the next
    /// widget's rectangle (one line of the font's height outside a space
    /// layout). Game text: bytes are character codes.
    void label(const char* text, TextAlignment alignment);
    /// An image at the next widget's rectangle (its own size outside a space
    /// layout), with the current image effect. Images of no size draw nothing.
    void image(const Render::GuiImage& image, const ImVec4& tint = ImVec4(1, 1, 1, 1));

    // Mouse tests on a rectangle in screen coordinates that read the input
    // directly, so they also see the mouse in windows that take no input.

    /// The button went down inside the rectangle in this frame.
    bool isRectClickedInactive(const Rect& rect, ImGuiMouseButton button);
    /// A double click of the left button landed inside the rectangle in this frame.
    bool isRectDoubleClickedInactive(const Rect& rect);
    bool isRectHoveredInactive(const Rect& rect);
    /// The mouse is outside the rectangle now but was inside it in the last frame.
    bool hasMouseLeftRect(const Rect& rect);
}
