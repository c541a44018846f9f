/*
 * Reads a declared number of bytes from a file in 64 KiB pieces, growing the buffer only as bytes
 * actually arrive.
 */
#include <components/level/filebytes.h>

#include <algorithm>

#include <components/io/kzfileobject.h>

namespace Level
{
    std::vector<uint8_t> readFileBytes(KzIO::KzFileObject& file, size_t size)
    {
        constexpr size_t piece = 64 * 1024;
        std::vector<uint8_t> bytes;
        do
        {
            size_t wanted = std::min(piece, size - bytes.size());
            size_t start = bytes.size();
            bytes.resize(start + wanted);
            // The min keeps a read that reports more than was asked from growing the buffer past
            // the piece. A short read shrinks the buffer back and ends the loop.
            size_t got = std::min(wanted, file.Kzfread(bytes.data() + start, 1, wanted));
            bytes.resize(start + got);
            if (got < wanted)
                break;
        } while (bytes.size() < size);
        return bytes;
    }
}
