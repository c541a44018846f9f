/*
 * Computes every launcher rectangle from the window size and the banner image size. The banner row
 * scales the image to the window's width, and its height s sets the sizes and places of the mode
 * buttons and labels. The help text, pickers and status are stacked below with fixed heights and
 * spacing, and Play and Close share a bar at the lower right.
 */
#include <apps/launcher/launcherlayout.h>

#include <algorithm>

namespace Launcher
{
    LauncherLayout LauncherLayout::of(float windowWidth, float windowHeight, float bannerWidth, float bannerHeight)
    {
        LauncherLayout l;
        // A banner that could not be loaded has no size: the row has none either.
        const float bannerRow = bannerWidth > 0 && bannerHeight > 0 ? windowWidth / bannerWidth * bannerHeight : 0;
        const float s = bannerRow;
        l.banner = GuiMisc::GuiRect{0, 0, windowWidth, bannerRow};
        l.playButton = GuiMisc::GuiRect{0.1f * s, 0.1f * s, 0.7f * s, 0.7f * s};
        l.playLabel = GuiMisc::GuiRect{0.1f * s, 0.8f * s, 0.7f * s, 0.25f * s};
        l.graphicsButton = GuiMisc::GuiRect{0.9f * s, 0.1f * s, 0.7f * s, 0.7f * s};
        l.graphicsLabel = GuiMisc::GuiRect{0.9f * s, 0.8f * s, 0.7f * s, 0.25f * s};

        // The clamp keeps the height at 0 when the banner is taller than the window.
        l.bottom = GuiMisc::GuiRect{0, bannerRow, windowWidth, std::max(windowHeight - bannerRow, 0.0f)};
        const float x = bottomPadding;
        const float top = bannerRow + bottomPadding;
        const float width = std::max(windowWidth - 2 * bottomPadding, 0.0f);
        l.helpText = GuiMisc::GuiRect{x, top, width, helpHeight};
        l.exePicker = GuiMisc::GuiRect{x, l.helpText.bottom() + spacing, width, rowHeight};
        l.mpqPicker = GuiMisc::GuiRect{x, l.exePicker.bottom() + spacing, width, rowHeight};
        l.status = GuiMisc::GuiRect{x, l.mpqPicker.bottom() + spacing, width, rowHeight};
        l.graphicsText = GuiMisc::GuiRect{x, top, width, rowHeight};

        // A quarter of the width, 10 pixels above the bottom edge, at the right.
        const GuiMisc::GuiRect bar{x + 0.75f * width, windowHeight - rowHeight - bottomPadding, 0.25f * width,
                                   rowHeight};
        // In the example above the bar is at x 595, y 560 and 195 wide, so each column is (195 -
        // 4) / 2 = 95.5 and Close starts at 694.5.
        const float column = std::max((bar.width - spacing) / 2, 0.0f);
        l.play = GuiMisc::GuiRect{bar.x, bar.y, column, rowHeight};
        l.close = GuiMisc::GuiRect{bar.x + column + spacing, bar.y, column, rowHeight};
        return l;
    }
}
