#pragma once

// Where the sprite viewer puts its widgets in a window of a given size: the
// image pane on the left, the file list pane on the right, each a column of
// full-width rows. The viewer places every row from here, and its tests click
// at the same places. Plain values.

#include <components/guimisc/guirect.h>

namespace Viewer
{
    /// Rows of the image pane, top to bottom; the picture follows the last.
    enum class ImageRow
    {
        name = 0,
        animate,
        numberOfFrames,
        width,
        height,
        frame,
        saveAsPng,
        saveAsGif,
        picture,
    };

    /// Rows of the file list pane before the archive is loaded; the message
    /// row says why a load found nothing.
    enum class PickerRow
    {
        archive = 0,
        listFile,
        load,
        message,
    };

    struct ViewerLayout
    {
        static constexpr float windowPadding = 8;
        static constexpr float spacing = 4;
        static constexpr float groupPadding = 4;
        static constexpr float rowHeight = 30;
        static constexpr float pickerRowHeight = 60;
        static constexpr float pickerLabelWidth = 120;

        GuiMisc::GuiRect imagePane;
        GuiMisc::GuiRect fileListPane;

        /// The layout of a window of that size.
        static ViewerLayout of(float windowWidth, float windowHeight);

        /// A row of the image pane; the picture row is as high as the frame.
        GuiMisc::GuiRect imageRow(ImageRow row, float pictureHeight = 0) const;
        /// One of the rows holding the pickers, "load" and its message, 60 high.
        GuiMisc::GuiRect pickerRow(PickerRow row) const;
        /// Once the archive is loaded, the row above the names that holds
        /// what its load reported (that the list file cannot be read), 60
        /// high, when it reported anything.
        GuiMisc::GuiRect loadProblemRow() const;
        /// The button of the index-th name of the list, once the archive is
        /// loaded, with the list scrolled to the top; the names start below
        /// loadProblemRow when the load reported a problem.
        GuiMisc::GuiRect nameRow(int index, bool belowLoadProblem = false) const;
    };
}
