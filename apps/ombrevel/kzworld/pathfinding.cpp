#include <apps/ombrevel/kzworld/pathfinding.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <apps/ombrevel/kzworld/gamelevelimpl.h>
#include <apps/ombrevel/kzworld/pathfrontier.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    namespace
    {
        constexpr int32_t maxExpansions = 1000;
        constexpr int32_t straightCost = 10;
        constexpr int32_t diagonalCost = 14;

        // What the searches share, kept from one search to the next so that a
        // search on a level of the last one's size allocates nothing.
        struct SearchStorage
        {
            PathCostGrid costSoFar;
            // The indices of the cells the last search gave a cost: resetting
            // only those is far cheaper than refilling the grid.
            std::vector<uint32_t> costed;
            PathFrontier frontier;
            CameFromMap cameFrom;
        };
        SearchStorage gStorage;

        // Goals come from outside the level too (a forgotten destination is
        // invalid(), far beyond it), so distances are taken in 64 bits.
        int64_t octile(Vec2<int32_t> a, Vec2<int32_t> b)
        {
            int64_t dx = std::llabs(int64_t(b.x) - int64_t(a.x));
            int64_t dy = std::llabs(int64_t(b.y) - int64_t(a.y));
            return straightCost * std::llabs(dx - dy) + diagonalCost * std::min(dx, dy);
        }

        bool isNextTo(Vec2<int32_t> a, Vec2<int32_t> b)
        {
            return std::llabs(int64_t(a.x) - int64_t(b.x)) <= 1 && std::llabs(int64_t(a.y) - int64_t(b.y)) <= 1;
        }

        // Calls `use(tile, dx, dy)` for each usable tile of the 3 x 3 block,
        // in the order neighbors() lists them. `tile` lies on the level.
        template <typename Use> void forEachNeighbour(GameLevelImpl& level, const Actor* actor,
                                                      const Vec2<int32_t>& tile, int32_t width, int32_t height,
                                                      Use&& use)
        {
            for (int32_t dy = -1; dy <= 1; dy++)
            {
                int32_t y = tile.y + dy;
                if (y < 0 || y >= height)
                    continue;
                for (int32_t dx = -1; dx <= 1; dx++)
                {
                    Vec2<int32_t> next(tile.x + dx, y);
                    if (next.x >= 0 && next.x < width && level.isPassable(next, actor))
                        use(next, dx, dy);
                }
            }
        }

        // Sizes the shared grid to the level and gives every cell -1. Only the
        // cells the last search set hold anything else, whatever the sizes of
        // the two levels, so only those are touched; a grid grows only past
        // its largest size so far.
        void resetCostSoFar(int32_t width, int32_t height)
        {
            PathCostGrid& grid = gStorage.costSoFar;
            for (uint32_t index : gStorage.costed)
                grid.costs[index] = -1;
            gStorage.costed.clear();
            size_t cells = size_t(width) * size_t(height);
            release_assert(cells <= std::numeric_limits<uint32_t>::max());
            grid.costs.resize(cells, -1);
            grid.width = width;
            grid.height = height;
        }
    }

    void CameFromMap::reset(int32_t width, int32_t height)
    {
        // As with the cost grid: only the last search's entries are undone.
        for (uint32_t index : mEntries)
            mSteps[index] = none;
        mEntries.clear();
        size_t cells = size_t(width) * size_t(height);
        release_assert(cells <= std::numeric_limits<uint32_t>::max());
        mSteps.resize(cells, none);
        mWidth = width;
        mHeight = height;
    }

    const PathCostGrid& sharedPathCostGrid()
    {
        return gStorage.costSoFar;
    }

    int32_t heuristic(Vec2<int32_t> a, Vec2<int32_t> b)
    {
        return int32_t(std::min<int64_t>(octile(a, b), std::numeric_limits<int32_t>::max()));
    }

    Neighbours neighbors(GameLevelImpl* level, const Actor* actor, const Vec2<int32_t>& tile)
    {
        Neighbours result;
        int32_t width = level->width();
        int32_t height = level->height();
        // A tile off the level may still have neighbours on it; the walk below
        // does not overflow for any tile.
        for (int32_t dy = -1; dy <= 1; dy++)
        {
            for (int32_t dx = -1; dx <= 1; dx++)
            {
                int64_t x = int64_t(tile.x) + dx;
                int64_t y = int64_t(tile.y) + dy;
                if (x < 0 || x >= width || y < 0 || y >= height)
                    continue;
                Vec2<int32_t> next{int32_t(x), int32_t(y)};
                if (level->isPassable(next, actor))
                    result.push_back(next);
            }
        }
        return result;
    }

    bool AStarSearch(GameLevelImpl* level, const Actor* actor, Vec2<int32_t> start, Vec2<int32_t>& goal,
                     CameFromMap& cameFrom, bool adjacent)
    {
        bool goalFree = level->isPassable(goal, actor);
        bool adjacentMode = adjacent || !goalFree;

        const int32_t width = std::max(level->width(), 0);
        const int32_t height = std::max(level->height(), 0);
        resetCostSoFar(width, height);
        cameFrom.reset(width, height);

        // An actor standing outside its level (noclip) has no cost cell to start
        // from; it has no route either.
        if (start.x < 0 || start.x >= width || start.y < 0 || start.y >= height)
            return false;

        int32_t* costs = gStorage.costSoFar.costs.data();
        std::vector<uint32_t>& costed = gStorage.costed;
        auto indexOf = [width](const Vec2<int32_t>& tile) { return size_t(tile.x) + size_t(tile.y) * size_t(width); };

        PathFrontier& frontier = gStorage.frontier;
        frontier.clear();
        frontier.push(0, start);
        cameFrom.set(start, start);
        costs[indexOf(start)] = 0;
        costed.push_back(uint32_t(indexOf(start)));

        for (int32_t expansions = 0; !frontier.empty() && expansions < maxExpansions; expansions++)
        {
            const Vec2<int32_t> current = frontier.pop();

            if (current == goal)
                return true;
            if (adjacentMode && isNextTo(goal, current))
            {
                goal = current;
                return true;
            }

            const int32_t currentCost = costs[indexOf(current)];
            forEachNeighbour(*level, actor, current, width, height,
                             [&](const Vec2<int32_t>& next, int32_t dx, int32_t dy)
                             {
                                 int32_t newCost = currentCost + (dx == 0 || dy == 0 ? straightCost : diagonalCost);
                                 size_t nextIndex = indexOf(next);
                                 int32_t& nextCost = costs[nextIndex];
                                 if (nextCost == -1 || nextCost > newCost)
                                 {
                                     if (nextCost == -1)
                                         costed.push_back(uint32_t(nextIndex));
                                     nextCost = newCost;
                                     frontier.push(uint64_t(newCost) + uint64_t(octile(next, goal)), next);
                                     cameFrom.set(next, current);
                                 }
                             });
        }
        return false;
    }

    std::vector<Vec2<int32_t>> reconstructPath(Vec2<int32_t> start, Vec2<int32_t> goal, const CameFromMap& cameFrom)
    {
        // Counted first, so that the path is made with one allocation.
        size_t length = 1;
        for (Vec2<int32_t> current = goal;;)
        {
            Vec2<int32_t> from = cameFrom.at(current);
            if (from == start)
                break;
            // Only a search's own start maps to itself: any other start would
            // never be met.
            release_assert(from != current);
            current = from;
            length++;
        }

        std::vector<Vec2<int32_t>> path(length + 1);
        Vec2<int32_t> current = goal;
        for (size_t i = length; i > 0; i--)
        {
            path[i] = current;
            current = cameFrom.at(current);
        }
        path[0] = start;
        return path;
    }

    std::vector<Vec2<int32_t>> pathFind(GameLevelImpl* level, const Actor* actor, const Vec2<int32_t>& start,
                                        const Vec2<int32_t>& goal, bool& found, bool adjacent)
    {
        Vec2<int32_t> reached = goal;
        found = AStarSearch(level, actor, start, reached, gStorage.cameFrom, adjacent);
        if (!found)
            return {};
        return reconstructPath(start, reached, gStorage.cameFrom);
    }
}
