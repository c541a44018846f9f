#pragma once

#include <apps/ombrevel/gui/characterdialoguepopup.h>
#include <apps/ombrevel/kzworld/equiptarget.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KzWorld
{
    class Actor;
    class Item;
    class Player;
}

namespace KzGui
{
    class ConfirmTransactionPopup;

    /// The smith's list of basic items for sale, read from the current world's
    /// store every frame. Choosing an item checks gold and room at once and
    /// asks for confirmation, or says why not. Wide box. Owned by the dialog
    /// manager; game thread only.
    class ShopBuyDialog final : public CharacterDialoguePopup
    {
    public:
        ShopBuyDialog(GuiManagerImpl& guiManager, const KzWorld::Actor& shopkeeper);

        DialogData getDialogData() override;
        UpdateResult update() override;
        /// Pushes the popup, whose "Yes" then orders the item at `index` of the
        /// stock, or discards it and pushes the reason the purchase cannot happen.
        void buyItem(size_t index, std::unique_ptr<ConfirmTransactionPopup> popup);

    private:
        int32_t mShopkeeperId;
    };

    /// The player's items that the shopkeeper takes, rebuilt every frame from
    /// the inventory. Wide box. Owned by the dialog manager; game thread only.
    class ShopSellDialog final : public CharacterDialoguePopup
    {
    public:
        using Filter = std::function<bool(const KzWorld::Item&)>;

        ShopSellDialog(GuiManagerImpl& guiManager, const KzWorld::Actor& shopkeeper, Filter filter);

        DialogData getDialogData() override;
        UpdateResult update() override;
        /// Pushes the popup, whose "Yes" then sells the item at `item`, or
        /// discards it and pushes the reason the sale cannot happen.
        void sellItem(const KzWorld::EquipTarget& item, std::unique_ptr<ConfirmTransactionPopup> popup);

    private:
        Filter mFilter;
        int32_t mShopkeeperId;
    };

    /// "Are you sure ...?" above a shop, with the item's lines; "Yes" runs the
    /// trade the shop gave it. Wide box. Owned by the dialog manager; game thread only.
    class ConfirmTransactionPopup final : public CharacterDialoguePopup
    {
    public:
        enum class Transaction
        {
            buy = 0,
            sell = 1,
        };

        ConfirmTransactionPopup(GuiManagerImpl& guiManager, const MenuEntry& header,
                                const std::vector<MenuEntry>& description, Transaction transaction);

        void addAction(std::function<UpdateResult()> action) { mAction = std::move(action); }
        DialogData getDialogData() override;

    private:
        Transaction mTransaction;
        MenuEntry mHeader;
        std::vector<MenuEntry> mDescription;
        /// Run by "Yes"; empty until the shop sets it.
        std::function<UpdateResult()> mAction;
    };

    /// One message and "OK". Narrow box. Owned by the dialog manager; game thread only.
    class MessagePopup final : public CharacterDialoguePopup
    {
    public:
        MessagePopup(GuiManagerImpl& guiManager, const std::string& message);
        /// A message of several lines, the first in gold, the others in white.
        MessagePopup(GuiManagerImpl& guiManager, std::vector<std::string> lines);

        DialogData getDialogData() override;

    private:
        std::vector<std::string> mLines;
    };
}
