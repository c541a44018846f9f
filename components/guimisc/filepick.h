#pragma once

// The tools' file picker: one row holding a label, the path as editable text
// and a "..." button that opens the desktop's open-file dialog
// (filedialog.h). It keeps no state of its own: the caller's string is the
// path, and the GUI library keeps the edit state of the text field, one per
// picked string. Only the thread that builds the GUI calls it.

#include <components/guimisc/guirect.h>

#include <string>

namespace GuiMisc
{
    /// Where the picker's three parts go in a row at (x, y) of that width:
    /// the label column, the text field (at least 80 wide) and the 40-wide
    /// button at the right end, 4 pixels apart.
    struct FilePickLayout
    {
        GuiRect label;
        GuiRect edit;
        GuiRect button;
    };
    FilePickLayout filePickLayout(float x, float y, float width, float rowHeight, float labelWidth);

    /// Draws the picker at the cursor, `width` wide (as filePickLayout lays it
    /// out, so a caller's padding at the right stays free), and moves the
    /// cursor below it. Typing changes `path` in the frame it happens;
    /// the result is true only in the frame in which the dialog set it.
    /// `filters` lists the dialog's extensions separated by commas ("mpq,MPQ").
    /// A path of 4095 characters or more does not fit the field: the field
    /// shows nothing and `path` is left as it is until the user types or picks.
    /// The button opens the dialog when a click on it is let go over it; the
    /// dialog blocks the calling thread while it is open.
    bool filePick(const std::string& label, std::string& path, const std::string& filters, float width, float rowHeight,
                  float labelWidth);
}
