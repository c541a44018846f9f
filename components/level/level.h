#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <components/fixedpoint/vec2.h>
#include <components/level/dun.h>
#include <components/level/min.h>
#include <components/level/sol.h>
#include <components/level/tileset.h>

namespace Serial
{
    class Loader;
    class Saver;
}

namespace Level
{
    /// One level's map in pillar units (each DUN tile is 2 x 2 pillars): the
    /// pillars with their images, passability and indices, the stairs, the
    /// doors, the files that draw it and the numbers of the levels above and
    /// below. Owns all of it; the MinPillar values it hands out point into it
    /// and live as long as it does. Moved, never copied. The game thread reads
    /// and changes it (doors); the main thread reads it to draw.
    class Level
    {
    public:
        /// Reads the TIL, MIN and SOL files at once. Note the order of the
        /// stairs: down, then up.
        Level(Dun&& dun, std::string tilPath, std::string minPath, std::string solPath, std::string tileSetPath,
              std::string specialCelPath, std::map<int32_t, int32_t> specialCelMap, Vec2<int> downStairs,
              Vec2<int> upStairs, std::map<int32_t, int32_t> doorMap, int32_t previous, int32_t next);
        /// What save wrote, with TIL, MIN and SOL read again from their saved
        /// names. Saves and peers name the files, so every name must be a
        /// relative archive-style one (no leading "/", no ".." part; only the
        /// special CEL may be empty); anything else, or a damaged grid, throws
        /// Serial::LoadError.
        explicit Level(Serial::Loader& loader);

        Level(Level&&) = default;
        Level& operator=(Level&&) = default;
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

        void save(Serial::Saver& saver) const;

        /// The pillar at a pillar position. Outside the map, on a tile of value
        /// 0, or where the tile or pillar number is not in its table: the empty
        /// pillar (16 zero entries, not passable, index -1).
        MinPillar get(const Vec2<int>& position) const;
        /// MIN pillar `index`; the empty pillar for an index outside the table.
        MinPillar minPillar(int32_t index) const;
        size_t minSize() const { return mMin.size(); }

        /// Pillar units: twice the grid's.
        int32_t width() const { return 2 * mDun.width(); }
        int32_t height() const { return 2 * mDun.height(); }

        /// (x, y) is one of the stairs positions and lies inside the map.
        bool isStairs(int32_t x, int32_t y) const;
        /// A pillar whose passability changes when its door tile switches state;
        /// the door's other quarters (frame, wall) are not doors.
        bool isDoor(const Vec2<int>& position) const;
        /// Switches the tile under the position to its other door state; false
        /// (and nothing changes) when it is no door tile or lies outside the map.
        bool activateDoor(const Vec2<int>& position);

        const Vec2<int>& upStairsPos() const { return mUpStairs; }
        const Vec2<int>& downStairsPos() const { return mDownStairs; }

        const std::string& getTileSetPath() const { return mTileSetPath; }
        const std::string& getSpecialCelPath() const { return mSpecialCelPath; }
        const std::map<int32_t, int32_t>& getSpecialCelMap() const { return mSpecialCelMap; }
        const std::string& getMinPath() const { return mMinPath; }

        /// The DUN tile that holds a pillar position (division toward minus
        /// infinity) and the pillar's quarter of it (0 to 3).
        static std::pair<Vec2<int>, int32_t> getInternalLocationData(const Vec2<int>& position);

        /// The numbers of the levels above (-1 for the town) and below.
        int32_t mPrevious = 0;
        int32_t mNext = 0;

    private:
        /// Quarter `quarter` of DUN tile number `tile`, or the empty pillar.
        MinPillar pillarOfTile(int32_t tile, int32_t quarter) const;
        bool contains(const Vec2<int>& position) const;
        void readTables();

        /// The entries of every empty pillar.
        static const std::array<int16_t, 16> mEmpty;

        std::string mTileSetPath;
        std::string mSpecialCelPath;
        std::map<int32_t, int32_t> mSpecialCelMap;
        std::string mTilPath;
        std::string mMinPath;
        std::string mSolPath;
        Dun mDun;
        TileSet mTileSet;
        Min mMin;
        Sol mSol;
        std::map<int32_t, int32_t> mDoorMap;
        Vec2<int> mUpStairs;
        Vec2<int> mDownStairs;
    };
}
