#pragma once

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/kzworld/guiservices.h>

#include <memory>
#include <vector>

namespace KzGui
{
    class GuiManagerImpl;

    /// The stack of NPC and shop dialogs: only the top one is drawn and takes
    /// input. Held by the GUI manager; reaches the world through the engine
    /// at each use (a load replaces it). Game thread only.
    class DialogManagerImpl final : public DialogManager
    {
    public:
        explicit DialogManagerImpl(GuiManagerImpl& guiManager);
        ~DialogManagerImpl() override;
        DialogManagerImpl(const DialogManagerImpl&) = delete;
        DialogManagerImpl& operator=(const DialogManagerImpl&) = delete;

        /// Draws the top dialog, if any, and removes it when it asks to go.
        void update();
        /// Puts the dialog on top and plays its greeting, when it has one.
        void pushDialog(std::unique_ptr<CharacterDialoguePopup> dialog);
        /// Removes the top dialog and stops the sound; only while one is shown.
        void popDialog();
        void talk(KzWorld::Actor* npc) override;

        bool empty() const { return mDialogs.empty(); }
        CharacterDialoguePopup* top() { return mDialogs.empty() ? nullptr : mDialogs.back().get(); }
        size_t size() const { return mDialogs.size(); }

    private:
        GuiManagerImpl& mGuiManager;
        /// The back is the top.
        std::vector<std::unique_ptr<CharacterDialoguePopup>> mDialogs;
    };
}
