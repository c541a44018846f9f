/*
 * Loads the TIL table from a file or from bytes; each 8-byte record holds four little-endian
 * 16-bit MIN indices, one per quarter.
 */
#include <components/level/tileset.h>

#include <components/io/kzfileobject.h>
#include <components/level/filebytes.h>

namespace Level
{
    TileSet::TileSet(const std::string& path)
    {
        KzIO::KzFileObject file(path);
        // A 20-byte file gives 2 tiles and only 16 bytes are read; a file under 8 bytes leaves the
        // table empty.
        size_t count = file.wholeFileSize() / 8;
        file.Kzfseek(0, 0);
        if (count > 0)
            *this = parse(readFileBytes(file, count * 8));
    }

    TileSet TileSet::parse(std::span<const uint8_t> file)
    {
        TileSet tileSet;
        size_t count = file.size() / 8;
        tileSet.mTiles.resize(count);
        for (size_t i = 0; i < count; i++)
            for (size_t quarter = 0; quarter < 4; quarter++)
            {
                size_t offset = i * 8 + quarter * 2;
                tileSet.mTiles[i][quarter] = int16_t(uint16_t(file[offset] | (file[offset + 1] << 8)));
            }
        return tileSet;
    }
}
