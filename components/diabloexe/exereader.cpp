/*
 * Reads little-endian numbers and zero-ended texts from an in-memory image through one moving
 * cursor. A position outside the span yields zero bytes or an empty text instead of touching
 * memory beyond it, and holds lets callers check a table's extent before reading it.
 */
#include <components/diabloexe/exereader.h>

namespace DiabloExe
{
    uint8_t ExeReader::read8()
    {
        uint8_t value = mPosition < mImage.size() ? mImage[mPosition] : 0;
        // Saturates, so that a read at the very last offset cannot wrap around
        // to the start of the image.
        if (mPosition != UINT64_MAX)
            ++mPosition;
        return value;
    }

    uint16_t ExeReader::read16()
    {
        // Low byte first: bytes 0x34 then 0x12 give 0x1234, and read32 joins two such halves the
        // same way.
        uint16_t low = read8();
        uint16_t high = read8();
        return uint16_t(low | (high << 8));
    }

    uint32_t ExeReader::read32()
    {
        uint32_t low = read16();
        uint32_t high = read16();
        return low | (high << 16);
    }

    std::string ExeReader::readCString(uint64_t offset)
    {
        if (offset == 0)
            return {};
        mPosition = offset;
        std::string text;
        // An offset at or past the end skips the loop and gives the empty text, with the cursor
        // left at that offset.
        while (mPosition < mImage.size())
        {
            char c = char(mImage[mPosition++]);
            if (c == '\0')
                break;
            text.push_back(c);
        }
        return text;
    }

    std::string ExeReader::readCStringFromWin32Binary(uint64_t pointer, uint64_t codeOffset)
    {
        if (pointer == 0)
            return {};
        // Unsigned subtraction: a pointer below codeOffset wraps to an offset far past the end,
        // which readCString turns into the empty text.
        return readCString(pointer - codeOffset);
    }

    bool ExeReader::holds(uint64_t offset, uint64_t count, uint64_t recordSize) const
    {
        if (offset > mImage.size())
            return false;
        if (count == 0 || recordSize == 0)
            return true;
        // Dividing the remaining bytes instead of multiplying count by recordSize avoids overflow:
        // 100 bytes with offset 90 and record size 4 leave 10 / 4 = 2 records, so a count of 3
        // fails.
        return count <= (mImage.size() - offset) / recordSize;
    }
}
