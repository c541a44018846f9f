#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KzGui
{
    /// The arithmetic of the panels' fixed layouts, kept apart from drawing so
    /// that the rules for odd input (a cell off the grid, an empty globe) are
    /// stated once. Pure functions; any thread.
    namespace PanelGeometry
    {
        /// Side of an inventory or belt cell, in pixels.
        constexpr float cellSize = 29.0f;

        struct Cell
        {
            int32_t column = 0;
            int32_t row = 0;
            bool operator==(const Cell&) const = default;
        };

        /// The grid cell under a click at (x, y) pixels from the grid's
        /// top-left corner. A held item of heldWidth x heldHeight cells
        /// (0 x 0 for none) is drawn centred on the mouse, so the click is
        /// taken at the item's top-left cell. Empty when that cell is off the
        /// grid, which a held item near the left or top edge gives.
        std::optional<Cell> gridCellAt(float x, float y, int32_t heldWidth, int32_t heldHeight, int32_t columns,
                                       int32_t rows);

        /// How full a globe is, in [0, 1]; 0 when the maximum is 0 or less,
        /// so that no non-finite ratio reaches a pixel count.
        float globeRatio(int32_t current, int32_t maximum);

        struct Rect
        {
            float x = 0, y = 0, w = 0, h = 0;
            bool operator==(const Rect&) const = default;
        };

        /// Number of entries of the spell-selection menu.
        constexpr int32_t spellSelectionEntries = 28;

        /// Where entry i (0 to 27) of the 640 pixel wide spell-selection menu
        /// goes, for icons of iconWidth x iconHeight: the bottom row from right
        /// to left, then the middle row, then the right of the top row.
        Rect spellSelectionCell(int32_t index, int32_t iconWidth, int32_t iconHeight);

        /// The lines of a hover description, empty ones dropped, each with the
        /// share of the description box that it takes.
        struct DescriptionLine
        {
            std::string text;
            Rect rect;
        };
        std::vector<DescriptionLine> descriptionLines(const std::string& description);
    }
}
