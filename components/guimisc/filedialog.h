#pragma once

// The desktop's file dialogs for the tools' file pickers and exports, shown by
// the `zenity` program found on PATH. Its answer is taken only when it is
// unambiguous: exit status 0 and one non-empty line shorter than
// maxDialogPathLength + 1 characters. Anything else (the user cancelled, the
// dialog timed out or failed, zenity is missing or cannot start) chooses
// nothing, and the caller carries on as after a cancel. In a program with a
// window, only its thread may ask (the tools' one thread): when the dialog is
// over, the key and mouse button presses that the window got meanwhile are
// dropped, and their releases kept (Input::InputManager::dropWaitingPresses).

#include <cstddef>
#include <optional>
#include <string>

namespace GuiMisc
{
    /// The longest path a dialog may choose: the pickers edit paths in a
    /// 4096-byte buffer that also holds the terminating zero, and keep one
    /// byte spare.
    constexpr size_t maxDialogPathLength = 4094;

    /// Asks for an existing file. `filters` lists the extensions the dialog
    /// offers, separated by commas ("mpq,MPQ"); empty offers every file.
    /// Returns the chosen path exactly as the dialog gave it, or nothing.
    /// The calling thread waits while the dialog is open.
    std::optional<std::string> openFileDialog(const std::string& filters);

    /// Asks for a file to write, the dialog confirming before it names an
    /// existing file. As openFileDialog otherwise.
    std::optional<std::string> saveFileDialog(const std::string& filters);
}
