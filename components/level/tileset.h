#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <components/misc/assert.h>

namespace Level
{
    /// The TIL table: every DUN tile as the MIN indices of its 2 x 2 pillars
    /// (entry 0 even x even y, 1 odd x even y, 2 even x odd y, 3 odd x odd y).
    /// Read-only once built; any thread may read it.
    class TileSet
    {
    public:
        using Tile = std::array<int16_t, 4>;

        TileSet() = default;
        /// The TIL file of that name, read through the file layer (a disk file of the
        /// name comes before the archive entry); a file that cannot be opened,
        /// or one larger than KzIO::KzFileObject::maxWholeFileSize, gives an
        /// empty table.
        explicit TileSet(const std::string& path);
        /// One tile per whole 8 bytes; a trailing part tile is ignored.
        static TileSet parse(std::span<const uint8_t> file);

        /// `index` must be below size().
        const Tile& operator[](size_t index) const
        {
            release_assert(index < mTiles.size());
            return mTiles[index];
        }
        size_t size() const { return mTiles.size(); }

    private:
        std::vector<Tile> mTiles;
    };
}
