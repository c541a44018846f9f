#include <apps/ombrevel/gui/dialogmanagerimpl.h>

#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzworld/engineservices.h>

namespace KzGui
{
    CharacterDialoguePopup::CharacterDialoguePopup(GuiManagerImpl& guiManager, bool wide,
                                                   const std::string& greetingAudio)
        : mGuiManager(guiManager), mWide(wide)
    {
        mDialogueAudio["greeting"] = greetingAudio;
    }

    CharacterDialoguePopup::~CharacterDialoguePopup() = default;

    CharacterDialoguePopup::UpdateResult CharacterDialoguePopup::update()
    {
        return UpdateResult::DoNothing;
    }

    DialogManagerImpl::DialogManagerImpl(GuiManagerImpl& guiManager) : mGuiManager(guiManager) {}

    DialogManagerImpl::~DialogManagerImpl()
    {
        // Bottom up, as they were opened.
        for (auto& dialog : mDialogs)
            dialog.reset();
    }

    void DialogManagerImpl::update()
    {
        if (mDialogs.empty())
            return;
        // The dialog's actions may push more dialogs during its update.
        CharacterDialoguePopup* shown = mDialogs.back().get();
        if (shown->update() == CharacterDialoguePopup::UpdateResult::PopDialog)
            popDialog();
    }

    void DialogManagerImpl::pushDialog(std::unique_ptr<CharacterDialoguePopup> dialog)
    {
        const std::string& greeting = dialog->dialogueAudio().at("greeting");
        if (!greeting.empty())
            if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
                threads->playSound(greeting);
        mDialogs.push_back(std::move(dialog));
    }

    void DialogManagerImpl::popDialog()
    {
        if (mDialogs.empty())
            return;
        mDialogs.pop_back();
        if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
            threads->stopSound();
    }

    void DialogManagerImpl::talk(KzWorld::Actor*) {}
}
