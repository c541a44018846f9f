#pragma once

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <components/diabloexe/npc.h>

#include <cstdint>

namespace KzWorld
{
    class Actor;
}

namespace KzGui
{
    /// The world's actor of an id, looked up in the engine's current world
    /// every time: a load replaces the whole world, so dialogs keep ids, not
    /// pointers. Null when there is no world or no such actor.
    KzWorld::Actor* actorById(GuiManagerImpl& guiManager, int32_t actorId);

    /// An NPC's talk dialog: the NPC's "talk" text and one option, "Gossip",
    /// which shows one of its gossip entries at random in a scrolling popup
    /// and speaks it. Narrow box, no greeting. Owned by the dialog manager;
    /// game thread only.
    class TalkDialog final : public CharacterDialoguePopup
    {
    public:
        TalkDialog(GuiManagerImpl& guiManager, const KzWorld::Actor* npc);

        DialogData getDialogData() override;
        UpdateResult update() override;

    private:
        /// The gossip action: draws from the interface's own generator, never
        /// from the world's, so the peers of a game stay the same.
        UpdateResult gossip();

        /// The NPC spoken to.
        int32_t mActorId;
    };

    /// One gossip entry's text in the wide box, moving up by one pixel every
    /// 0.1 seconds of world time, until the player closes it. Owned by the
    /// dialog manager; game thread only.
    class TalkDialoguePopup final : public CharacterDialoguePopup
    {
    public:
        TalkDialoguePopup(GuiManagerImpl& guiManager, DiabloExe::TalkData talkData);

        /// Draws the text; never asks to be closed.
        UpdateResult update() override;
        /// Nothing: the popup draws its text itself.
        DialogData getDialogData() override { return {}; }
        const DiabloExe::TalkData& getTalkData() const { return mTalkData; }

    private:
        DiabloExe::TalkData mTalkData;
        /// A new popup starts at the top, whatever an earlier one scrolled to.
        bool mShown = false;
    };
}
