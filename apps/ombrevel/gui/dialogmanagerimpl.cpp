/*
 * Keeps dialogs in a vector whose back is the one drawn, each tagged as a notice or not. Each
 * frame, update first pushes a "Connection lost" notice on the frame the server link goes. It then
 * drops every non-notice dialog when the player's level index changes, and finally lets the top
 * dialog draw and act. Pushing plays the dialog's greeting; removing one on its own request, by
 * popDialog or by a level change stops the sound.
 */
#include <apps/ombrevel/gui/dialogmanagerimpl.h>

#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/shopdialogs.h>
#include <apps/ombrevel/gui/towndialogs.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/player.h>

#include <chrono>

namespace KzGui
{
    namespace
    {
        // The clock's tick count cut to its low 32 bits; its unit is whatever the system clock's
        // period is.
        uint32_t timeSeed()
        {
            return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
        }

        // Builds the dialog class for each town kind; a value outside the enumeration falls
        // through to null.
        std::unique_ptr<CharacterDialoguePopup> makeTownDialog(GuiManagerImpl& guiManager, KzWorld::Actor* npc,
                                                               TownDialogKind kind)
        {
            switch (kind)
            {
                case TownDialogKind::adria: return std::make_unique<AdriaDialog>(guiManager, npc);
                case TownDialogKind::cain: return std::make_unique<CainDialog>(guiManager, npc);
                case TownDialogKind::farnham: return std::make_unique<FarnhamDialog>(guiManager, npc);
                case TownDialogKind::gillian: return std::make_unique<GillianDialog>(guiManager, npc);
                case TownDialogKind::griswold: return std::make_unique<GriswoldDialog>(guiManager, npc);
                case TownDialogKind::ogden: return std::make_unique<OgdenDialog>(guiManager, npc);
                case TownDialogKind::pepin: return std::make_unique<PepinDialog>(guiManager, npc);
                case TownDialogKind::wirt: return std::make_unique<WirtDialog>(guiManager, npc);
            }
            return nullptr;
        }
    }

    DialogManagerImpl::DialogManagerImpl(GuiManagerImpl& guiManager) : mGuiManager(guiManager), mGossipRng(timeSeed())
    {
    }

    // Resets each dialog explicitly from the front, so the oldest goes first, before the vector
    // itself is destroyed.
    DialogManagerImpl::~DialogManagerImpl()
    {
        // Bottom up, as they were opened.
        for (Entry& entry : mDialogs)
            entry.dialog.reset();
    }

    void DialogManagerImpl::update()
    {
        Engine::MultiplayerInterface* endpoint = mGuiManager.engine().multiplayer();
        const bool lost = endpoint && endpoint->hasConnectionBeenLost();
        // mConnectionLossShown holds the previous frame's state, so the notice appears once per
        // loss: later frames that are still lost show nothing, while a recovery followed by a new
        // loss shows it again.
        if (lost && !mConnectionLossShown)
            showMessage("Connection lost");
        mConnectionLossShown = lost;

        // A shop or talk dialog belongs to the NPC standing beside the player;
        // on another level its trades and talk would reach across levels.
        const KzWorld::Player* player = mGuiManager.player();
        const KzWorld::GameLevel* level = player ? player->getLevel() : nullptr;
        const int32_t levelIndex = level ? level->getLevelIndex() : -1;
        // With no player or level the index is -1, so losing the player also counts as a change.
        // The first update with a player on level 0 compares 0 with the initial -1 and closes NPC
        // dialogs too.
        if (levelIndex != mLevelIndex)
        {
            mLevelIndex = levelIndex;
            closeNpcDialogs();
        }
        updateTop();
    }

    void DialogManagerImpl::updateTop()
    {
        if (mDialogs.empty())
            return;
        // The dialog's actions may push more dialogs during its update; only
        // a dialog that asks to go is removed, whatever lies above it then.
        CharacterDialoguePopup* shown = mDialogs.back().dialog.get();
        // The pointer is taken before update because an action may push dialogs and leave this one
        // below the new back. It is then found by address, so only it is erased, which destroys
        // it.
        if (shown->update() == CharacterDialoguePopup::UpdateResult::PopDialog)
        {
            for (auto it = mDialogs.begin(); it != mDialogs.end(); ++it)
            {
                if (it->dialog.get() == shown)
                {
                    mDialogs.erase(it);
                    break;
                }
            }
            if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
                threads->stopSound();
        }
    }

    void DialogManagerImpl::pushDialog(std::unique_ptr<CharacterDialoguePopup> dialog)
    {
        // at throws std::out_of_range when the key is missing, so every dialog pushed here must
        // carry a "greeting" entry, empty for silence.
        const std::string& greeting = dialog->dialogueAudio().at("greeting");
        if (!greeting.empty())
            if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
                threads->playSound(greeting);
        mDialogs.push_back(Entry{std::move(dialog), false});
    }

    void DialogManagerImpl::popDialog()
    {
        if (mDialogs.empty())
            return;
        mDialogs.pop_back();
        if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
            threads->stopSound();
    }

    void DialogManagerImpl::talk(KzWorld::Actor* npc)
    {
        TownDialogKind kind;
        if (npc && townDialogKindOf(npc->mNpcId, kind))
            pushDialog(makeTownDialog(mGuiManager, npc, kind));
    }

    void DialogManagerImpl::showMessage(const std::string& message)
    {
        showMessage(std::vector<std::string>{message});
    }

    void DialogManagerImpl::showMessage(std::vector<std::string> lines)
    {
        pushDialog(std::make_unique<MessagePopup>(mGuiManager, std::move(lines)));
        // The push above made the message the back, so this marks that entry to survive
        // closeNpcDialogs.
        mDialogs.back().notice = true;
    }

    void DialogManagerImpl::closeNpcDialogs()
    {
        const size_t before = mDialogs.size();
        // Keeps the notices in their order; the sound is stopped only when at least one dialog
        // went.
        std::erase_if(mDialogs, [](const Entry& entry) { return !entry.notice; });
        if (mDialogs.size() != before)
            if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
                threads->stopSound();
    }

    int64_t& DialogManagerImpl::talkScrollTick(int64_t now)
    {
        // The first caller's `now` starts the shared tick; every later call returns the same
        // stored value by reference, so a write by one popup is seen by all.
        if (!mTalkScrollTick)
            mTalkScrollTick = now;
        return *mTalkScrollTick;
    }
}
