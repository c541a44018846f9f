// Arbitrary bytes as an archive entry (or a disk file) read through the file
// layer's readers. The C-string readers are checked against the bytes
// themselves: a text starts at its offset and ends at a zero byte or at the
// end of the file, and an offset of 0, at or past the end gives no text.
//
// With bit 2 set the archive's structure is damaged after it is written:
// bytes of its header (signature, sizes, format, sector size, and where its
// hash and block tables lie and how long they are) take the input's values,
// and with bit 3 words of its hash and block table entries too (decrypted,
// replaced and encrypted again, so that the damage reaches the fields rather
// than scrambling whole entries). Opening it must then fail with one line or
// give an archive whose entries read without harm; the contents are not
// checked.
//
// Input: byte 0 holds flags (bit 0: store the entry compressed, bit 1: read
// it as a disk file instead, bit 2: damage the archive, bit 3: damage its
// tables as well), byte 1 the number of operations (modulo 16), then 9 bytes
// per operation (a code and a 64-bit little-endian argument); with bit 2, a
// byte with the number of damaged bytes (modulo 16) and 2 bytes for each (an
// offset into the 32-byte header, modulo 32, and the byte's new value); with
// bit 3 as well, a byte with the number of damaged table words (modulo 16) and
// 6 bytes for each (the table in bit 0 and the entry in the rest of a byte,
// the word, modulo 4, in a byte, the new value in 4 little-endian bytes); then
// the file's contents.

#include <components/io/kzfileobject.h>
#include <components/io/kzio.h>
#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/tempdir.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    const Fixtures::TempDir& scratch()
    {
        static const Fixtures::TempDir dir;
        return dir;
    }

    std::string expectedText(const std::string& contents, uint64_t offset)
    {
        if (offset == 0 || offset >= contents.size())
            return std::string();
        size_t end = contents.find('\0', size_t(offset));
        return contents.substr(size_t(offset), end == std::string::npos ? std::string::npos : end - size_t(offset));
    }

    void check(bool condition)
    {
        if (!condition)
            __builtin_trap();
    }

    void damageTables(const std::string& archive, const uint8_t* damage, size_t damages)
    {
        using Fixtures::MpqTable;
        std::vector<Fixtures::MpqTableEntry> tables[2] = {Fixtures::readMpqTable(archive, MpqTable::hash),
                                                          Fixtures::readMpqTable(archive, MpqTable::block)};
        for (size_t i = 0; i < damages; i++)
        {
            const uint8_t* record = damage + 6 * i;
            std::vector<Fixtures::MpqTableEntry>& table = tables[record[0] & 1];
            if (table.empty())
                continue;
            uint32_t value = 0;
            for (int b = 0; b < 4; b++)
                value |= uint32_t(record[2 + b]) << (8 * b);
            table[(record[0] >> 1) % table.size()][record[1] % 4] = value;
        }
        Fixtures::writeMpqTable(archive, MpqTable::hash, tables[0]);
        Fixtures::writeMpqTable(archive, MpqTable::block, tables[1]);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const bool damaged = (flags & 6) == 4;
    const size_t operations = std::min<size_t>(data[1] % 16, (size - 2) / 9);
    const uint8_t* program = data + 2;
    size_t contentsStart = 2 + operations * 9;
    const uint8_t* damage = data + contentsStart;
    size_t damages = 0;
    if (damaged && contentsStart < size)
    {
        damages = std::min<size_t>(data[contentsStart] % 16, (size - contentsStart - 1) / 2);
        damage = data + contentsStart + 1;
        contentsStart += 1 + damages * 2;
    }
    const uint8_t* tableDamage = data + contentsStart;
    size_t tableDamages = 0;
    if (damaged && (flags & 8) && contentsStart < size)
    {
        tableDamages = std::min<size_t>(data[contentsStart] % 16, (size - contentsStart - 1) / 6);
        tableDamage = data + contentsStart + 1;
        contentsStart += 1 + tableDamages * 6;
    }
    std::string contents(reinterpret_cast<const char*>(data + contentsStart), size - contentsStart);

    const Fixtures::TempDir& dir = scratch();
    std::string name;
    if (flags & 2)
    {
        name = dir.write("disk.bin", contents);
        KzIO::quit();
    }
    else
    {
        const std::string archive = dir.file("fuzz.mpq");
        Fixtures::MpqBuilder().add("data\\entry.bin", contents, flags & 1).write(archive);
        if (damaged)
        {
            damageTables(archive, tableDamage, tableDamages);
            std::string bytes = Fixtures::readFile(archive);
            for (size_t i = 0; i < damages && bytes.size() >= 32; i++)
                bytes[damage[2 * i] % 32] = char(damage[2 * i + 1]);
            Fixtures::writeFile(archive, bytes);
            if (!KzIO::init(archive, ""))
                return 0;
            KzIO::listMpqFiles("*");
        }
        else
        {
            check(KzIO::init(archive, ""));
        }
        name = "data/entry.bin";
    }

    {
        KzIO::KzFileObject file(name);
        if (damaged && !file.isValid())
        {
            KzIO::quit();
            return 0;
        }
        check(file.isValid());
        check(damaged || file.Kzsize() == contents.size());
        std::vector<uint8_t> buffer;
        for (size_t i = 0; i < operations; i++)
        {
            const uint8_t* op = program + 9 * i;
            uint64_t argument = 0;
            for (int b = 0; b < 8; b++)
                argument |= uint64_t(op[1 + b]) << (8 * b);
            switch (op[0] % 9)
            {
                case 0: check(damaged || file.readCString(argument) == expectedText(contents, argument)); break;
                case 1:
                {
                    uint64_t pointer = argument & 0xFFFFFFFF;
                    uint64_t base = argument >> 32;
                    std::string text = file.readCStringFromWin32Binary(pointer, base);
                    check(damaged || text == (pointer < base ? std::string() : expectedText(contents, pointer - base)));
                    break;
                }
                case 2: file.read32(); break;
                case 3: file.read16(); break;
                case 4: file.read8(); break;
                case 5: file.Kzfseek(argument & 0xFFFFFFFF, int(argument >> 62)); break;
                case 6:
                    buffer.resize(1 + argument % 8192);
                    check(file.Kzfread(buffer.data(), 1, buffer.size()) <= buffer.size());
                    break;
                case 7: file.Kzftell(); break;
                default: check(damaged || file.Kzsize() == contents.size()); break;
            }
        }
    }
    KzIO::quit();
    return 0;
}
