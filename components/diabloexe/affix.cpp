/*
 * Reads one affix record through ExeReader, field by field in their stored order, and formats the
 * values as labelled text. The record's name is stored as a pointer that is resolved only after
 * the fixed fields have been read.
 */
#include <components/diabloexe/affix.h>

#include <components/diabloexe/dumptext.h>
#include <components/diabloexe/exereader.h>

namespace DiabloExe
{
    Affix::Affix(ExeReader& file, uint64_t codeOffset)
    {
        // The name pointer is the record's first field. The string it points to is fetched through
        // codeOffset only once all fixed fields have been read.
        uint32_t namePointer = file.read32();
        mEffect = file.read32();
        mMinEffect = file.read32();
        mMaxEffect = file.read32();
        mQualEffect = file.read32();
        mBowjewelProb = file.read8();
        mWSProb = file.read8();
        mASProb = file.read8();
        mUnknown = file.read8();
        mExcludedCombination0 = file.read32();
        mExcludedCombination1 = file.read32();
        mCursed = file.read32();
        mMinGold = file.read32();
        mMaxGold = file.read32();
        mMultiplier = file.read32();
        mName = file.readCStringFromWin32Binary(namePointer, codeOffset);
    }

    std::string Affix::dump() const
    {
        // The labels follow field order, with mName first even though it is read last; finish
        // returns the collected text.
        DumpText text;
        text.field("mName: ", mName);
        text.field("mEffect: ", mEffect);
        text.field("mMinEffect: ", mMinEffect);
        text.field("mMaxEffect: ", mMaxEffect);
        text.field("mQualEffect: ", mQualEffect);
        text.field("mBowjewelProb: ", mBowjewelProb);
        text.field("mWSProb: ", mWSProb);
        text.field("mASProb: ", mASProb);
        text.field("mUnknown: ", mUnknown);
        text.field("mExcludedCombination0: ", mExcludedCombination0);
        text.field("mExcludedCombination1: ", mExcludedCombination1);
        text.field("mCursed: ", mCursed);
        text.field("mMinGold: ", mMinGold);
        text.field("mMaxGold: ", mMaxGold);
        text.field("mMultiplier: ", mMultiplier);
        return text.finish();
    }
}
