/*
 * Implements the shop's buy and sell lists and the popups they push through the dialog manager.
 * Each list rebuilds its DialogData from the world on every call, pairing each option with the
 * action at the same index. Choosing an item first runs checkPurchase or checkSale, then pushes
 * either a MessagePopup with the refusal or a ConfirmTransactionPopup whose "Yes" sends a buy or
 * sell PlayerInput through the local input handler. The lists close themselves once the shopkeeper
 * can no longer be found by id.
 */
#include <apps/ombrevel/gui/shopdialogs.h>

#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/gui/dialogrules.h>
#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/talkdialogs.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <apps/ombrevel/kzworld/world.h>

#include <utility>

namespace KzGui
{
    namespace
    {
        using UpdateResult = CharacterDialoguePopup::UpdateResult;

        // Null when no world is loaded or it has no current player; every caller here checks for
        // that.
        KzWorld::Player* currentPlayer(GuiManagerImpl& guiManager)
        {
            KzWorld::World* world = guiManager.engine().world();
            return world ? world->getCurrentPlayer() : nullptr;
        }

        /// The shop's header line: the sentence, a run of spaces, then the
        /// gold of the player's main inventory.
        MenuEntry goldHeader(const std::string& sentence, size_t spaces, const KzWorld::Player* player)
        {
            // With no player the header is still shown, reading 0 gold.
            const int32_t gold = player ? player->mInventory.getTotalGold() : 0;
            return {sentence + std::string(spaces, ' ') + "Your gold : " + std::to_string(gold), TextColor::golden,
                    false};
        }

        MenuEntry buyHeader(const KzWorld::Player* player)
        {
            return goldHeader("I have these items for sale :", 11, player);
        }

        MenuEntry sellHeader(const KzWorld::Player* player, bool anythingOffered)
        {
            // Which sentence appears depends on whether itemsForSale found anything.
            return goldHeader(anythingOffered ? "Which item is for sale?" : "You have nothing I want.", 12, player);
        }

        // Sends nothing when there is no current player or no local input handler; the input
        // carries the current player's id.
        void sendInput(GuiManagerImpl& guiManager, const auto& data)
        {
            KzWorld::Player* player = currentPlayer(guiManager);
            Engine::LocalInputHandler* input = guiManager.engine().localInputHandler();
            if (player && input)
                input->addInput(KzWorld::PlayerInput(data, player->getId()));
        }

        void showRefusal(GuiManagerImpl& guiManager, const std::string& reason)
        {
            // The message is pushed over the shop list, which is not popped, so the list remains
            // once the message is dismissed.
            guiManager.dialogs().pushDialog(std::make_unique<MessagePopup>(guiManager, reason));
        }

        void addQuit(CharacterDialoguePopup::DialogData& data)
        {
            // Quit is added last in both lists, so its option and action share the final index.
            data.options.push_back({{"Quit", TextColor::white, true}});
            data.actions.push_back([]() { return UpdateResult::PopDialog; });
        }
    }

    // Only the shopkeeper's id is kept, so the dialog holds no pointer to the actor that could
    // outlive it.
    ShopBuyDialog::ShopBuyDialog(GuiManagerImpl& guiManager, const KzWorld::Actor& shopkeeper)
        : CharacterDialoguePopup(guiManager, true, ""), mShopkeeperId(shopkeeper.getId())
    {
    }

    CharacterDialoguePopup::UpdateResult ShopBuyDialog::update()
    {
        // Closes itself once the shopkeeper is no longer in the current world.
        if (!actorById(mGuiManager, mShopkeeperId))
            return UpdateResult::PopDialog;
        return CharacterDialoguePopup::update();
    }

    CharacterDialoguePopup::DialogData ShopBuyDialog::getDialogData()
    {
        DialogData data;
        KzWorld::World* world = mGuiManager.engine().world();
        const KzWorld::Player* player = currentPlayer(mGuiManager);
        // The header is pushed before the stock so each item's action can copy
        // data.header.front().
        data.header.push_back(buyHeader(player));
        if (world && player)
        {
            const KzWorld::LiveActorStats& stats = player->mStats.getCalculatedStats();
            // The stock is read afresh on each call; an action refers to its item only by index
            // into this vector, which buyItem checks again.
            const std::vector<KzWorld::StoreItem>& stock = world->getStoreData().griswoldBasicItems;
            for (size_t index = 0; index < stock.size(); index++)
            {
                const KzWorld::Item& item = stock[index].item;
                std::vector<MenuEntry> lines = item.descriptionForMerchants();
                // Items beyond the player's strength, magic or dexterity are still listed with an
                // action; they are only drawn red.
                if (stats.strength < item.getRequiredStrength() || stats.magic < item.getRequiredMagic() ||
                    stats.dexterity < item.getRequiredDexterity())
                {
                    for (MenuEntry& line : lines)
                        line.color = TextColor::red;
                }
                data.options.push_back(lines);
                data.actions.push_back(
                    [this, index, lines = item.descriptionForMerchants(), header = data.header.front()]()
                    {
                        // A new confirmation is built on every choice and handed over; buyItem
                        // either pushes it or lets it be destroyed.
                        buyItem(index, std::make_unique<ConfirmTransactionPopup>(
                                           mGuiManager, header, lines, ConfirmTransactionPopup::Transaction::buy));
                        return UpdateResult::DoNothing;
                    });
            }
        }
        addQuit(data);
        return data;
    }

    void ShopBuyDialog::buyItem(size_t index, std::unique_ptr<ConfirmTransactionPopup> popup)
    {
        KzWorld::World* world = mGuiManager.engine().world();
        const KzWorld::Player* player = currentPlayer(mGuiManager);
        // The index came from an earlier call's stock, so it is checked against the current size
        // before use.
        if (!world || !player || index >= world->getStoreData().griswoldBasicItems.size())
            return;
        const KzWorld::StoreItem& offered = world->getStoreData().griswoldBasicItems[index];
        // The refusal is decided when the item is chosen, and its message replaces the
        // confirmation.
        if (TradeRefusal refusal = checkPurchase(player->mInventory, offered.item))
        {
            showRefusal(mGuiManager, *refusal);
            return;
        }
        popup->addAction(
            [this, storeId = offered.storeId, shopkeeperId = mShopkeeperId]()
            {
                sendInput(mGuiManager, KzWorld::PlayerInput::BuyItemData{storeId, shopkeeperId});
                return UpdateResult::PopDialog;
            });
        // Ownership passes to the dialog manager here; on an early return the popup is destroyed
        // when buyItem ends.
        mGuiManager.dialogs().pushDialog(std::move(popup));
    }

    // The filter decides which of the player's items this shopkeeper takes.
    ShopSellDialog::ShopSellDialog(GuiManagerImpl& guiManager, const KzWorld::Actor& shopkeeper, Filter filter)
        : CharacterDialoguePopup(guiManager, true, ""), mFilter(std::move(filter)), mShopkeeperId(shopkeeper.getId())
    {
    }

    CharacterDialoguePopup::UpdateResult ShopSellDialog::update()
    {
        if (!actorById(mGuiManager, mShopkeeperId))
            return UpdateResult::PopDialog;
        return CharacterDialoguePopup::update();
    }

    CharacterDialoguePopup::DialogData ShopSellDialog::getDialogData()
    {
        DialogData data;
        const KzWorld::Player* player = currentPlayer(mGuiManager);
        std::vector<KzWorld::EquipTarget> offered;
        if (player)
            offered = itemsForSale(player->mInventory, mFilter);
        data.header.push_back(sellHeader(player, !offered.empty()));
        for (const KzWorld::EquipTarget& target : offered)
        {
            std::vector<MenuEntry> lines = player->mInventory.getItemAt(target).descriptionForMerchants();
            data.options.push_back(lines);
            data.actions.push_back(
                [this, target, lines, header = data.header.front()]()
                {
                    sellItem(target, std::make_unique<ConfirmTransactionPopup>(
                                         mGuiManager, header, lines, ConfirmTransactionPopup::Transaction::sell));
                    return UpdateResult::DoNothing;
                });
        }
        addQuit(data);
        return data;
    }

    void ShopSellDialog::sellItem(const KzWorld::EquipTarget& item, std::unique_ptr<ConfirmTransactionPopup> popup)
    {
        const KzWorld::Player* player = currentPlayer(mGuiManager);
        if (!player)
            return;
        // As with buying, the refusal is decided on choosing and its message is shown instead of
        // the confirmation.
        if (TradeRefusal refusal = checkSale(player->mInventory, item))
        {
            showRefusal(mGuiManager, *refusal);
            return;
        }
        popup->addAction(
            [this, item, shopkeeperId = mShopkeeperId]()
            {
                sendInput(mGuiManager, KzWorld::PlayerInput::SellItemData{item, shopkeeperId});
                return UpdateResult::PopDialog;
            });
        mGuiManager.dialogs().pushDialog(std::move(popup));
    }

    ConfirmTransactionPopup::ConfirmTransactionPopup(GuiManagerImpl& guiManager, const MenuEntry& header,
                                                     const std::vector<MenuEntry>& description, Transaction transaction)
        : CharacterDialoguePopup(guiManager, true, ""), mTransaction(transaction), mHeader(header),
          mDescription(description)
    {
    }

    // Options and actions stay paired by index: the description and the question each get a
    // DoNothing action, so "Yes" is the third option and "No" the fourth.
    CharacterDialoguePopup::DialogData ConfirmTransactionPopup::getDialogData()
    {
        DialogData data;
        data.header.push_back(mHeader);

        std::vector<MenuEntry> description = mDescription;
        for (MenuEntry& line : description)
            line.selectable = false;
        data.options.push_back(description);
        data.actions.push_back([]() { return UpdateResult::DoNothing; });

        const std::string verb = mTransaction == Transaction::buy ? "buy" : "sell";
        data.options.push_back({{"", TextColor::white, false},
                                {"Are you sure you want to " + verb + " this item?", TextColor::white, false},
                                {"", TextColor::white, false}});
        data.actions.push_back([]() { return UpdateResult::DoNothing; });

        data.options.push_back({{"Yes", TextColor::white, true}});
        // "Yes" runs whatever the shop set through addAction, which sends the trade and closes
        // this popup.
        data.actions.push_back(mAction);
        data.options.push_back({{"No", TextColor::white, true}});
        data.actions.push_back([]() { return UpdateResult::PopDialog; });
        return data;
    }

    MessagePopup::MessagePopup(GuiManagerImpl& guiManager, const std::string& message)
        : MessagePopup(guiManager, std::vector<std::string>{message})
    {
    }

    // False selects the narrow box, where the shop dialogs pass true for the wide one.
    MessagePopup::MessagePopup(GuiManagerImpl& guiManager, std::vector<std::string> lines)
        : CharacterDialoguePopup(guiManager, false, ""), mLines(std::move(lines))
    {
    }

    CharacterDialoguePopup::DialogData MessagePopup::getDialogData()
    {
        DialogData data;
        for (size_t i = 0; i < mLines.size(); i++)
            data.header.push_back({mLines[i], i == 0 ? TextColor::golden : TextColor::white, false});
        data.options.push_back({{"OK", TextColor::white, true}});
        data.actions.push_back([]() { return UpdateResult::PopDialog; });
        return data;
    }
}
