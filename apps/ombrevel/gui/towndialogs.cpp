/*
 * Builds the town NPC dialogs from their rows in the town dialog table. A TownNpcDialog keeps only
 * the NPC's actor id and finds the actor again through actorById whenever it updates, builds its
 * data or runs an action, so a world replaced under an open dialog closes it instead of leaving a
 * dangling pointer. getDialogData turns the row's header keys and options into texts and action
 * callbacks. The subclasses differ only in the kind they pass and in the sell and buy lists they
 * push.
 */
#include <apps/ombrevel/gui/towndialogs.h>

#include <apps/ombrevel/gui/dialogrules.h>
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/shopdialogs.h>
#include <apps/ombrevel/gui/talkdialogs.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/item.h>

#include <memory>

namespace KzGui
{
    namespace
    {
        using UpdateResult = CharacterDialoguePopup::UpdateResult;

        // True for misc items and staves. The Adria filter takes exactly these and the Griswold
        // filter exactly the rest, so every item is sellable to one of the two.
        bool isMiscOrStaff(const KzWorld::Item& item)
        {
            return item.getType() == KzWorld::ItemType::misc || item.getType() == KzWorld::ItemType::staff;
        }
    }

    // The actor must not be null, since it is dereferenced for its id and its gossip.
    TownNpcDialog::TownNpcDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor, TownDialogKind kind)
        : CharacterDialoguePopup(guiManager, false, townDialogRow(kind).greeting), mActorId(actor->getId()), mKind(kind)
    {
        const auto& sounds = townDialogRow(kind).gossipSounds;
        // Each gossip entry whose key has a sound in the row gets that path as its talk audio.
        // Entries with no such key keep what they had, and row keys with no entry are ignored. The
        // write lands on the actor itself, so it outlives this dialog.
        for (auto& [key, entry] : actor->mGossipData)
        {
            auto sound = sounds.find(key);
            if (sound != sounds.end())
                entry.talkAudio = sound->second;
        }
    }

    KzWorld::Actor* TownNpcDialog::actor()
    {
        return actorById(mGuiManager, mActorId);
    }

    // Pops the dialog on the first update after its NPC has left the world, for example when a
    // load replaced the world.
    CharacterDialoguePopup::UpdateResult TownNpcDialog::update()
    {
        if (!actor())
            return UpdateResult::PopDialog;
        return CharacterDialoguePopup::update();
    }

    CharacterDialoguePopup::DialogData TownNpcDialog::getDialogData()
    {
        DialogData data;
        const KzWorld::Actor* npc = actor();
        // With no NPC the data stays empty, and the next update pops the dialog.
        if (!npc)
            return data;
        const TownDialogRow& row = townDialogRow(mKind);
        for (const std::string& key : row.headerKeys)
            data.header.push_back({npcText(*npc, key), TextColor::golden, false});

        auto none = []() { return UpdateResult::DoNothing; };
        // Each option pushes exactly one action, so options and actions keep the same length and
        // the row's order. For example, the smith's row gives seven lines: introduction, talk,
        // buyBasic, buyPremium, sell, repair and quit, with the sell action at index 4.
        for (const TownOption& option : row.options)
        {
            switch (option.shape)
            {
                case TownOptionShape::introduction:
                    // The text key is fixed here, not option.key, which is empty for this shape;
                    // an empty, unselectable line follows it.
                    data.options.push_back(
                        {{npcText(*npc, "introduction"), TextColor::golden, false}, {"", TextColor::white, false}});
                    data.actions.push_back(none);
                    break;
                case TownOptionShape::threeLineIntroduction:
                    data.options.push_back({{npcText(*npc, "introduction1"), TextColor::white, true},
                                            {npcText(*npc, "introduction2"), TextColor::white, true},
                                            {npcText(*npc, "introduction3"), TextColor::white, true},
                                            {"", TextColor::white, false}});
                    data.actions.push_back(none);
                    break;
                case TownOptionShape::talk:
                    data.options.push_back({{npcText(*npc, option.key), TextColor::blue, true}});
                    // The lambda captures this and looks the actor up again when it runs, rather
                    // than keeping npc, which may be gone by the time the option is chosen.
                    data.actions.push_back(
                        [this]()
                        {
                            if (const KzWorld::Actor* talker = actor())
                                openTalkDialog(talker);
                            return UpdateResult::DoNothing;
                        });
                    break;
                case TownOptionShape::buyBasic:
                    data.options.push_back({{npcText(*npc, option.key), TextColor::white, true}});
                    data.actions.push_back(
                        [this]()
                        {
                            // Virtual with an empty default, so on an NPC that does not override
                            // it this is a selectable line with no effect.
                            openBuyDialog();
                            return UpdateResult::DoNothing;
                        });
                    break;
                case TownOptionShape::sell:
                    data.options.push_back({{npcText(*npc, option.key), TextColor::white, true}});
                    data.actions.push_back(
                        [this]()
                        {
                            openSellDialog();
                            return UpdateResult::DoNothing;
                        });
                    break;
                case TownOptionShape::quit:
                    data.options.push_back({{npcText(*npc, option.key), TextColor::white, true}});
                    data.actions.push_back([]() { return UpdateResult::PopDialog; });
                    break;
                case TownOptionShape::inert:
                    data.options.push_back({{npcText(*npc, option.key), TextColor::white, true}});
                    data.actions.push_back(none);
                    break;
            }
        }
        return data;
    }

    AdriaDialog::AdriaDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::adria)
    {
    }

    bool AdriaDialog::adriaSellFilter(const KzWorld::Item& item)
    {
        return isMiscOrStaff(item);
    }

    void AdriaDialog::openSellDialog()
    {
        // Pushes nothing when the NPC is no longer in the world.
        if (const KzWorld::Actor* npc = actor())
            mGuiManager.dialogs().pushDialog(std::make_unique<ShopSellDialog>(mGuiManager, *npc, adriaSellFilter));
    }

    CainDialog::CainDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::cain)
    {
    }

    FarnhamDialog::FarnhamDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::farnham)
    {
    }

    GillianDialog::GillianDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::gillian)
    {
    }

    GriswoldDialog::GriswoldDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::griswold)
    {
    }

    bool GriswoldDialog::griswoldSellFilter(const KzWorld::Item& item)
    {
        return !isMiscOrStaff(item);
    }

    void GriswoldDialog::openSellDialog()
    {
        if (const KzWorld::Actor* npc = actor())
            mGuiManager.dialogs().pushDialog(std::make_unique<ShopSellDialog>(mGuiManager, *npc, griswoldSellFilter));
    }

    void GriswoldDialog::openBuyDialog()
    {
        // Uses the same lookup guard as the sell dialogs; the buy list takes the NPC itself, with
        // no filter.
        if (const KzWorld::Actor* npc = actor())
            mGuiManager.dialogs().pushDialog(std::make_unique<ShopBuyDialog>(mGuiManager, *npc));
    }

    OgdenDialog::OgdenDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::ogden)
    {
    }

    PepinDialog::PepinDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::pepin)
    {
    }

    WirtDialog::WirtDialog(GuiManagerImpl& guiManager, KzWorld::Actor* actor)
        : TownNpcDialog(guiManager, actor, TownDialogKind::wirt)
    {
    }
}
