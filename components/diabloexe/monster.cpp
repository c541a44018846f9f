/*
 * Turns one monster record of the executable into a Monster and prints it back as text. The
 * constructor consumes the record strictly in stored order with the reader's sequential reads,
 * keeping the four text pointers in locals. Only after the whole record is read does it follow
 * them, since each text read moves the cursor elsewhere. dump emits every field in the same order
 * through DumpText.
 */
#include <components/diabloexe/monster.h>

#include <components/diabloexe/dumptext.h>
#include <components/diabloexe/exereader.h>

namespace DiabloExe
{
    Monster::Monster(ExeReader& file, uint64_t codeOffset)
    {
        // Byte offsets within the record: 21 four-byte words fill 0 to 83, the two level bytes and
        // level 84 to 87, the hit points 88 to 95, eighteen single bytes 96 to 113, five 16-bit
        // fields 114 to 123 and exp 124 to 127. That is 128 bytes in all, matching recordSize.
        animSize = file.read32();
        seedSize = file.read32();
        // The stored pointers are addresses in the running program, not file offsets; they wait
        // here until the numeric fields are read.
        uint32_t cl2Pointer = file.read32();
        secondAttack = file.read32();
        uint32_t soundPointer = file.read32();
        specialSound = file.read32();
        usesTrn = file.read32();
        uint32_t trnPointer = file.read32();
        idleFrameSet = file.read32();
        walkFrameSet = file.read32();
        attackFrameSet = file.read32();
        recoveryFrameSet = file.read32();
        deathFrameSet = file.read32();
        secondAttackFrameSet = file.read32();
        idlePlayback = file.read32();
        walkPlayback = file.read32();
        attackPlayback = file.read32();
        recoveryPlayback = file.read32();
        deathPlayback = file.read32();
        secondAttackPlayback = file.read32();
        uint32_t namePointer = file.read32();
        minDunLevel = file.read8();
        maxDunLevel = file.read8();
        level = file.read16();
        minHp = file.read32();
        maxHp = file.read32();
        // The byte is cast without a range check, so any value from 0 to 255 can land in
        // attackType; filtering unknown kinds is left to the caller.
        attackType = MonsterAttackType(file.read8());
        unknown1 = file.read8();
        unknown2 = file.read8();
        unknown3 = file.read8();
        unknown4 = file.read8();
        intelligence = file.read8();
        unknown5 = file.read8();
        unknown6 = file.read8();
        subType = file.read8();
        toHit = file.read8();
        hitFrame = file.read8();
        minDamage = file.read8();
        maxDamage = file.read8();
        toHitSecond = file.read8();
        hitFrameSecond = file.read8();
        minDamageSecond = file.read8();
        maxDamageSecond = file.read8();
        armourClass = file.read8();
        type = file.read16();
        normalResistanceImmunitiesFlags = file.read16();
        hellResistanceImmunitiesFlags = file.read16();
        drops = file.read16();
        selectionOutline = file.read16();
        exp = file.read32();

        // Each text read seeks to its pointer, so afterwards the cursor rests after the last text
        // read, not at the end of the record; reading the next record needs a seek to its start. A
        // zero pointer gives an empty text.
        cl2Path = file.readCStringFromWin32Binary(cl2Pointer, codeOffset);
        soundPath = file.readCStringFromWin32Binary(soundPointer, codeOffset);
        trnPath = file.readCStringFromWin32Binary(trnPointer, codeOffset);
        monsterName = file.readCStringFromWin32Binary(namePointer, codeOffset);
    }

    std::string Monster::dump() const
    {
        // Default trailing commas, so every field line ends in a comma.
        DumpText text;
        text.field("animSize: ", animSize);
        text.field("seedSize: ", seedSize);
        text.field("cl2Path : ", cl2Path);
        text.field("secondAttack: ", secondAttack);
        text.field("soundPath: ", soundPath);
        text.field("specialSound: ", specialSound);
        text.field("usesTrn: ", usesTrn);
        text.field("trnPath: ", trnPath);
        text.field("idleFrameSet: ", idleFrameSet);
        text.field("walkFrameSet: ", walkFrameSet);
        text.field("attackFrameSet: ", attackFrameSet);
        text.field("recoveryFrameSet: ", recoveryFrameSet);
        text.field("deathFrameSet: ", deathFrameSet);
        text.field("secondAttackFrameSet: ", secondAttackFrameSet);
        text.field("idlePlayback: ", idlePlayback);
        text.field("walkPlayback: ", walkPlayback);
        text.field("attackPlayback: ", attackPlayback);
        text.field("recoveryPlayback: ", recoveryPlayback);
        text.field("deathPlayback: ", deathPlayback);
        text.field("secondAttackPlayback: ", secondAttackPlayback);
        text.field("monsterName : ", monsterName);
        text.field("minDunLevel: ", minDunLevel);
        text.field("maxDunLevel: ", maxDunLevel);
        text.field("level: ", level);
        text.field("minHp: ", minHp);
        text.field("maxHp: ", maxHp);
        // An enum is not an integral type, so it is cast to reach DumpText's numeric overload and
        // print as a decimal number.
        text.field("attackType: ", static_cast<uint8_t>(attackType));
        text.field("unknown1: ", unknown1);
        text.field("unknown2: ", unknown2);
        text.field("unknown3: ", unknown3);
        text.field("unknown4: ", unknown4);
        text.field("intelligence: ", intelligence);
        text.field("unknown5: ", unknown5);
        text.field("unknown6: ", unknown6);
        text.field("subType: ", subType);
        text.field("toHit: ", toHit);
        text.field("hitFrame: ", hitFrame);
        text.field("minDamage: ", minDamage);
        text.field("maxDamage: ", maxDamage);
        text.field("toHitSecond: ", toHitSecond);
        text.field("hitFrameSecond: ", hitFrameSecond);
        text.field("minDamageSecond: ", minDamageSecond);
        text.field("maxDamageSecond: ", maxDamageSecond);
        text.field("armourClass: ", armourClass);
        text.field("type: ", type);
        text.field("normalResistanceImmunitiesFlags: ", normalResistanceImmunitiesFlags);
        text.field("hellResistanceImmunitiesFlags: ", hellResistanceImmunitiesFlags);
        text.field("drops: ", drops);
        text.field("selectionOutline: ", selectionOutline);
        text.field("exp: ", exp);
        // finish appends the closing brace and a newline, giving one block per monster.
        return text.finish();
    }
}
