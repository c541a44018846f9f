/*
 * Builds tile grids from three sources, a DUN file read through the file layer, DUN bytes in
 * memory and a save stream, and writes the save form back. The file and memory paths share
 * checkHeader, which rejects a size before anything is allocated, and fromTileBytes, which fills a
 * zeroed grid from little-endian 16-bit tiles. The save form is the tile count, the tiles, then
 * width and height, and the loader constructor checks each of these against the others. getTown
 * copies four sectors into one fixed grid through place.
 */
#include <components/level/dun.h>

#include <algorithm>

#include <components/io/kzfileobject.h>
#include <components/serial/loader.h>

namespace Level
{
    namespace
    {
        size_t tileCount(int32_t width, int32_t height)
        {
            // Both sides are widened before multiplying, so sides up to the int32 limit cannot
            // overflow; callers reject negative sides before calling this.
            return size_t(width) * size_t(height);
        }

        // Copies the part of `sector` that falls inside `town` when its tile
        // (0, 0) goes to (offsetX, offsetY).
        void place(Dun& town, const Dun& sector, int32_t offsetX, int32_t offsetY)
        {
            // A sector wider than the room left is clipped, and an offset past the grid's edge
            // gives 0 or fewer columns, so nothing is copied. Example: a 25-wide sector at offsetX
            // 23 in a 48-wide town copies all 25 columns.
            int32_t columns = std::min(sector.width(), town.width() - offsetX);
            int32_t rows = std::min(sector.height(), town.height() - offsetY);
            for (int32_t y = 0; y < rows; y++)
                for (int32_t x = 0; x < columns; x++)
                    town.get(x + offsetX, y + offsetY) = sector.get(x, y);
        }
    }

    Dun::Dun(int32_t width, int32_t height)
    {
        resize(width, height);
    }

    Dun::Dun(const std::string& path)
    {
        KzIO::KzFileObject file(path);
        // Each side is read as a signed 16-bit value, so the bytes 0xFF 0xFF give -1, which
        // checkHeader rejects, rather than 65535.
        int32_t width = int16_t(file.read16());
        int32_t height = int16_t(file.read16());
        checkHeader(width, height, path);
        // Tiles the file does not reach stay 0.
        std::vector<uint8_t> tileBytes(tileCount(width, height) * 2, 0);
        file.Kzfread(tileBytes.data(), 1, tileBytes.size());
        *this = fromTileBytes(width, height, tileBytes);
    }

    Dun::Dun(Serial::Loader& loader)
    {
        Serial::ScopedCategory category("Dun", loader);

        uint32_t count = loader.load<uint32_t>();
        if (!(count <= maxTiles))
            throw Serial::LoadError("count <= Dun::maxTiles");
        // One by one: a count that the stream cannot back ends in a failed read,
        // not in a large allocation made in advance.
        for (uint32_t i = 0; i < count; i++)
            mTiles.push_back(loader.load<int32_t>());

        mWidth = loader.load<int32_t>();
        mHeight = loader.load<int32_t>();
        if (!(mWidth >= 0 && mHeight >= 0))
            throw Serial::LoadError("width >= 0 && height >= 0");
        // With one side 0 the count says nothing of the other; a level map
        // doubles both, so neither may be huge.
        if (!(size_t(mWidth) <= maxTiles && size_t(mHeight) <= maxTiles))
            throw Serial::LoadError("width <= Dun::maxTiles && height <= Dun::maxTiles");
        // Example: a count of 12 with width 4 and height 3 passes, while width 5 with the same
        // height throws.
        if (!(tileCount(mWidth, mHeight) == count))
            throw Serial::LoadError("count == width * height");
    }

    void Dun::checkHeader(int32_t width, int32_t height, const std::string& source)
    {
        std::string size = std::to_string(width) + " x " + std::to_string(height);
        if (width < 0 || height < 0)
            throw DunError(source + ": DUN size " + size + " is negative");
        if (tileCount(width, height) > maxTiles)
            throw DunError(source + ": DUN size " + size + " exceeds " + std::to_string(maxTiles) + " tiles");
    }

    Dun Dun::fromTileBytes(int32_t width, int32_t height, std::span<const uint8_t> tileBytes)
    {
        Dun dun(width, height);
        // Bytes beyond width x height tiles are ignored, and a short buffer leaves the remaining
        // tiles at 0.
        size_t available = std::min(dun.mTiles.size(), tileBytes.size() / 2);
        for (size_t i = 0; i < available; i++)
        {
            uint16_t raw = uint16_t(tileBytes[2 * i] | (tileBytes[2 * i + 1] << 8));
            // The value is sign-extended: bytes 0x34 0x12 give 4660, and bytes 0xFE 0xFF give -2.
            dun.mTiles[i] = int16_t(raw);
        }
        // A last odd byte is the low half of a tile whose high half is missing.
        if (available < dun.mTiles.size() && tileBytes.size() % 2 == 1)
            dun.mTiles[available] = tileBytes[2 * available];
        return dun;
    }

    Dun Dun::parse(std::span<const uint8_t> file)
    {
        auto read16 = [&](size_t offset) -> int16_t
        {
            // Bytes past the end read as 0, so a buffer shorter than 4 bytes gives zero sides or
            // half-read ones; for example, 3 bytes take the height from a single low byte.
            uint16_t low = offset < file.size() ? file[offset] : 0;
            uint16_t high = offset + 1 < file.size() ? file[offset + 1] : 0;
            return int16_t(uint16_t(low | (high << 8)));
        };
        int32_t width = read16(0);
        int32_t height = read16(2);
        checkHeader(width, height, "DUN data");
        // The check keeps subspan from being called with an offset beyond a buffer shorter than 4
        // bytes.
        return fromTileBytes(width, height, file.size() > 4 ? file.subspan(4) : std::span<const uint8_t>());
    }

    void Dun::save(Serial::Saver& saver) const
    {
        Serial::ScopedCategory category("Dun", saver);
        // This order must match the loader constructor: count, tiles, width, height.
        saver.save(uint32_t(mTiles.size()));
        for (int32_t tile : mTiles)
            saver.save(tile);
        saver.save(mWidth);
        saver.save(mHeight);
    }

    void Dun::resize(int32_t width, int32_t height)
    {
        release_assert(width >= 0 && height >= 0);
        // assign replaces every element, so the old tiles are not kept even where the old and new
        // grids overlap.
        mTiles.assign(tileCount(width, height), 0);
        mWidth = width;
        mHeight = height;
    }

    Dun Dun::getTown(const Dun& sector1, const Dun& sector2, const Dun& sector3, const Dun& sector4)
    {
        Dun town(48, 48);
        // Where sectors overlap, later placements overwrite earlier ones, so sector2, placed last
        // at (23, 0), wins in any shared area.
        place(town, sector3, 0, 23);
        place(town, sector4, 0, 0);
        place(town, sector1, 23, 23);
        place(town, sector2, 23, 0);
        return town;
    }
}
