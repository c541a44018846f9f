#pragma once

// Where the launcher puts its widgets in a window of a given size: the
// banner across the top at the window's width, keeping its proportions, with
// the two mode buttons on it; below it the help text, the two pickers, and
// the "Play" / "Close" bar in the lower right corner. The launcher places
// every widget from here, and its tests click at the same places. Plain values.

#include <components/guimisc/guirect.h>

namespace Launcher
{
    struct LauncherLayout
    {
        static constexpr float bottomPadding = 10;
        static constexpr float spacing = 4;
        static constexpr float helpHeight = 90;
        static constexpr float rowHeight = 30;
        static constexpr float pickerLabelWidth = 120;

        /// The top row, as high as the banner at the window's width; of no
        /// height when the banner has no size.
        GuiMisc::GuiRect banner;
        GuiMisc::GuiRect playButton;
        GuiMisc::GuiRect playLabel;
        GuiMisc::GuiRect graphicsButton;
        GuiMisc::GuiRect graphicsLabel;

        /// Everything below the banner.
        GuiMisc::GuiRect bottom;
        GuiMisc::GuiRect helpText;
        GuiMisc::GuiRect exePicker;
        GuiMisc::GuiRect mpqPicker;
        /// Under the pickers: why "Play" did not start the game.
        GuiMisc::GuiRect status;
        /// The one line shown in the GRAPHICS mode.
        GuiMisc::GuiRect graphicsText;
        GuiMisc::GuiRect play;
        GuiMisc::GuiRect close;

        /// The layout of a window of that size over a banner image of that size.
        static LauncherLayout of(float windowWidth, float windowHeight, float bannerWidth, float bannerHeight);
    };
}
