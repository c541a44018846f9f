#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <components/fixedpoint/vec2.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    class Actor;
    class GameLevelImpl;

    // A* search over a level's tiles with octile costs (10 straight, 14
    // diagonal). Every peer must find the same path, so the expansion order is
    // fixed down to the last tie: smallest priority, then x, then y. A search
    // expands at most 1000 tiles. All searches share one cost grid and so run
    // one after the other, on the game thread only.

    /// Tile to the tile it was best reached from, for the tiles that one
    /// search reached; the start maps to itself. Held as one step back per
    /// tile of the level, so that a search fills it without allocating once it
    /// has the level's size; pathFind reuses one map for all its searches.
    /// Game thread only, like the searches that fill it.
    class CameFromMap
    {
    public:
        bool contains(const Vec2<int32_t>& tile) const { return inside(tile) && mSteps[indexOf(tile)] != none; }

        /// `tile` must be contained.
        Vec2<int32_t> at(const Vec2<int32_t>& tile) const
        {
            release_assert(contains(tile));
            uint8_t step = mSteps[indexOf(tile)];
            return Vec2<int32_t>(tile.x + step % 3 - 1, tile.y + step / 3 - 1);
        }

        /// Drops the entries of the last search and fits the map to a level of
        /// this size; allocates only for a level larger than any before.
        void reset(int32_t width, int32_t height);

        /// `tile` lies on the level and `from` is the tile itself or one of its
        /// eight neighbours.
        void set(const Vec2<int32_t>& tile, const Vec2<int32_t>& from)
        {
            size_t index = indexOf(tile);
            if (mSteps[index] == none)
                mEntries.push_back(uint32_t(index));
            mSteps[index] = uint8_t((from.x - tile.x + 1) + 3 * (from.y - tile.y + 1));
        }

    private:
        // A step back is (dx + 1) + 3 x (dy + 1), 0 to 8.
        static constexpr uint8_t none = 0xff;

        bool inside(const Vec2<int32_t>& tile) const
        {
            return tile.x >= 0 && tile.x < mWidth && tile.y >= 0 && tile.y < mHeight;
        }
        size_t indexOf(const Vec2<int32_t>& tile) const { return size_t(tile.x) + size_t(tile.y) * size_t(mWidth); }

        std::vector<uint8_t> mSteps;
        /// The indices of the tiles with an entry, for the next reset.
        std::vector<uint32_t> mEntries;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
    };

    /// The passable tiles of the 3 x 3 block around a tile, centre included,
    /// row by row from y - 1 and within a row from x - 1. Fixed capacity so a
    /// search does not allocate per expanded tile.
    class Neighbours
    {
    public:
        using value_type = Vec2<int32_t>;
        using const_iterator = const Vec2<int32_t>*;

        void push_back(const Vec2<int32_t>& tile) { mTiles[mSize++] = tile; }
        const Vec2<int32_t>* begin() const { return mTiles.data(); }
        const Vec2<int32_t>* end() const { return mTiles.data() + mSize; }
        size_t size() const { return mSize; }
        const Vec2<int32_t>& operator[](size_t i) const { return mTiles[i]; }

    private:
        std::array<Vec2<int32_t>, 9> mTiles;
        size_t mSize = 0;
    };

    /// The cost of the best route found so far to each tile of the last
    /// searched level, -1 where none was found; element (x, y) at x + y x width.
    /// Kept between searches so that a search allocates no grid of its own
    /// (its storage grows only for a level larger than any before); readable
    /// for diagnostics.
    struct PathCostGrid
    {
        std::vector<int32_t> costs;
        int32_t width = 0;
        int32_t height = 0;
    };
    const PathCostGrid& sharedPathCostGrid();

    /// The path from `start` to `goal`, both included, each tile a king's move
    /// from the one before; empty with `found` false when there is none within
    /// the expansion cap. With `adjacent`, or when the goal itself is blocked,
    /// the path ends on the first tile reached next to the goal.
    std::vector<Vec2<int32_t>> pathFind(GameLevelImpl* level, const Actor* actor, const Vec2<int32_t>& start,
                                        const Vec2<int32_t>& goal, bool& found, bool adjacent);

    /// The search itself; in the adjacent case `goal` becomes the tile reached.
    bool AStarSearch(GameLevelImpl* level, const Actor* actor, Vec2<int32_t> start, Vec2<int32_t>& goal,
                     CameFromMap& cameFrom, bool adjacent);

    Neighbours neighbors(GameLevelImpl* level, const Actor* actor, const Vec2<int32_t>& tile);

    /// Octile distance: 10 x |dx - dy| + 14 x min(dx, dy).
    int32_t heuristic(Vec2<int32_t> a, Vec2<int32_t> b);

    /// Follows `cameFrom` back from the goal; start and goal the same tile
    /// gives that tile twice.
    std::vector<Vec2<int32_t>> reconstructPath(Vec2<int32_t> start, Vec2<int32_t> goal, const CameFromMap& cameFrom);
}
