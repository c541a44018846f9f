#pragma once

// Widgets of the in-game panels that the shared helpers lack: hit areas and
// buttons that each carry their own id, parts of an image, and the item
// drawing that the inventory and the belt share. Game thread only, inside
// a panel's window and space layout.

#include <apps/ombrevel/gui/guihelpers.h>
#include <apps/ombrevel/kzworld/equiptarget.h>

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace KzGui
{
    class GuiManagerImpl;

    namespace PanelWidgets
    {
        /// An invisible item over the screen rectangle, so that the GUI knows
        /// the mouse is over the panel's content; clicks are tested by hand
        /// (isRectClickedInactive), since they must also count in windows that
        /// take no input. Rectangles of no size are skipped.
        void hitArea(const char* id, const Rect& screen);

        /// A button over the screen rectangle with no look of its own, firing
        /// when the mouse goes down on it, through the GUI's normal button
        /// handling: it never fires in a window that takes no input. Returns
        /// whether it fired; ImGui::IsItemActive afterwards tells whether it is
        /// held.
        bool pressButton(const char* id, const Rect& screen);

        /// The part (x, y, w, h) of the image, in its pixels, drawn at the same
        /// offset from `origin` (screen pixels) as it has in the image.
        void subImage(const Render::GuiImage& image, const Rect& part, ImVec2 origin);

        /// Where an item is drawn: centred in a rectangle, or with its top-left
        /// corner at a point; both relative to the window.
        using ItemPlace = std::variant<Rect, ImVec2>;

        enum class ItemHighlightInfo
        {
            highlighted = 0,
            notHighlighted = 1,
            /// Decided by whether the mouse is over the item's own picture.
            highlightIfHover = 2,
        };

        /// Draws the item of one cell of the current player, outlined and
        /// described (the manager's hover text) when highlighted.
        void item(GuiManagerImpl& gui, KzWorld::EquipTarget target, const ItemPlace& where,
                  ItemHighlightInfo highlight);

        /// The belt's eight cells on the control panel, with their click area.
        void belt(GuiManagerImpl& gui);

        /// The three lines of the gold-split prompt for a pile of `count`
        /// pieces; only the first names the count.
        std::array<std::string, 3> goldSplitLines(int32_t count);
    }
}
