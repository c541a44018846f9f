/*
 * Turns one stored base item record into a BaseItem and renders it as text. The constructor reads
 * every number in the record's order from the reader's current position, then follows the two name
 * pointers to their texts; the loader fills the derived fields afterwards. dump lists the stored
 * fields and the id as labelled lines.
 */
#include <components/diabloexe/baseitem.h>

#include <components/diabloexe/dumptext.h>
#include <components/diabloexe/exereader.h>

namespace DiabloExe
{
    // The caller must seek to the record's first byte. The reads below add up to exactly
    // recordSize: 24 bytes up to the short name pointer, then six 4-byte values to 48, four
    // requirement bytes to 52, and six more 4-byte values to 76.
    BaseItem::BaseItem(ExeReader& file, uint64_t codeOffset)
    {
        dropRate = file.read32();
        itemClass = file.read8();
        equipType = file.read8();
        unknown0 = file.read16();
        invGraphicsId = file.read32();
        type = file.read8();
        uniqCode = file.read8();
        unknown1 = file.read16();
        // The pointers are not kept in the item; only the texts they lead to are.
        uint32_t namePointer = file.read32();
        uint32_t shortNamePointer = file.read32();
        qualityLevel = file.read32();
        durability = file.read32();
        minAttackDamage = file.read32();
        maxAttackDamage = file.read32();
        minArmourClass = file.read32();
        maxArmourClass = file.read32();
        reqStr = file.read8();
        reqMagic = file.read8();
        reqDex = file.read8();
        unknown2 = file.read8();
        specialEffect = file.read32();
        magicCode = file.read32();
        spellCode = file.read32();
        isUsable = file.read32();
        price = file.read32();
        unusedPrice = file.read32();

        // Followed only after the last number of the record is read, with codeOffset passed
        // through unchanged.
        name = file.readCStringFromWin32Binary(namePointer, codeOffset);
        shortName = file.readCStringFromWin32Binary(shortNamePointer, codeOffset);
    }

    // The id comes first although the loader sets it; unknown2, the inventory size and the three
    // paths are left out.
    std::string BaseItem::dump() const
    {
        DumpText text;
        text.field("id: ", id);
        text.field("dropRate: ", dropRate);
        text.field("itemClass: ", itemClass);
        text.field("equipType: ", equipType);
        text.field("invGraphicsId: ", invGraphicsId);
        text.field("type: ", type);
        text.field("uniqCode: ", uniqCode);
        text.field("unknown0: ", unknown0);
        text.field("unknown1: ", unknown1);
        text.field("name: ", name);
        text.field("shortName: ", shortName);
        text.field("qualityLevel: ", qualityLevel);
        text.field("durability: ", durability);
        text.field("minAttackDamage: ", minAttackDamage);
        text.field("maxAttackDamage: ", maxAttackDamage);
        text.field("minArmourClass: ", minArmourClass);
        text.field("maxArmourClass: ", maxArmourClass);
        text.field("reqStr: ", reqStr);
        text.field("reqMagic: ", reqMagic);
        text.field("reqDex: ", reqDex);
        text.field("specialEffect : ", specialEffect);
        text.field("magicCode: ", magicCode);
        text.field("spellCode: ", spellCode);
        text.field("isUsable: ", isUsable);
        text.field("price: ", price);
        text.field("unusedPrice: ", unusedPrice);
        return text.finish();
    }
}
