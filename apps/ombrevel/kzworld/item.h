#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzworld/guiservices.h>

namespace DiabloExe
{
    class BaseItem;
}

namespace KzRender
{
    struct KzSpriteGroup;
}

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    /// An index of the executable's base item list.
    enum class ItemId : int32_t
    {
        gold = 0,
    };

    /// The base item's type byte; `none` for an empty item. 6, 7, 12 and 13 are
    /// valid types without a name.
    enum class ItemType : int32_t
    {
        none = -1,
        misc = 0,
        sword = 1,
        axe = 2,
        bow = 3,
        mace = 4,
        shield = 5,
        mediumArmor = 8,
        heavyArmor = 9,
        staff = 10,
        gold = 11,
    };

    /// One item, or one cell of an inventory grid: only what differs between two
    /// items of the same kind; the rest (name, size, price, graphics, sounds) is
    /// read from its base item record, through the engine's executable tables,
    /// each time it is asked for. A plain value, copied freely: a grid keeps a
    /// copy in every cell the item covers. Game thread only.
    class Item
    {
    public:
        /// Writes the fourteen records of an item, with no category.
        void save(KzSaveGame::GameSaver& saver) const;
        /// Reads what save() wrote, replacing every field. A base id outside the
        /// base item list, or a stack count outside 1 to 5000 on an item that is
        /// not empty, is a failed load (Serial::LoadError) and leaves the item as
        /// it was.
        void load(KzSaveGame::GameLoader& loader);

        /// The base item record of mBaseId. The id must lie in the list (the
        /// factory and the loader see to it).
        const DiabloExe::BaseItem& base() const;

        bool isEmpty() const { return mEmpty; }
        ItemType getType() const;
        /// 0 when empty; 1 weapon, 2 armour.
        int32_t getClass() const;
        /// 0 when empty; 1 one-handed, 2 two-handed, 3 body armour, 4 helm, 5 ring, 6 amulet.
        int32_t getEquipLoc() const;
        /// (width, height) in inventory cells; (0, 0) when empty.
        std::pair<int32_t, int32_t> getInvSize() const;
        int32_t getInvVolume() const;
        std::pair<uint8_t, uint8_t> getInvCoords() const { return {mInvX, mInvY}; }
        /// The low 8 bits of the corner.
        std::pair<uint8_t, uint8_t> getCornerCoords() const
        {
            return {static_cast<uint8_t>(mCornerX), static_cast<uint8_t>(mCornerY)};
        }
        /// The largest stack: 5000 for gold, else 1.
        int32_t getMaxCount() const;
        /// Frame of the inventory and cursor sprite; 0 when empty.
        int32_t getGraphicValue() const;
        int32_t getRequiredStrength() const;
        int32_t getRequiredMagic() const;
        int32_t getRequiredDexterity() const;
        int32_t getMinAttackDamage() const;
        int32_t getMaxAttackDamage() const;
        int32_t getSpecialEffect() const;
        int32_t getMiscId() const;
        int32_t getSpellCode() const;
        bool isUsable() const;
        int32_t getPrice() const;
        /// A usable item of one cell that is not gold.
        bool isBeltEquippable() const;
        int32_t getQuality() const { return 0; }
        uint32_t getUniqueId() const { return mUniqueId; }
        void setUniqueId(uint32_t id) { mUniqueId = id; }

        /// Compares unique ids only, and every item the factory makes has unique
        /// id 0: never use it to find "the same item".
        bool operator==(const Item& other) const { return mUniqueId == other.mUniqueId; }

        /// Played when the item falls to the floor.
        std::string getFlipSoundPath() const;
        /// Played when the item is put into a place of the current player's inventory.
        std::string getInvPlaceSoundPath() const;
        /// The floor drop animation; null in a program without a renderer.
        KzRender::KzSpriteGroup* getFlipSpriteGroup() const;

        /// Type -1 (empty) to 13; any other value is a fatal programming error.
        static bool isItemAMeleeWeapon(ItemType type);
        static bool isItemARangedWeapon(ItemType type);

        std::string getName() const;
        std::string damageStr() const;
        std::string armorStr() const;
        std::string damageOrArmorStr() const;
        std::string durabilityStr() const;
        /// Begins with a line break when not empty.
        std::string chargesStr() const;
        std::string requirementsStr() const;
        /// The hover text, lines separated by '\n'.
        std::string getFullDescription() const;
        /// Exactly four lines for the shop lists: name, then charges or
        /// properties, properties or price, price or an empty line.
        std::vector<KzGui::MenuEntry> descriptionForMerchants() const;

        /// Made by the factory, or the corner cell of an item in a grid.
        bool mIsReal = false;
        /// 1 for ordinary items, 1 to 5000 for gold.
        int32_t mCount = 1;
        ItemId mBaseId = ItemId::gold;
        /// 255 means indestructible.
        int32_t mMaxDurability = 0;
        int32_t mCurrentDurability = 0;
        int32_t mArmorClass = 0;
        /// Top-left cell of the item's footprint in its grid; -1 outside a grid.
        int32_t mCornerX = -1;
        int32_t mCornerY = -1;
        bool mEmpty = true;
        uint32_t mUniqueId = 0;
        int32_t mMaxCharges = 0;
        int32_t mCharges = 0;
        /// The grid cell that holds this copy.
        uint8_t mInvY = 0;
        uint8_t mInvX = 0;
    };
}
