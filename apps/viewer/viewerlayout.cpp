/*
 * Splits a window into two equal panes side by side inside the window padding, and places each row
 * as a strip spanning its pane less the group padding on both sides. A row's top is its enum value
 * times its height plus spacing. For example, an 800 x 600 window gives panes 390 wide and 584
 * high, at x 8 and 402.
 */
#include <apps/viewer/viewerlayout.h>

#include <algorithm>

namespace Viewer
{
    namespace
    {
        GuiMisc::GuiRect row(const GuiMisc::GuiRect& pane, float top, float height)
        {
            return GuiMisc::GuiRect{pane.x + ViewerLayout::groupPadding, pane.y + ViewerLayout::groupPadding + top,
                                    pane.width - 2 * ViewerLayout::groupPadding, height};
        }
    }

    ViewerLayout ViewerLayout::of(float windowWidth, float windowHeight)
    {
        // Clamping at zero keeps a window smaller than its padding from yielding negative pane
        // sizes.
        const float contentWidth = std::max(windowWidth - 2 * windowPadding, 0.0f);
        const float contentHeight = std::max(windowHeight - 2 * windowPadding, 0.0f);
        const float paneWidth = std::max((contentWidth - spacing) / 2, 0.0f);
        ViewerLayout layout;
        layout.imagePane = GuiMisc::GuiRect{windowPadding, windowPadding, paneWidth, contentHeight};
        layout.fileListPane =
            GuiMisc::GuiRect{windowPadding + paneWidth + spacing, windowPadding, paneWidth, contentHeight};
        return layout;
    }

    GuiMisc::GuiRect ViewerLayout::imageRow(ImageRow which, float pictureHeight) const
    {
        const auto index = float(which);
        // The picture is ImageRow value 8, so it starts 8 * 34 = 272 below the pane's inner top,
        // under the eight 30-high rows.
        return row(imagePane, index * (rowHeight + spacing), which == ImageRow::picture ? pictureHeight : rowHeight);
    }

    GuiMisc::GuiRect ViewerLayout::pickerRow(PickerRow which) const
    {
        return row(fileListPane, float(which) * (pickerRowHeight + spacing), pickerRowHeight);
    }

    GuiMisc::GuiRect ViewerLayout::loadProblemRow() const
    {
        return row(fileListPane, 0, pickerRowHeight);
    }

    GuiMisc::GuiRect ViewerLayout::nameRow(int index, bool belowLoadProblem) const
    {
        // Below the 60-high problem row the names start 64 lower; name 2 then sits at 64 + 2 * 34
        // = 132.
        const float top = belowLoadProblem ? pickerRowHeight + spacing : 0;
        return row(fileListPane, top + float(index) * (rowHeight + spacing), rowHeight);
    }
}
