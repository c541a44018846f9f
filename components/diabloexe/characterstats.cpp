/*
 * Renders one hero class's table as labelled text lines through DumpText.
 */
#include <components/diabloexe/characterstats.h>

#include <components/diabloexe/dumptext.h>

namespace DiabloExe
{
    // Each value goes to DumpText::field with its label, and finish returns the collected text;
    // the order here differs from the declaration order, which puts the animation bytes first.
    std::string CharacterStats::dump() const
    {
        DumpText text;
        text.field("mStrength: ", mStrength);
        text.field("mMagic: ", mMagic);
        text.field("mDexterity: ", mDexterity);
        text.field("mVitality: ", mVitality);
        text.field("mMaxStrength: ", mMaxStrength);
        text.field("mMaxMagic: ", mMaxMagic);
        text.field("mMaxDexterity: ", mMaxDexterity);
        text.field("mMaxVitality: ", mMaxVitality);
        text.field("mBlockingBonus: ", mBlockingBonus);
        text.field("mIdleInDungeonFrameset: ", mIdleInDungeonFrameset);
        text.field("mAttackFrameset: ", mAttackFrameset);
        text.field("mWalkInDungeonFrameset: ", mWalkInDungeonFrameset);
        text.field("mBlockingSpeed: ", mBlockingSpeed);
        text.field("mDeathFrameset: ", mDeathFrameset);
        text.field("mMagicCastFrameset: ", mMagicCastFrameset);
        text.field("mHitRecoverySpeed: ", mHitRecoverySpeed);
        text.field("mIdleInTownFrameset: ", mIdleInTownFrameset);
        text.field("mWalkInTownFrameset: ", mWalkInTownFrameset);
        text.field("mSingleHandedAttackSpeed: ", mSingleHandedAttackSpeed);
        text.field("mSpellCastSpeed: ", mSpellCastSpeed);
        return text.finish();
    }
}
