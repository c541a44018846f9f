/*
 * Reads one unique item record field by field from the reader's current position, then its name
 * through the stored name pointer, and renders every field, all six effects included, as text.
 */
#include <components/diabloexe/uniqueitem.h>

#include <components/diabloexe/dumptext.h>
#include <components/diabloexe/exereader.h>

namespace DiabloExe
{
    UniqueItem::UniqueItem(ExeReader& file, uint64_t codeOffset)
    {
        // Field sizes in order: 4 + 1 + 1 + 2 + 4 = 12 bytes, then six effects of 12 bytes each,
        // 84 bytes in all, matching recordSize.
        mNameAddress = file.read32();
        mItemType = file.read8();
        mQualityLevel = file.read8();
        mNumEffects = file.read16();
        mGoldValue = file.read32();
        for (UniqueItemEffect& effect : mEffects)
        {
            effect.mEffect = file.read32();
            effect.mMinRange = file.read32();
            effect.mMaxRange = file.read32();
        }
        mName = file.readCStringFromWin32Binary(mNameAddress, codeOffset);
    }

    std::string UniqueItem::dump() const
    {
        DumpText text;
        text.field("mName: ", mName);
        text.field("mItemType: ", mItemType);
        text.field("mQualityLevel: ", mQualityLevel);
        text.field("mNumEffects: ", mNumEffects);
        text.field("mGoldValue: ", mGoldValue);
        // All six effects are printed, also those past mNumEffects.
        for (size_t k = 0; k < mEffects.size(); ++k)
        {
            std::string number = std::to_string(k);
            text.field("mEffect" + number + ": ", mEffects[k].mEffect);
            text.field("mMinRange" + number + ": ", mEffects[k].mMinRange);
            text.field("mMaxRange" + number + ": ", mEffects[k].mMaxRange);
        }
        return text.finish();
    }
}
