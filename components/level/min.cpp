/*
 * Loads the MIN pillar table from a file or from bytes, with the number of entries per pillar
 * chosen from the path. The entries are little-endian 16-bit values stored back to back.
 */
#include <components/level/min.h>

#include <components/io/kzfileobject.h>
#include <components/level/filebytes.h>

namespace Level
{
    Min::Min(const std::string& path)
    {
        size_t entries = entriesPerPillar(path);
        KzIO::KzFileObject file(path);
        // Only whole pillars are read: a 100-byte file with 16 entries per pillar gives 3 pillars,
        // and 96 bytes are read.
        size_t count = file.wholeFileSize() / (2 * entries);
        file.Kzfseek(0, 0);
        mEntriesPerPillar = entries;
        if (count > 0)
            *this = parse(readFileBytes(file, count * 2 * entries), entries);
    }

    Min Min::parse(std::span<const uint8_t> file, size_t entriesPerPillar)
    {
        release_assert(entriesPerPillar > 0);
        Min min;
        min.mEntriesPerPillar = entriesPerPillar;
        // The count is rounded down to whole pillars: 45 bytes at 10 entries per pillar give 2
        // pillars, which is 20 entries.
        size_t count = file.size() / (2 * entriesPerPillar) * entriesPerPillar;
        min.mEntries.resize(count);
        for (size_t i = 0; i < count; i++)
            min.mEntries[i] = int16_t(uint16_t(file[2 * i] | (file[2 * i + 1] << 8)));
        return min;
    }

    size_t Min::entriesPerPillar(std::string_view path)
    {
        return path.ends_with("l4.min") || path.ends_with("town.min") ? 16 : 10;
    }
}
