#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <components/fixedpoint/vec2.h>

namespace KzWorld
{
    class Actor;
    class GameLevelImpl;

    // A* search over a level's tiles with octile costs (10 straight, 14
    // diagonal). Every peer must find the same path, so the expansion order is
    // fixed down to the last tie: smallest priority, then x, then y. A search
    // expands at most 1000 tiles. All searches share one cost grid and so run
    // one after the other, on the game thread only.

    /// Tile to the tile it was best reached from; the start maps to itself.
    using CameFromMap = std::unordered_map<Vec2<int32_t>, Vec2<int32_t>>;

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
    /// Kept between searches so that a search allocates no grid of its own;
    /// readable for diagnostics.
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
