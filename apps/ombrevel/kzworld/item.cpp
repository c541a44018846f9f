/*
 * Implements Item's queries over the base item records of the engine's executable tables: the
 * getters that describe an item's kind read the record of mBaseId on each call, so an item itself
 * stores only its count, durability, charges, armour class, id and grid placement. Empty items
 * answer the size, class and graphic queries with zeros without reading the record. save() and
 * load() keep the fields in one fixed order, and load() checks the base id and stack count before
 * anything is assigned. The text builders compose one another: getFullDescription() makes the
 * hover text and descriptionForMerchants() the four shop lines.
 */
#include <apps/ombrevel/kzworld/item.h>

#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/guiservices.h>
#include <components/diabloexe/diabloexe.h>
#include <components/misc/assert.h>

#include <initializer_list>
#include <string_view>

namespace KzWorld
{
    namespace
    {
        // The base record's type byte for gold, compared against record.type wherever gold is
        // singled out.
        constexpr int32_t goldType = static_cast<int32_t>(ItemType::gold);
        // Bounds both the stack getMaxCount() reports for gold and the counts load() accepts.
        constexpr int32_t largestGoldStack = 5000;

        // Texts are built by appending: GCC 12 warns falsely (-Wrestrict) about
        // a literal added to a temporary string.
        std::string join(std::initializer_list<std::string_view> parts)
        {
            // The parts are views; temporaries such as std::to_string results in the caller's list
            // live until the end of the full expression, so they are still valid while being
            // appended here.
            std::string text;
            for (std::string_view part : parts)
                text += part;
            return text;
        }

        const std::vector<DiabloExe::BaseItem>& baseItems()
        {
            // Every record lookup goes through the running engine; release_assert stops here
            // without an engine or its loaded tables rather than reading a missing list.
            Engine::EngineMain* engine = Engine::EngineMain::get();
            release_assert(engine);
            const DiabloExe::DiabloExe* exe = engine->exe();
            release_assert(exe);
            return exe->getBaseItems();
        }
    }

    // The order here is the save format: load() reads the same fourteen values in the same order
    // and widths, so a field that is added, dropped or moved must change both.
    void Item::save(KzSaveGame::GameSaver& saver) const
    {
        saver.save(mIsReal);
        saver.save(static_cast<int32_t>(mUniqueId));
        saver.save(mCount);
        saver.save(mArmorClass);
        saver.save(mCurrentDurability);
        saver.save(mMaxDurability);
        saver.save(mCharges);
        saver.save(mMaxCharges);
        saver.save(static_cast<int32_t>(mBaseId));
        saver.save(mEmpty);
        saver.save(mInvY);
        saver.save(mInvX);
        saver.save(mCornerX);
        saver.save(mCornerY);
    }

    void Item::load(KzSaveGame::GameLoader& loader)
    {
        // Fields go into a local copy and reach *this only at the end, so a LoadError thrown by
        // any check leaves the item unchanged.
        Item item;
        item.mIsReal = loader.load<bool>();
        item.mUniqueId = static_cast<uint32_t>(loader.load<int32_t>());
        item.mCount = loader.load<int32_t>();
        item.mArmorClass = loader.load<int32_t>();
        item.mCurrentDurability = loader.load<int32_t>();
        item.mMaxDurability = loader.load<int32_t>();
        item.mCharges = loader.load<int32_t>();
        item.mMaxCharges = loader.load<int32_t>();
        // Kept as a signed number until checked, so a negative or too large id is caught before it
        // becomes an ItemId.
        int32_t baseId = loader.load<int32_t>();
        item.mEmpty = loader.load<bool>();
        item.mInvY = loader.load<uint8_t>();
        item.mInvX = loader.load<uint8_t>();
        item.mCornerX = loader.load<int32_t>();
        item.mCornerY = loader.load<int32_t>();

        // Every query reads the base record, so an id outside the list must never
        // get in; the engine's tables are loaded before any world is.
        Engine::EngineMain* engine = Engine::EngineMain::get();
        const DiabloExe::DiabloExe* exe = engine ? engine->exe() : nullptr;
        if (!exe)
            throw Serial::LoadError("items cannot be loaded without the executable's tables");
        if (baseId < 0 || static_cast<size_t>(baseId) >= exe->getBaseItems().size())
            throw Serial::LoadError("item base id outside the base item list");
        item.mBaseId = static_cast<ItemId>(baseId);
        // Gold sums over a whole inventory must stay far from overflowing.
        if (!item.mEmpty && (item.mCount < 1 || item.mCount > largestGoldStack))
            throw Serial::LoadError("item stack count out of range");

        *this = item;
    }

    const DiabloExe::BaseItem& Item::base() const
    {
        const std::vector<DiabloExe::BaseItem>& items = baseItems();
        // The guard for ids set directly on the public field; load() and the factory already
        // reject ids outside the list.
        release_assert(static_cast<int32_t>(mBaseId) >= 0 && static_cast<size_t>(mBaseId) < items.size());
        return items[static_cast<size_t>(mBaseId)];
    }

    ItemType Item::getType() const
    {
        // An empty item answers none without consulting the record of its mBaseId.
        return mEmpty ? ItemType::none : static_cast<ItemType>(base().type);
    }

    int32_t Item::getClass() const
    {
        return mEmpty ? 0 : base().itemClass;
    }

    int32_t Item::getEquipLoc() const
    {
        return mEmpty ? 0 : base().equipType;
    }

    std::pair<int32_t, int32_t> Item::getInvSize() const
    {
        if (mEmpty)
            return {0, 0};
        const DiabloExe::BaseItem& record = base();
        return {record.invWidth, record.invHeight};
    }

    int32_t Item::getInvVolume() const
    {
        // Width times height, e.g. a 2 by 3 item covers 6 cells; an empty item covers 0.
        auto [width, height] = getInvSize();
        return width * height;
    }

    int32_t Item::getMaxCount() const
    {
        if (mEmpty)
            return 1;
        return base().type == goldType ? largestGoldStack : 1;
    }

    int32_t Item::getGraphicValue() const
    {
        if (mEmpty)
            return 0;
        const DiabloExe::BaseItem& record = base();
        // Gold picks its frame by stack size: up to 1000 pieces 15, 1001 to 2500 16, more 17; e.g.
        // 1500 pieces give 16.
        if (record.type == goldType)
        {
            if (mCount <= 1000)
                return 15;
            if (mCount <= 2500)
                return 16;
            return 17;
        }
        return static_cast<int32_t>(record.invGraphicsId) + 11;
    }

    int32_t Item::getRequiredStrength() const
    {
        return base().reqStr;
    }
    int32_t Item::getRequiredMagic() const
    {
        return base().reqMagic;
    }
    int32_t Item::getRequiredDexterity() const
    {
        return base().reqDex;
    }
    int32_t Item::getMinAttackDamage() const
    {
        return static_cast<int32_t>(base().minAttackDamage);
    }
    int32_t Item::getMaxAttackDamage() const
    {
        return static_cast<int32_t>(base().maxAttackDamage);
    }
    int32_t Item::getSpecialEffect() const
    {
        return static_cast<int32_t>(base().specialEffect);
    }
    int32_t Item::getMiscId() const
    {
        return static_cast<int32_t>(base().magicCode);
    }
    int32_t Item::getSpellCode() const
    {
        return static_cast<int32_t>(base().spellCode);
    }
    bool Item::isUsable() const
    {
        return base().isUsable != 0;
    }
    int32_t Item::getPrice() const
    {
        return static_cast<int32_t>(base().price);
    }

    bool Item::isBeltEquippable() const
    {
        // The !mEmpty test comes first, so an empty item never reaches base(); a 1 by 1 usable
        // item qualifies, a gold pile of the same size does not.
        return !mEmpty && getInvSize() == std::make_pair(1, 1) && base().isUsable != 0 && base().type != goldType;
    }

    std::string Item::getFlipSoundPath() const
    {
        return base().dropItemSoundPath;
    }

    std::string Item::getInvPlaceSoundPath() const
    {
        return base().invPlaceItemSoundPath;
    }

    KzRender::KzSpriteGroup* Item::getFlipSpriteGroup() const
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        // A program without a renderer gets null rather than an error.
        if (!renderer)
            return nullptr;
        return renderer->loadImage(base().dropItemGraphicsPath);
    }

    bool Item::isItemAMeleeWeapon(ItemType type)
    {
        // Sword, axe, mace and staff (1, 2, 4, 10) are melee; every other value from -1 to 13 is
        // listed so that only values outside that range reach invalid_enum.
        switch (static_cast<int32_t>(type))
        {
            case 1:
            case 2:
            case 4:
            case 10: return true;
            case -1:
            case 0:
            case 3:
            case 5:
            case 6:
            case 7:
            case 8:
            case 9:
            case 11:
            case 12:
            case 13: return false;
            default: invalid_enum(ItemType, type);
        }
    }

    bool Item::isItemARangedWeapon(ItemType type)
    {
        int32_t value = static_cast<int32_t>(type);
        // The same range check as isItemAMeleeWeapon, so both treat an out-of-range type alike;
        // within range only the bow counts.
        if (value < -1 || value > 13)
            invalid_enum(ItemType, type);
        return type == ItemType::bow;
    }

    std::string Item::getName() const
    {
        // Gold names its stack, e.g. 1 gives "1 gold piece" and 250 gives "250 gold pieces"; every
        // other item, empty ones included, takes the record's name.
        if (!mEmpty && base().type == goldType)
            return join({std::to_string(mCount), " gold ", mCount >= 2 ? "pieces" : "piece"});
        return base().name;
    }

    std::string Item::damageStr() const
    {
        // Damage comes from the base record, while armorStr() uses the armour class drawn for this
        // item; e.g. bounds 2 and 6 give "damage: 2 - 6".
        const DiabloExe::BaseItem& record = base();
        return join(
            {"damage: ", std::to_string(record.minAttackDamage), " - ", std::to_string(record.maxAttackDamage)});
    }

    std::string Item::armorStr() const
    {
        return join({"armor: ", std::to_string(mArmorClass)});
    }

    std::string Item::damageOrArmorStr() const
    {
        if (mEmpty)
            return {};
        // Class 2 (armour) shows armour, class 1 (weapon) damage, any other class nothing.
        switch (base().itemClass)
        {
            case 2: return armorStr();
            case 1: return damageStr();
            default: return {};
        }
    }

    std::string Item::durabilityStr() const
    {
        if (mEmpty)
            return {};
        uint8_t itemClass = base().itemClass;
        // Only weapons and armour carry durability; a maximum of 255 prints as "Indestructible",
        // otherwise e.g. 30 of 40 gives "Dur: 30/40".
        if (itemClass != 1 && itemClass != 2)
            return {};
        if (mMaxDurability == 255)
            return "Indestructible";
        return join({"Dur: ", std::to_string(mCurrentDurability), "/", std::to_string(mMaxDurability)});
    }

    std::string Item::chargesStr() const
    {
        // Needs both the record's magic code 23 and a positive maximum; the leading line break
        // lets getFullDescription() append the result directly.
        if (base().magicCode == 23 && mMaxCharges > 0)
            return join({"\nCharges: ", std::to_string(mCharges), "/", std::to_string(mMaxCharges)});
        return {};
    }

    std::string Item::requirementsStr() const
    {
        const DiabloExe::BaseItem& record = base();
        // Lists only nonzero requirements, e.g. 25 strength and 15 dexterity give "Required: 25
        // Str 15 Dex"; with none the result is empty so callers can put in their own text.
        if (record.reqStr == 0 && record.reqMagic == 0 && record.reqDex == 0)
            return {};
        std::string text = "Required:";
        if (record.reqStr != 0)
            text += join({" ", std::to_string(record.reqStr), " Str"});
        if (record.reqMagic != 0)
            text += join({" ", std::to_string(record.reqMagic), " Mag"});
        if (record.reqDex != 0)
            text += join({" ", std::to_string(record.reqDex), " Dex"});
        return text;
    }

    std::string Item::getFullDescription() const
    {
        // Each part is joined only when not empty; e.g. a weapon with damage 2 - 6, durability
        // 20/20 and 18 strength needed reads its name, then "damage: 2 - 6 Dur: 20/20", then
        // "Required: 18 Str".
        std::string description = getName();
        if (std::string damageOrArmor = damageOrArmorStr(); !damageOrArmor.empty())
            description += join({"\n", damageOrArmor});
        if (std::string durability = durabilityStr(); !durability.empty())
            description += join({" ", durability});
        description += chargesStr();
        if (std::string requirements = requirementsStr(); !requirements.empty())
            description += join({"\n", requirements});
        return description;
    }

    std::vector<KzGui::MenuEntry> Item::descriptionForMerchants() const
    {
        std::vector<KzGui::MenuEntry> entries;
        // The name is the one selectable line of the four.
        entries.push_back({getName(), KzGui::TextColor::white, true});

        if (mMaxCharges > 0)
        {
            // The charges line appears only when chargesStr() also yields text, and its leading
            // line break stays in the entry.
            if (std::string charges = chargesStr(); !charges.empty())
                entries.push_back({charges, KzGui::TextColor::white, false});
        }

        // Properties, durability and requirements share one line, e.g. "damage: 2 - 6  Dur: 20/20,
        // No Required Attributes".
        std::string properties = damageOrArmorStr();
        if (!properties.empty())
            properties += "  ";
        properties += durabilityStr();
        std::string requirements = requirementsStr();
        if (requirements.empty())
            requirements = "No Required Attributes";
        if (!properties.empty())
            properties += ",  ";
        properties += requirements;
        entries.push_back({properties, KzGui::TextColor::white, false});

        entries.push_back({join({"Price: ", std::to_string(getPrice())}), KzGui::TextColor::white, false});

        // At most four entries are pushed above, so padding to four gives every item exactly four
        // lines; without charges the fourth is empty.
        while (entries.size() < 4)
            entries.push_back({"", KzGui::TextColor::white, false});
        return entries;
    }
}
