/*
 * Maps pillar positions to pillar data. A position is halved into a DUN tile and a quarter, the
 * tile number picks a TIL entry, that entry's quarter gives a MIN index, and the index picks MIN
 * entries and SOL passability. Any step that falls outside its table yields the shared empty
 * pillar. Saves hold the file names, grid, maps, stairs and level numbers; loading checks the
 * names. Both constructors read the tables last through readTables. Doors change the grid by
 * swapping a tile number for its mapped partner.
 */
#include <components/level/level.h>

#include <string_view>

#include <components/serial/loader.h>

namespace Level
{
    namespace
    {
        // Only names that the archive could hold: nothing absolute and nothing
        // that climbs out of the working directory, where disk files of the
        // same name would be found first.
        bool isArchiveStyleName(std::string_view name)
        {
            if (name.empty() || name.front() == '/' || name.front() == '\\')
                return false;
            if (name.find('\0') != std::string_view::npos)
                return false;
            size_t start = 0;
            // The <= lets a name ending in a separator still check its last, empty part. For
            // example, "a/.." splits into "a" and ".." and is refused, while "a/" splits into "a"
            // and "" and passes.
            while (start <= name.size())
            {
                size_t end = name.find_first_of("/\\", start);
                if (end == std::string_view::npos)
                    end = name.size();
                if (name.substr(start, end - start) == "..")
                    return false;
                start = end + 1;
            }
            return true;
        }

        std::string loadFileName(Serial::Loader& loader, const char* what, bool mayBeEmpty)
        {
            std::string name = loader.load<std::string>();
            // Only the special CEL is loaded with mayBeEmpty, so an empty name is refused for
            // every other path.
            if (!(isArchiveStyleName(name) || (mayBeEmpty && name.empty())))
                throw Serial::LoadError(std::string(what) + " is a relative archive-style name");
            return name;
        }

        std::map<int32_t, int32_t> loadMap(Serial::Loader& loader)
        {
            std::map<int32_t, int32_t> map;
            uint32_t count = loader.load<uint32_t>();
            // A repeated key keeps the last value read, so the loaded map can hold fewer entries
            // than count.
            for (uint32_t i = 0; i < count; i++)
            {
                int32_t key = loader.load<int32_t>();
                map[key] = loader.load<int32_t>();
            }
            return map;
        }

        void saveMap(Serial::Saver& saver, const std::map<int32_t, int32_t>& map)
        {
            saver.save(uint32_t(map.size()));
            for (const auto& [key, value] : map)
            {
                saver.save(key);
                saver.save(value);
            }
        }

        // Pillar to tile: division toward minus infinity, quarter from the
        // lowest bits, so that (-1, 0) lies in tile (-1, 0).
        int32_t tileOf(int32_t pillar)
        {
            // The arithmetic shift rounds down: 5 gives 2, -1 gives -1 and -3 gives -2, whereas
            // plain division would put -1 in tile 0.
            return pillar >> 1;
        }
        int32_t quarterOf(const Vec2<int>& position)
        {
            // Uses bit 0 of each coordinate, negatives included: (3, 2) is quarter 1 and (-1, -1)
            // is quarter 3, matching the TIL entry order.
            return (position.y & 1) * 2 + (position.x & 1);
        }
    }

    // Every empty pillar's span points here; being static, it outlives any level that hands out
    // such a pillar.
    const std::array<int16_t, 16> Level::mEmpty = {};

    Level::Level(Dun&& dun, std::string tilPath, std::string minPath, std::string solPath, std::string tileSetPath,
                 std::string specialCelPath, std::map<int32_t, int32_t> specialCelMap, Vec2<int> downStairs,
                 Vec2<int> upStairs, std::map<int32_t, int32_t> doorMap, int32_t previous, int32_t next)
        : mPrevious(previous), mNext(next), mTileSetPath(std::move(tileSetPath)),
          mSpecialCelPath(std::move(specialCelPath)), mSpecialCelMap(std::move(specialCelMap)),
          mTilPath(std::move(tilPath)), mMinPath(std::move(minPath)), mSolPath(std::move(solPath)),
          mDun(std::move(dun)), mDoorMap(std::move(doorMap)), mUpStairs(upStairs), mDownStairs(downStairs)
    {
        // Runs last, after every path is set, because the tables are read from those paths.
        readTables();
    }

    Level::Level(Serial::Loader& loader)
    {
        {
            // The inner braces end this category before readTables runs.
            Serial::ScopedCategory category("Level", loader);
            mTileSetPath = loadFileName(loader, "tile CEL path", false);
            mSpecialCelPath = loadFileName(loader, "special CEL path", true);
            mTilPath = loadFileName(loader, "TIL path", false);
            mMinPath = loadFileName(loader, "MIN path", false);
            mSolPath = loadFileName(loader, "SOL path", false);
            // A damaged grid throws here, before the maps and stairs are read.
            mDun = Dun(loader);
            mSpecialCelMap = loadMap(loader);
            mDoorMap = loadMap(loader);
            mUpStairs = Vec2<int>(loader);
            mDownStairs = Vec2<int>(loader);
            mPrevious = loader.load<int32_t>();
            mNext = loader.load<int32_t>();
        }
        // The tables are not in the save; read them only once the whole record
        // has proved sound.
        readTables();
    }

    void Level::readTables()
    {
        mTileSet = TileSet(mTilPath);
        mMin = Min(mMinPath);
        mSol = Sol(mSolPath);
    }

    void Level::save(Serial::Saver& saver) const
    {
        Serial::ScopedCategory category("Level", saver);
        // The order must stay in step, field by field, with the loader constructor.
        saver.save(mTileSetPath);
        saver.save(mSpecialCelPath);
        saver.save(mTilPath);
        saver.save(mMinPath);
        saver.save(mSolPath);
        mDun.save(saver);
        saveMap(saver, mSpecialCelMap);
        saveMap(saver, mDoorMap);
        mUpStairs.save(saver);
        mDownStairs.save(saver);
        saver.save(mPrevious);
        saver.save(mNext);
    }

    bool Level::contains(const Vec2<int>& position) const
    {
        return mDun.contains(tileOf(position.x), tileOf(position.y));
    }

    MinPillar Level::pillarOfTile(int32_t tile, int32_t quarter) const
    {
        // Damaged files and saves can name tiles and pillars that the tables
        // do not hold; those read as empty, never from outside the tables.
        if (tile <= 0 || size_t(tile - 1) >= mTileSet.size())
            return MinPillar(mEmpty, false, -1);
        return minPillar(mTileSet[size_t(tile - 1)][size_t(quarter)]);
    }

    MinPillar Level::get(const Vec2<int>& position) const
    {
        if (!contains(position))
            return MinPillar(mEmpty, false, -1);
        // Example: position (5, 2) reads DUN tile (2, 1), quarter 1.
        return pillarOfTile(mDun.get(tileOf(position.x), tileOf(position.y)), quarterOf(position));
    }

    MinPillar Level::minPillar(int32_t index) const
    {
        if (index < 0 || size_t(index) >= mMin.size())
            return MinPillar(mEmpty, false, -1);
        // Sol answers false past its own table, so a MIN longer than the SOL gives pillars that
        // cannot be passed.
        return MinPillar(mMin[size_t(index)], mSol.passable(size_t(index)), index);
    }

    bool Level::isStairs(int32_t x, int32_t y) const
    {
        Vec2<int> position(x, y);
        // Checking contains first keeps stairs positions outside the map from counting.
        return contains(position) && (position == mDownStairs || position == mUpStairs);
    }

    bool Level::isDoor(const Vec2<int>& position) const
    {
        if (!contains(position) || mDoorMap.empty())
            return false;
        // The door map is keyed by the tile's current number, so a tile is a door only while its
        // current number is listed as a key.
        auto door = mDoorMap.find(mDun.get(tileOf(position.x), tileOf(position.y)));
        if (door == mDoorMap.end())
            return false;
        int32_t quarter = quarterOf(position);
        // Example: a quarter that is passable in one state and blocked in the other is a door,
        // while a wall quarter that is blocked in both states is not.
        return pillarOfTile(door->first, quarter).passable() != pillarOfTile(door->second, quarter).passable();
    }

    bool Level::activateDoor(const Vec2<int>& position)
    {
        if (!contains(position) || mDoorMap.empty())
            return false;
        int32_t& tile = mDun.get(tileOf(position.x), tileOf(position.y));
        auto door = mDoorMap.find(tile);
        if (door == mDoorMap.end())
            return false;
        // Switching back needs the new number to be a key as well; otherwise later calls on this
        // tile return false.
        tile = door->second;
        return true;
    }

    std::pair<Vec2<int>, int32_t> Level::getInternalLocationData(const Vec2<int>& position)
    {
        // There is no map bounds check: (-1, 3) gives tile (-1, 1), quarter 3.
        return {Vec2<int>(tileOf(position.x), tileOf(position.y)), quarterOf(position)};
    }
}
