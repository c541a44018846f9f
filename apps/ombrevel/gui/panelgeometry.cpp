/*
 * Implements the panels' layout arithmetic as plain functions with no drawing: grid hit tests,
 * globe fill ratios, spell-menu cells and the split of a hover description into lines.
 */
#include <apps/ombrevel/gui/panelgeometry.h>

#include <algorithm>
#include <cmath>

#include <components/misc/stringutils.h>

namespace KzGui::PanelGeometry
{
    std::optional<Cell> gridCellAt(float x, float y, int32_t heldWidth, int32_t heldHeight, int32_t columns,
                                   int32_t rows)
    {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        if (heldWidth > 0 && heldHeight > 0)
        {
            // Shifts the click to the held item's top-left cell: a 2 x 3 item gives offsets of
            // -14.5 and -29, so a click at x 30 lands in column 0. A 1 x 1 item gives no shift.
            offsetX = float(1 - heldWidth) * cellSize * 0.5f;
            offsetY = float(1 - heldHeight) * cellSize * 0.5f;
        }
        const float column = std::floor((x + offsetX) / cellSize);
        const float row = std::floor((y + offsetY) / cellSize);
        // Written as a negation so that a NaN coordinate, for which every comparison is false, is
        // also rejected.
        if (!(column >= 0.0f && row >= 0.0f && column < float(columns) && row < float(rows)))
            return std::nullopt;
        return Cell{int32_t(column), int32_t(row)};
    }

    float globeRatio(int32_t current, int32_t maximum)
    {
        if (maximum <= 0)
            return 0.0f;
        const float ratio = float(current) / float(maximum);
        return std::clamp(ratio, 0.0f, 1.0f);
    }

    Rect spellSelectionCell(int32_t index, int32_t iconWidth, int32_t iconHeight)
    {
        // Index 0 gives column 10 of row 2, index 11 gives column 10 of row 1, and index 27 gives
        // column 5 of row 0; with 56-pixel icons the row starts at x (640 - 616) / 2 = 12.
        const int32_t column = 10 - index % 11;
        const int32_t row = 2 - index / 11;
        const int32_t left = (640 - 11 * iconWidth) / 2;
        return Rect{float(left + column * iconWidth), float(row * iconHeight), float(iconWidth), float(iconHeight)};
    }

    std::vector<DescriptionLine> descriptionLines(const std::string& description)
    {
        std::vector<std::string> parts = Misc::StringUtils::split(description, '\n', Misc::StringUtils::SkipEmpty);
        std::vector<DescriptionLine> lines;
        if (parts.empty())
            return lines;
        // The 55-pixel box is shared evenly: two lines take 27.5 pixels each, at y 66 and 93.5.
        const float height = 55.0f / float(parts.size());
        for (size_t i = 0; i < parts.size(); i++)
            lines.push_back({std::move(parts[i]), Rect{185.0f, 66.0f + float(i) * height, 275.0f, height}});
        return lines;
    }
}
