#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <components/misc/assert.h>

namespace Serial
{
    class Loader;
    class Saver;
}

namespace Level
{
    /// A DUN file that cannot be a grid (a negative or oversized header). The
    /// archive's files never raise it; a damaged or foreign file does.
    class DunError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    /// A grid of tile numbers: the first layer of a DUN file, the level
    /// generator's working grid and the assembled town. A plain value, copied
    /// and moved freely; one thread at a time. Tile (x, y) is at x + y * width;
    /// 0 is no tile, t >= 1 names TIL entry t - 1.
    class Dun
    {
    public:
        /// The largest grid a file or a save may announce (2^20 tiles, far
        /// above any real level), so a forged size cannot make us allocate
        /// without bound.
        static constexpr size_t maxTiles = size_t(1) << 20;

        /// The empty 0 x 0 grid.
        Dun() = default;
        /// The first layer of the DUN file of that name, read through the file
        /// layer (a disk file of the name comes before the archive entry). A
        /// file that cannot be opened gives the empty grid; a negative side or
        /// a size over maxTiles throws DunError before anything is allocated.
        explicit Dun(const std::string& path);
        /// An all-zero grid; width and height must not be negative.
        Dun(int32_t width, int32_t height);
        /// What save wrote. A size or a side over maxTiles, a negative side or a
        /// tile count that is not width x height throws Serial::LoadError.
        explicit Dun(Serial::Loader& loader);

        /// The first layer of a DUN file held in memory (anything after it is
        /// ignored; tiles the bytes do not reach stay 0). A negative side or a
        /// size over maxTiles throws DunError before anything is allocated.
        static Dun parse(std::span<const uint8_t> file);
        void save(Serial::Saver& saver) const;

        /// Replaces the grid by an all-zero grid of the new size; the old tiles
        /// are dropped, not kept.
        void resize(int32_t width, int32_t height);

        int32_t width() const { return mWidth; }
        int32_t height() const { return mHeight; }

        int32_t& get(int32_t x, int32_t y)
        {
            release_assert(contains(x, y));
            return mTiles[size_t(x) + size_t(y) * size_t(mWidth)];
        }
        int32_t get(int32_t x, int32_t y) const
        {
            release_assert(contains(x, y));
            return mTiles[size_t(x) + size_t(y) * size_t(mWidth)];
        }
        bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }

        /// The 48 x 48 town grid assembled from its four sectors, each copied
        /// whole to its place; a sector too large for its place is clipped at
        /// the grid's edge.
        static Dun getTown(const Dun& sector1, const Dun& sector2, const Dun& sector3, const Dun& sector4);

        bool operator==(const Dun&) const = default;

    private:
        /// Throws DunError (naming `source`) unless a header of this size may be read.
        static void checkHeader(int32_t width, int32_t height, const std::string& source);
        /// The grid from the tile bytes that follow an already checked header.
        static Dun fromTileBytes(int32_t width, int32_t height, std::span<const uint8_t> tileBytes);

        std::vector<int32_t> mTiles;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
    };
}
