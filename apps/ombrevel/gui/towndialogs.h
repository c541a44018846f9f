#pragma once

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/gui/towndialogtable.h>

#include <cstdint>

namespace KzWorld
{
    class Actor;
    class Item;
}

namespace KzGui
{
    /// The dialog of a town NPC: its header texts and options as its row of
    /// the town dialog table says, the talk option opening the NPC's gossip
    /// and, for the traders, the shops. Constructing one writes the row's
    /// gossip sounds into the NPC's gossip entries. Narrow box with the NPC's
    /// greeting. Only the dialog manager makes them; game thread only.
    class TownNpcDialog : public CharacterDialoguePopup
    {
    public:
        DialogData getDialogData() override;
        UpdateResult update() override;

    protected:
        TownNpcDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor, TownDialogKind kind);

        /// The NPC; null once its world has gone.
        KzWorld::Actor* actor();
        /// Pushes the list of the player's items this NPC takes; nothing for an
        /// NPC that buys nothing.
        virtual void openSellDialog() {}
        /// Pushes the list of items this NPC sells; nothing for one that sells nothing.
        virtual void openBuyDialog() {}

    private:
        /// The NPC spoken to, found again in the current world every frame.
        int32_t mActorId;
        TownDialogKind mKind;
    };

    class AdriaDialog final : public TownNpcDialog
    {
    public:
        AdriaDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
        /// Misc items and staves.
        static bool adriaSellFilter(const KzWorld::Item& item);
        void openSellDialog() override;
    };

    class CainDialog final : public TownNpcDialog
    {
    public:
        CainDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
    };

    class FarnhamDialog final : public TownNpcDialog
    {
    public:
        FarnhamDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
    };

    class GillianDialog final : public TownNpcDialog
    {
    public:
        GillianDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
    };

    class GriswoldDialog final : public TownNpcDialog
    {
    public:
        GriswoldDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
        /// Everything but misc items and staves.
        static bool griswoldSellFilter(const KzWorld::Item& item);
        void openSellDialog() override;
        /// The basic stock of the current world's store.
        void openBuyDialog() override;
    };

    class OgdenDialog final : public TownNpcDialog
    {
    public:
        OgdenDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
    };

    class PepinDialog final : public TownNpcDialog
    {
    public:
        PepinDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
    };

    class WirtDialog final : public TownNpcDialog
    {
    public:
        WirtDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor);
    };
}
