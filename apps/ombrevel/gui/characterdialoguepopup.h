#pragma once

#include <apps/ombrevel/gui/mouseandclickmenu.h>
#include <apps/ombrevel/kzworld/guiservices.h>

#include <imgui.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KzGui
{
    class GuiManagerImpl;

    /// A dialog box of the dialog stack: the framed text box with its header
    /// lines and a scrollable option list whose chosen option's action runs.
    /// Derived classes say what to show, rebuilt every frame from the world.
    /// Owned by the dialog manager; game thread only.
    class CharacterDialoguePopup
    {
    public:
        enum class UpdateResult
        {
            DoNothing = 0,
            /// The dialog manager removes the dialog and stops the sound.
            PopDialog = 1,
        };

        struct DialogData
        {
            std::vector<MenuEntry> header;
            std::vector<std::vector<MenuEntry>> options;
            /// One per option, in the same order.
            std::vector<std::function<UpdateResult()>> actions;
        };

        CharacterDialoguePopup(GuiManagerImpl& guiManager, bool wide, const std::string& greetingAudio);
        virtual ~CharacterDialoguePopup();
        CharacterDialoguePopup(const CharacterDialoguePopup&) = delete;
        CharacterDialoguePopup& operator=(const CharacterDialoguePopup&) = delete;

        /// Draws the box and runs a chosen option's action.
        virtual UpdateResult update();
        virtual DialogData getDialogData() = 0;

        /// Sound paths by purpose; "greeting" always exists.
        const std::unordered_map<std::string, std::string>& dialogueAudio() const { return mDialogueAudio; }

    protected:
        GuiManagerImpl& mGuiManager;
        ImVec2 mScroll{0, 0};
        MouseAndClickMenu mMenu;
        bool mWide;
        std::unordered_map<std::string, std::string> mDialogueAudio;
    };
}
