#include <apps/ombrevel/kzworld/pathfinding.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <queue>
#include <utility>

#include <apps/ombrevel/kzworld/gamelevelimpl.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    namespace
    {
        constexpr int32_t maxExpansions = 1000;
        constexpr int32_t straightCost = 10;
        constexpr int32_t diagonalCost = 14;

        PathCostGrid gCostSoFar;

        using FrontierEntry = std::pair<uint64_t, Vec2<int32_t>>;

        // Smallest priority first, then smallest x, then smallest y.
        struct TakenLater
        {
            bool operator()(const FrontierEntry& a, const FrontierEntry& b) const
            {
                if (a.first != b.first)
                    return a.first > b.first;
                return b.second < a.second;
            }
        };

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

        bool inBounds(const GameLevelImpl& level, Vec2<int32_t> tile)
        {
            return tile.x >= 0 && tile.x < level.width() && tile.y >= 0 && tile.y < level.height();
        }

        int32_t& costAt(Vec2<int32_t> tile)
        {
            return gCostSoFar.costs[size_t(tile.x) + size_t(tile.y) * size_t(gCostSoFar.width)];
        }
    }

    const PathCostGrid& sharedPathCostGrid()
    {
        return gCostSoFar;
    }

    int32_t heuristic(Vec2<int32_t> a, Vec2<int32_t> b)
    {
        return int32_t(std::min<int64_t>(octile(a, b), std::numeric_limits<int32_t>::max()));
    }

    Neighbours neighbors(GameLevelImpl* level, const Actor* actor, const Vec2<int32_t>& tile)
    {
        Neighbours result;
        for (int32_t dy = -1; dy <= 1; dy++)
        {
            for (int32_t dx = -1; dx <= 1; dx++)
            {
                Vec2<int32_t> next(tile.x + dx, tile.y + dy);
                if (inBounds(*level, next) && level->isPassable(next, actor))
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

        int32_t width = std::max(level->width(), 0);
        int32_t height = std::max(level->height(), 0);
        // assign() keeps the storage when the size is unchanged (or smaller).
        gCostSoFar.costs.assign(size_t(width) * size_t(height), -1);
        gCostSoFar.width = width;
        gCostSoFar.height = height;

        // An actor standing outside its level (noclip) has no cost cell to start
        // from; it has no route either.
        if (!inBounds(*level, start))
            return false;

        std::priority_queue<FrontierEntry, std::vector<FrontierEntry>, TakenLater> frontier;
        frontier.emplace(0, start);
        cameFrom[start] = start;
        costAt(start) = 0;

        for (int32_t expansions = 0; !frontier.empty() && expansions < maxExpansions; expansions++)
        {
            Vec2<int32_t> current = frontier.top().second;
            frontier.pop();

            if (current == goal)
                return true;
            if (adjacentMode && isNextTo(goal, current))
            {
                goal = current;
                return true;
            }

            int32_t currentCost = costAt(current);
            for (const Vec2<int32_t>& next : neighbors(level, actor, current))
            {
                bool straight = next.x == current.x || next.y == current.y;
                int32_t newCost = currentCost + (straight ? straightCost : diagonalCost);
                int32_t& nextCost = costAt(next);
                if (nextCost == -1 || nextCost > newCost)
                {
                    nextCost = newCost;
                    frontier.emplace(uint64_t(newCost) + uint64_t(octile(next, goal)), next);
                    cameFrom[next] = current;
                }
            }
        }
        return false;
    }

    std::vector<Vec2<int32_t>> reconstructPath(Vec2<int32_t> start, Vec2<int32_t> goal, const CameFromMap& cameFrom)
    {
        std::vector<Vec2<int32_t>> path;
        Vec2<int32_t> current = goal;
        do
        {
            path.push_back(current);
            auto it = cameFrom.find(current);
            release_assert(it != cameFrom.end());
            current = it->second;
        } while (current != start);
        path.push_back(start);
        std::reverse(path.begin(), path.end());
        return path;
    }

    std::vector<Vec2<int32_t>> pathFind(GameLevelImpl* level, const Actor* actor, const Vec2<int32_t>& start,
                                        const Vec2<int32_t>& goal, bool& found, bool adjacent)
    {
        CameFromMap cameFrom;
        Vec2<int32_t> reached = goal;
        found = AStarSearch(level, actor, start, reached, cameFrom, adjacent);
        if (!found)
            return {};
        return reconstructPath(start, reached, cameFrom);
    }
}
