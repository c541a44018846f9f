/*
 * Checks the text dump of a loaded DiabloExe against a fixed golden text, the attack-speed lookup
 * per monster attack kind, and swapEndian. smallExe writes one record into each table, plus three
 * classes, and gives every field a distinct value, so each line of the dump can be matched to the
 * field it came from. The golden text fixes the order of the sections, the count line before each
 * section, the label spelling and the whitespace. It also fixes the fields the loader derives,
 * such as a base item's id.
 */
#include <tests/components/diabloexe/loadimage.h>

#include <components/diabloexe/monsterattacktype.h>

#include <gtest/gtest.h>

namespace
{
    using DiabloExeTest::load;

    // Builds the fake image for the dump test. Each field gets its own value, so a field printed
    // under the wrong label, or printed out of order, breaks the comparison.
    Fixtures::FakeExe smallExe()
    {
        Fixtures::FakeExe fake;

        DiabloExe::Monster brute;
        brute.animSize = 1;
        brute.seedSize = 2;
        brute.cl2Path = "monsters/brute/brute%c.cl2";
        brute.secondAttack = 3;
        brute.soundPath = "monsters/brute/brute%c%i.wav";
        brute.specialSound = 4;
        brute.usesTrn = 5;
        brute.trnPath = "monsters/brute/grey.trn";
        brute.idleFrameSet = 6;
        brute.walkFrameSet = 7;
        brute.attackFrameSet = 8;
        brute.recoveryFrameSet = 9;
        brute.deathFrameSet = 10;
        brute.secondAttackFrameSet = 11;
        brute.idlePlayback = 12;
        brute.walkPlayback = 13;
        brute.attackPlayback = 14;
        brute.recoveryPlayback = 15;
        brute.deathPlayback = 16;
        brute.secondAttackPlayback = 17;
        brute.monsterName = "Brute";
        brute.minDunLevel = 1;
        brute.maxDunLevel = 2;
        // 300, 70000 and 4000000000 are past 8, 16 and 31 bits, and the golden text expects them
        // printed whole, so a narrowed or signed read would show in the dump.
        brute.level = 300;
        brute.minHp = 70000;
        brute.maxHp = 4000000000u;
        // Any valid kind will do here; the dump prints the kind as its number, 21.
        brute.attackType = DiabloExe::MonsterAttackType(21);
        brute.unknown1 = 22;
        brute.unknown2 = 23;
        brute.unknown3 = 24;
        brute.unknown4 = 25;
        brute.intelligence = 26;
        brute.unknown5 = 27;
        brute.unknown6 = 28;
        brute.subType = 29;
        brute.toHit = 30;
        brute.hitFrame = 31;
        brute.minDamage = 32;
        brute.maxDamage = 33;
        brute.toHitSecond = 34;
        brute.hitFrameSecond = 35;
        brute.minDamageSecond = 36;
        brute.maxDamageSecond = 37;
        // 255 and 65535 (three lines below) are the largest 8- and 16-bit values, and the dump
        // must print them unsigned.
        brute.armourClass = 255;
        brute.type = 39;
        brute.normalResistanceImmunitiesFlags = 40;
        brute.hellResistanceImmunitiesFlags = 65535;
        brute.drops = 42;
        brute.selectionOutline = 43;
        brute.exp = 44;
        fake.monsters = {brute};

        // The ids "2" and "10" are chosen so that string order and numeric order differ. The
        // golden text lists "10" first, so NPCs are dumped in string order of their ids.
        Fixtures::FakeNpc two;
        two.id = "2";
        two.name = "Second";
        two.celPath = "towners/second.cel";
        two.x = 20;
        two.y = 200;
        // This NPC has no celPath, so the dump shows an empty value after "celPath: ".
        Fixtures::FakeNpc ten;
        ten.id = "10";
        ten.name = "Tenth";
        ten.x = 1;
        ten.y = 0;
        fake.npcs = {two, ten};

        // Each value is offset by the class index, so the Warrior, Rogue and Sorceror blocks of
        // the dump differ by 0, 1 and 2. For example, mStrength is 10, 11 and 12.
        for (uint8_t c = 0; c < 3; ++c)
        {
            DiabloExe::CharacterStats& stats = fake.classes[c];
            stats.mStrength = 10u + c;
            stats.mMagic = 20u + c;
            stats.mDexterity = 30u + c;
            stats.mVitality = 40u + c;
            stats.mMaxStrength = 110u + c;
            stats.mMaxMagic = 120u + c;
            stats.mMaxDexterity = 130u + c;
            stats.mMaxVitality = 140u + c;
            stats.mBlockingBonus = 50u + c;
            stats.mIdleInDungeonFrameset = uint8_t(1 + c);
            stats.mAttackFrameset = uint8_t(2 + c);
            stats.mWalkInDungeonFrameset = uint8_t(3 + c);
            stats.mBlockingSpeed = uint8_t(4 + c);
            stats.mDeathFrameset = uint8_t(5 + c);
            stats.mMagicCastFrameset = uint8_t(6 + c);
            stats.mHitRecoverySpeed = uint8_t(7 + c);
            stats.mIdleInTownFrameset = uint8_t(8 + c);
            stats.mWalkInTownFrameset = uint8_t(9 + c);
            stats.mSingleHandedAttackSpeed = uint8_t(10 + c);
            stats.mSpellCastSpeed = uint8_t(11 + c);
        }

        // No id or shortName is set. The dump shows id 0, its place in the table, and an empty
        // shortName. unknown2 is set but has no line in the golden text.
        DiabloExe::BaseItem sword;
        sword.dropRate = 2;
        sword.itemClass = 1;
        sword.equipType = 1;
        sword.unknown0 = 513;
        sword.invGraphicsId = 7;
        sword.type = 1;
        sword.uniqCode = 9;
        sword.unknown1 = 65535;
        sword.name = "Long Sword";
        sword.qualityLevel = 4;
        sword.durability = 40;
        sword.minAttackDamage = 2;
        sword.maxAttackDamage = 10;
        sword.minArmourClass = 0;
        sword.maxArmourClass = 0;
        sword.reqStr = 30;
        sword.reqMagic = 0;
        sword.reqDex = 25;
        sword.unknown2 = 99;
        sword.specialEffect = 11;
        sword.magicCode = 12;
        sword.spellCode = 13;
        sword.isUsable = 0;
        sword.price = 350;
        sword.unusedPrice = 351;
        fake.baseItems = {sword};

        DiabloExe::UniqueItem unique;
        unique.mName = "Edge";
        unique.mItemType = 9;
        unique.mQualityLevel = 5;
        unique.mNumEffects = 2;
        unique.mGoldValue = 1200;
        // Effect k holds 100+k, 200+k and 300+k. All six triples appear in the dump even though
        // mNumEffects is 2.
        for (uint32_t k = 0; k < 6; ++k)
            unique.mEffects[k] = {100 + k, 200 + k, 300 + k};
        fake.uniqueItems = {unique};

        DiabloExe::Affix affix;
        affix.mName = "Keen";
        affix.mEffect = 1;
        affix.mMinEffect = 2;
        affix.mMaxEffect = 3;
        affix.mQualEffect = 4;
        affix.mBowjewelProb = 5;
        affix.mWSProb = 6;
        affix.mASProb = 7;
        affix.mUnknown = 8;
        affix.mExcludedCombination0 = 9;
        affix.mExcludedCombination1 = 10;
        affix.mCursed = 11;
        affix.mMinGold = 12;
        affix.mMaxGold = 13;
        affix.mMultiplier = 14;
        fake.affixes = {affix};
        return fake;
    }

    // A raw literal, so its tabs, the trailing space after "celPath: " and the space in labels
    // such as "cl2Path :" and "specialEffect :" are all part of the expected text.
    const char* const goldenDump = R"(Monsters: 1
{
	animSize: 1,
	seedSize: 2,
	cl2Path : monsters/brute/brute%c.cl2,
	secondAttack: 3,
	soundPath: monsters/brute/brute%c%i.wav,
	specialSound: 4,
	usesTrn: 5,
	trnPath: monsters/brute/grey.trn,
	idleFrameSet: 6,
	walkFrameSet: 7,
	attackFrameSet: 8,
	recoveryFrameSet: 9,
	deathFrameSet: 10,
	secondAttackFrameSet: 11,
	idlePlayback: 12,
	walkPlayback: 13,
	attackPlayback: 14,
	recoveryPlayback: 15,
	deathPlayback: 16,
	secondAttackPlayback: 17,
	monsterName : Brute,
	minDunLevel: 1,
	maxDunLevel: 2,
	level: 300,
	minHp: 70000,
	maxHp: 4000000000,
	attackType: 21,
	unknown1: 22,
	unknown2: 23,
	unknown3: 24,
	unknown4: 25,
	intelligence: 26,
	unknown5: 27,
	unknown6: 28,
	subType: 29,
	toHit: 30,
	hitFrame: 31,
	minDamage: 32,
	maxDamage: 33,
	toHitSecond: 34,
	hitFrameSecond: 35,
	minDamageSecond: 36,
	maxDamageSecond: 37,
	armourClass: 255,
	type: 39,
	normalResistanceImmunitiesFlags: 40,
	hellResistanceImmunitiesFlags: 65535,
	drops: 42,
	selectionOutline: 43,
	exp: 44,
}
Npcs: 2
10
{
	name: Tenth
	celPath: 
	x: 1
	y: 0
}
2
{
	name: Second
	celPath: towners/second.cel
	x: 20
	y: 200
}
Character Stats: 3
Warrior
{
	mStrength: 10,
	mMagic: 20,
	mDexterity: 30,
	mVitality: 40,
	mMaxStrength: 110,
	mMaxMagic: 120,
	mMaxDexterity: 130,
	mMaxVitality: 140,
	mBlockingBonus: 50,
	mIdleInDungeonFrameset: 1,
	mAttackFrameset: 2,
	mWalkInDungeonFrameset: 3,
	mBlockingSpeed: 4,
	mDeathFrameset: 5,
	mMagicCastFrameset: 6,
	mHitRecoverySpeed: 7,
	mIdleInTownFrameset: 8,
	mWalkInTownFrameset: 9,
	mSingleHandedAttackSpeed: 10,
	mSpellCastSpeed: 11,
}
Rogue
{
	mStrength: 11,
	mMagic: 21,
	mDexterity: 31,
	mVitality: 41,
	mMaxStrength: 111,
	mMaxMagic: 121,
	mMaxDexterity: 131,
	mMaxVitality: 141,
	mBlockingBonus: 51,
	mIdleInDungeonFrameset: 2,
	mAttackFrameset: 3,
	mWalkInDungeonFrameset: 4,
	mBlockingSpeed: 5,
	mDeathFrameset: 6,
	mMagicCastFrameset: 7,
	mHitRecoverySpeed: 8,
	mIdleInTownFrameset: 9,
	mWalkInTownFrameset: 10,
	mSingleHandedAttackSpeed: 11,
	mSpellCastSpeed: 12,
}
Sorceror
{
	mStrength: 12,
	mMagic: 22,
	mDexterity: 32,
	mVitality: 42,
	mMaxStrength: 112,
	mMaxMagic: 122,
	mMaxDexterity: 132,
	mMaxVitality: 142,
	mBlockingBonus: 52,
	mIdleInDungeonFrameset: 3,
	mAttackFrameset: 4,
	mWalkInDungeonFrameset: 5,
	mBlockingSpeed: 6,
	mDeathFrameset: 7,
	mMagicCastFrameset: 8,
	mHitRecoverySpeed: 9,
	mIdleInTownFrameset: 10,
	mWalkInTownFrameset: 11,
	mSingleHandedAttackSpeed: 12,
	mSpellCastSpeed: 13,
}
Base Items: 1
{
	id: 0,
	dropRate: 2,
	itemClass: 1,
	equipType: 1,
	invGraphicsId: 7,
	type: 1,
	uniqCode: 9,
	unknown0: 513,
	unknown1: 65535,
	name: Long Sword,
	shortName: ,
	qualityLevel: 4,
	durability: 40,
	minAttackDamage: 2,
	maxAttackDamage: 10,
	minArmourClass: 0,
	maxArmourClass: 0,
	reqStr: 30,
	reqMagic: 0,
	reqDex: 25,
	specialEffect : 11,
	magicCode: 12,
	spellCode: 13,
	isUsable: 0,
	price: 350,
	unusedPrice: 351,
}
Unique Items: 1
{
	mName: Edge,
	mItemType: 9,
	mQualityLevel: 5,
	mNumEffects: 2,
	mGoldValue: 1200,
	mEffect0: 100,
	mMinRange0: 200,
	mMaxRange0: 300,
	mEffect1: 101,
	mMinRange1: 201,
	mMaxRange1: 301,
	mEffect2: 102,
	mMinRange2: 202,
	mMaxRange2: 302,
	mEffect3: 103,
	mMinRange3: 203,
	mMaxRange3: 303,
	mEffect4: 104,
	mMinRange4: 204,
	mMaxRange4: 304,
	mEffect5: 105,
	mMinRange5: 205,
	mMaxRange5: 305,
}
Affixes: 1
{
	mName: Keen,
	mEffect: 1,
	mMinEffect: 2,
	mMaxEffect: 3,
	mQualEffect: 4,
	mBowjewelProb: 5,
	mWSProb: 6,
	mASProb: 7,
	mUnknown: 8,
	mExcludedCombination0: 9,
	mExcludedCombination1: 10,
	mCursed: 11,
	mMinGold: 12,
	mMaxGold: 13,
	mMultiplier: 14,
}
)";

    TEST(DiabloExeDump, writesEveryTableWithItsLabelsInOrder)
    {
        // The dump is compared only after the object reports that its tables are loaded.
        auto exe = load(smallExe());
        EXPECT_TRUE(exe->isLoaded());
        EXPECT_EQ(exe->dump(), goldenDump);
    }

    TEST(DiabloExeDump, ofATableSetWithoutClassesRaisesTheLookupError)
    {
        // Only an object that never read its tables lacks the classes.
        DiabloExe::DiabloExe exe("");
        // dump reaches the character stats lookup, which throws out_of_range when the classes are
        // absent.
        EXPECT_THROW(exe.dump(), std::out_of_range);
    }

    TEST(MonsterAttackSpeed, isOneOverTheKindsDurationFactor)
    {
        // Each case lists the attack kinds that share one expected raw speed value.
        struct Case
        {
            std::vector<int> types;
            int64_t raw;
        };
        // The kinds across all rows are 0 through 27. The last row holds the 17 kinds that share
        // 2500000000, and the other rows hold 11 more, for 28 in all.
        const Case cases[] = {
            {{0}, 833333333},      {{1, 9}, 2000000000},
            {{8, 24}, 1818181818}, {{11}, 1538461538},
            {{12}, 1428571428},    {{21}, 1250000000},
            {{25}, 20000000000},   {{26}, 2857142857},
            {{27}, 3333333333},    {{2, 3, 4, 5, 6, 7, 10, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23}, 2500000000},
        };
        // Counts every kind checked. The comparison with monsterAttackTypeCount below fails if a
        // kind is added to the enum without a row here.
        int covered = 0;
        for (const Case& c : cases)
        {
            for (int type : c.types)
            {
                EXPECT_EQ(DiabloExe::getSpeedByMonsterAttackType(DiabloExe::MonsterAttackType(type)).rawValue(), c.raw)
                    << "type " << type;
                ++covered;
            }
        }
        EXPECT_EQ(covered, DiabloExe::monsterAttackTypeCount);
    }

    TEST(MonsterAttackSpeedDeathTest, ofAnUnknownKindIsAnInvalidEnumStop)
    {
        // 28 is one past the last listed kind. The message's ".*" matches the source location that
        // the enum check prints.
        EXPECT_DEATH(DiabloExe::getSpeedByMonsterAttackType(DiabloExe::MonsterAttackType(28)),
                     "Invalid MonsterAttackType enum used at .*, value 28");
    }

    TEST(SwapEndian, reversesTheFourBytes)
    {
        // The bytes 1E 00 00 00 reversed are 00 00 00 1E, which is 30.
        EXPECT_EQ(DiabloExe::DiabloExe::swapEndian(0x1E000000u), 30u);
        EXPECT_EQ(DiabloExe::DiabloExe::swapEndian(0x01020304u), 0x04030201u);
    }
}
