/*
 * Builds the basic layout of a dungeon level as a grid of Basic values. tryLayout clears the grid
 * to blank, scatters rooms near the centre and pushes them apart, then sets the small rooms aside.
 * It links the large rooms by a minimum spanning tree over their centre distances plus about 15
 * percent extra random links, and draws them. It then adds walls, cleans up, adds doors and places
 * the stairs. generateBasic checks the size, repeats tryLayout until both stairs are placed, turns
 * walls with no blank neighbour into inside walls and cleans loose walls.
 */
#include <apps/ombrevel/kzlevelgen/levelgen.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <apps/ombrevel/kzlevelgen/walls.h>
#include <components/fixedpoint/direction.h>
#include <components/random/rng.h>

namespace KzLevelGen
{
    namespace
    {
        // Upper bound on push passes in separate; any overlaps still left after it are settled by
        // deleting rooms.
        constexpr int maxSeparationPasses = 400;
        /// Rooms of at most this many cells are never drawn as rooms.
        constexpr int largestSmallRoom = 29;

        void setCell(Level::Dun& basic, int x, int y, Basic value)
        {
            basic.get(x, y) = int32_t(value);
        }

        Vec2<FixedPoint> centreOf(const Room& room)
        {
            // Centres are whole cells, converted to FixedPoint so they can feed distances and push
            // vectors.
            return Vec2<FixedPoint>(FixedPoint(room.centreX()), FixedPoint(room.centreY()));
        }

        void checkSize(int width, int height)
        {
            // The product is taken in 64 bits, so a huge width times height cannot overflow int
            // before the comparison.
            if (width < minimumMapSize || height < minimumMapSize ||
                int64_t(width) * int64_t(height) > int64_t(Level::Dun::maxTiles))
                throw std::invalid_argument("a level of " + std::to_string(width) + " x " + std::to_string(height) +
                                            " cells cannot be generated: each side needs at least " +
                                            std::to_string(minimumMapSize) + " cells and the grid at most " +
                                            std::to_string(Level::Dun::maxTiles));
        }

        /// One layout; false when a stairs could not be placed and the layout
        /// has to be dropped.
        bool tryLayout(Random::Rng& rng, const TileSet& tileSet, int width, int height, int levelType,
                       Level::Dun& basic)
        {
            // The grid is rebuilt on every try, so nothing from a dropped layout survives.
            basic = Level::Dun(width, height);
            for (int x = 0; x < width; x++)
                for (int y = 0; y < height; y++)
                    setCell(basic, x, y, Basic::blank);

            std::vector<Room> rooms;
            generateRooms(rng, rooms, width, height);

            std::vector<Room> smallRooms;
            for (size_t i = 0; i < rooms.size();)
            {
                // Example: a 5 x 5 room has 25 cells and is set aside; a 5 x 6 room has 30 and
                // stays. A set-aside room is floored only where a corridor segment overlaps it.
                if (rooms[i].width * rooms[i].height <= largestSmallRoom)
                {
                    smallRooms.push_back(rooms[i]);
                    // After an erase, i keeps its index, so the room shifted into that slot is
                    // tested next.
                    rooms.erase(rooms.begin() + std::ptrdiff_t(i));
                }
                else
                    i++;
            }

            const size_t n = rooms.size();
            // A full symmetric matrix of centre distances with the fraction dropped by intPart.
            // The diagonal stays 0.
            std::vector<std::vector<int>> dist(n, std::vector<int>(n, 0));
            for (size_t i = 0; i < n; i++)
            {
                for (size_t j = i + 1; j < n; j++)
                {
                    // The same sum of squares either way round, so one root serves both.
                    int d = int((centreOf(rooms[i]) - centreOf(rooms[j])).magnitude().intPart());
                    dist[i][j] = d;
                    dist[j][i] = d;
                }
            }
            std::vector<int> parent;
            if (n > 0)
                minimumSpanningTree(dist, parent);

            // parent[0] is the root (-1), so the links start at room 1, and each other room is
            // joined to its parent in the tree.
            for (size_t j = 1; j < n; j++)
                connect(rooms[size_t(parent[j])], rooms[j], smallRooms, basic);

            // Example: 20 large rooms give int(20 / 100 * 15) = 3 extra links. Fewer than 7 rooms
            // give none, so the draws below never run on an empty list.
            const int extra = int(double(n) / 100.0 * 15.0);
            const int last = int(n) - 1;
            for (int made = 0; made < extra;)
            {
                int a = rng.randomInRange(0, last);
                int b = rng.randomInRange(0, last);
                // A pair that is one room, or is already a tree edge, is redrawn without being
                // counted. Its two draws are still used up.
                if (a == b || parent[size_t(a)] == b || parent[size_t(b)] == a)
                    continue;
                connect(rooms[size_t(a)], rooms[size_t(b)], smallRooms, basic);
                made++;
            }

            // Large rooms are drawn after all corridors, so their walls and floors overwrite
            // corridor floor wherever the two cross.
            for (const Room& room : rooms)
                drawRoom(room, basic);

            addWalls(basic);
            cleanup(basic, rooms);
            addDoors(basic, rooms, levelType);

            // && stops after a failed up stairs, so the down stairs is then not tried and the
            // whole layout is redone.
            return placeUpStairs(basic, tileSet, rooms) && placeDownStairs(basic, tileSet, rooms);
        }
    }

    Level::Dun generateBasic(Random::Rng& rng, const TileSet& tileSet, int width, int height, int levelType,
                             int* attempts)
    {
        // Throws before any draw, so an invalid size leaves rng untouched.
        checkSize(width, height);

        Level::Dun basic;
        int tries = 1;
        // There is no limit on tries; the loop ends only when a layout places both stairs.
        while (!tryLayout(rng, tileSet, width, height, levelType, basic))
            tries++;
        if (attempts)
            *attempts = tries;

        for (int x = 0; x < width; x++)
        {
            for (int y = 0; y < height; y++)
            {
                // A wall with no blank rock among its eight neighbours becomes an inside wall;
                // neighbours off the grid do not count as rock. Changing cells during the scan
                // does not affect later tests, because this loop never writes blank.
                if (basic.get(x, y) != int32_t(Basic::wall))
                    continue;
                bool nearRock = false;
                for (int dx = -1; dx <= 1 && !nearRock; dx++)
                    for (int dy = -1; dy <= 1 && !nearRock; dy++)
                        nearRock = (dx != 0 || dy != 0) && basic.contains(x + dx, y + dy) &&
                                   basic.get(x + dx, y + dy) == int32_t(Basic::blank);
                if (!nearRock)
                    setCell(basic, x, y, Basic::insideWall);
            }
        }
        cleanLooseWalls(basic, true);
        return basic;
    }

    void generateRooms(Random::Rng& rng, std::vector<Room>& rooms, int width, int height)
    {
        // Example: a 100 x 100 grid asks for 200 rooms, each with its top-left cell within int(100
        // * 0.2) = 20 cells of (50, 50).
        const int m = std::min(width, height);
        const int wanted = int(2.0 * double(m));
        const int radius = int(double(m) * 0.2);
        static const FixedPoint lowestRatio("0.5");
        static const FixedPoint highestRatio("2");

        // Rejected attempts are not counted and not limited.
        for (int added = 0; added < wanted;)
        {
            // width - 4 leaves room for the smallest width of 4 at the highest x.
            int x = rng.randomInRange(0, width - 4);
            int y = rng.randomInRange(0, height - 4);
            // The top-left cell is what must lie in the circle, not the centre.
            int dx = width / 2 - x;
            int dy = height / 2 - y;
            if (dx * dx + dy * dy > radius * radius)
                continue;
            // min(width - x, 10) keeps the room inside the grid: at x = width - 6 the width is at
            // most 6.
            int w = rng.squaredRand(4, std::min(width - x, 10));
            int h = rng.squaredRand(4, std::min(height - y, 10));
            FixedPoint ratio = FixedPoint(w) / FixedPoint(h);
            // Example: 8 x 4 gives ratio 2 and is kept; 9 x 4 gives 2.25 and is redrawn.
            if (ratio < lowestRatio || ratio > highestRatio)
                continue;
            rooms.push_back(Room{x, y, w, h});
            added++;
        }
        separate(rng, rooms, width, height);
    }

    void separate(Random::Rng& rng, std::vector<Room>& rooms, int width, int height)
    {
        // The pair test runs some ten thousand times per room: the edges are
        // kept apart in flat arrays and tested without branches, so that only
        // the rare overlapping pairs cost more.
        const size_t n = rooms.size();
        std::vector<int32_t> left(n), top(n), right(n), bottom(n);
        std::vector<uint8_t> overlapping(n);
        auto refresh = [&](size_t i)
        {
            left[i] = rooms[i].x;
            top[i] = rooms[i].y;
            right[i] = rooms[i].x + rooms[i].width;
            bottom[i] = rooms[i].y + rooms[i].height;
        };
        for (size_t i = 0; i < n; i++)
            refresh(i);

        for (int pass = 1; pass <= maxSeparationPasses; pass++)
        {
            if (rooms.empty())
                return;
            bool anyOverlap = false;
            for (size_t i = 0; i < n; i++)
            {
                Vec2<FixedPoint> push;
                int count = 0;
                // overlaps(rooms[i], rooms[j]) for every j at once.
                const int32_t li = left[i], ti = top[i], ri = right[i], bi = bottom[i];
                // Each edge is shrunk by one, so rooms that overlap by a single row or column do
                // not count. Example: right[i] = 10 and left[j] = 9 share column 9, but 10 > 10
                // fails.
                for (size_t j = 0; j < n; j++)
                    overlapping[j] = uint8_t(int(bi > top[j] + 1) & int(ti < bottom[j] - 1) & int(ri > left[j] + 1) &
                                             int(li < right[j] - 1));
                for (size_t j = 0; j < n; j++)
                {
                    // j == i always passes the edge test for rooms of these sizes, so it is
                    // skipped here.
                    if (!overlapping[j] || j == i)
                        continue;
                    count++;
                    anyOverlap = true;
                    Vec2<FixedPoint> centreI = centreOf(rooms[i]);
                    Vec2<FixedPoint> centreJ = centreOf(rooms[j]);
                    // Rooms with the same centre give no direction to push along, so a random
                    // vector with 0 to 10 on each axis is used instead.
                    if (centreI == centreJ)
                    {
                        // Whatever was summed before is replaced; x is drawn first.
                        int px = rng.randomInRange(0, 10);
                        int py = rng.randomInRange(0, 10);
                        push = Vec2<FixedPoint>(FixedPoint(px), FixedPoint(py));
                    }
                    else
                        push += centreJ - centreI;
                }
                // The sum points toward the overlapping rooms. It is averaged and then negated so
                // it points away from them. If it is zero, or becomes zero after the division, the
                // room stays where it is.
                if (push.isZero())
                    continue;
                push /= FixedPoint(count);
                if (push.isZero())
                    continue;
                push *= FixedPoint(-1);
                // moveRoom steps only one cell, so separation takes many passes. The edges are
                // refreshed at once, so rooms tested later in this pass see the move.
                moveRoom(rooms[i], push, width, height);
                refresh(i);
            }
            // A pass with no overlap at all ends the loop early; rooms still overlapping after the
            // last pass are thinned out by removeOverlaps.
            if (!anyOverlap)
                return;
        }
        removeOverlaps(rooms);
    }

    void moveRoom(Room& room, const Vec2<FixedPoint>& direction, int width, int height)
    {
        // Rounds the push to one of eight directions and takes one step. The step is dropped
        // unless the room stays off the first row and column and clear of the last ones. Example:
        // width 100 and room width 10 at x 88 cannot move to 89, since 99 < 99 fails.
        Misc::Direction facing(direction.getDirection().getDirection8());
        Vec2<int> next = Misc::getNextPosByDir(Vec2<int>(room.x, room.y), facing);
        if (next.x > 0 && next.y > 0 && next.x + room.width < width - 1 && next.y + room.height < height - 1)
        {
            room.x = next.x;
            room.y = next.y;
        }
    }

    void removeOverlaps(std::vector<Room>& rooms)
    {
        while (true)
        {
            // Each round removes the room that overlaps the most others and then recounts. It
            // stops when no room overlaps any other.
            size_t worst = 0;
            int worstCount = 0;
            for (size_t i = 0; i < rooms.size(); i++)
            {
                int count = 0;
                for (size_t j = 0; j < rooms.size(); j++)
                    if (j != i && overlaps(rooms[i], rooms[j]))
                        count++;
                // Strictly more: the earlier of equally overlapped rooms goes.
                if (count > worstCount)
                {
                    worst = i;
                    worstCount = count;
                }
            }
            if (worstCount == 0)
                return;
            rooms.erase(rooms.begin() + std::ptrdiff_t(worst));
        }
    }

    int minKey(const std::vector<int>& key, const std::vector<bool>& done)
    {
        // Returns the first index not yet done that has the smallest key: only a strictly smaller
        // key replaces the current best, so ties keep the lower index. If every index is done it
        // returns 0.
        int best = 0;
        int bestKey = std::numeric_limits<int>::max();
        bool found = false;
        for (size_t v = 0; v < key.size(); v++)
        {
            if (done[v])
                continue;
            if (!found || key[v] < bestKey)
            {
                best = int(v);
                bestKey = key[v];
                found = true;
            }
        }
        return best;
    }

    void minimumSpanningTree(const std::vector<std::vector<int>>& dist, std::vector<int>& parent)
    {
        // Prim's algorithm on the dense matrix, starting at room 0, with a distance of 0 treated
        // as no edge. It takes count - 1 steps. The last room is never marked done, since its
        // parent is already set by then. An empty matrix gives an empty parent list.
        const size_t count = dist.empty() ? 0 : dist[0].size();
        parent.assign(count, 0);
        if (count == 0)
            return;
        std::vector<int> key(count, std::numeric_limits<int>::max());
        std::vector<bool> done(count, false);
        key[0] = 0;
        parent[0] = -1;
        for (size_t step = 0; step + 1 < count; step++)
        {
            size_t u = size_t(minKey(key, done));
            done[u] = true;
            for (size_t v = 0; v < count; v++)
            {
                if (dist[u][v] != 0 && !done[v] && dist[u][v] < key[v])
                {
                    parent[v] = int(u);
                    key[v] = dist[u][v];
                }
            }
        }
    }

    void connect(const Room& a, const Room& b, const std::vector<Room>& smallRooms, Level::Dun& basic)
    {
        // An L-shaped corridor three cells wide. Example: centre a (10, 20) and centre b (30, 5)
        // give a horizontal leg over x 10 to 29 and y 19 to 21, and a vertical leg over x 29 to 31
        // and y 5 to 21.
        const int ax = a.centreX();
        const int ay = a.centreY();
        const int bx = b.centreX();
        const int by = b.centreY();
        if (ax != bx)
            drawCorridoorSegment(Room{std::min(ax, bx), ay - 1, std::abs(ax - bx), 3}, smallRooms, basic);
        if (by > ay)
            drawCorridoorSegment(Room{bx - 1, ay, 3, by - ay}, smallRooms, basic);
        else if (by < ay)
            // Two rows past a's centre row, so that the legs meet in full.
            drawCorridoorSegment(Room{bx - 1, by, 3, ay - by + 2}, smallRooms, basic);
    }

    void drawCorridoorSegment(const Room& segment, const std::vector<Room>& smallRooms, Level::Dun& basic)
    {
        // Any set-aside small room that this segment overlaps is floored whole, so small rooms
        // show up only along corridors.
        fillRoom(segment, basic);
        for (const Room& small : smallRooms)
            if (overlaps(small, segment))
                fillRoom(small, basic);
    }

    void fillRoom(const Room& room, Level::Dun& basic)
    {
        // There is no bounds test here, so rooms and segments must already lie on the grid.
        for (int x = room.x; x < room.x + room.width; x++)
            for (int y = room.y; y < room.y + room.height; y++)
                setCell(basic, x, y, Basic::floor);
    }

    void drawRoom(const Room& room, Level::Dun& basic)
    {
        // The border cells become wall and the inside becomes floor, overwriting whatever the
        // corridors put there; a 4 x 4 room gets a 2 x 2 floor.
        const int right = room.x + room.width - 1;
        const int bottom = room.y + room.height - 1;
        for (int x = room.x; x <= right; x++)
        {
            setCell(basic, x, room.y, Basic::wall);
            setCell(basic, x, bottom, Basic::wall);
        }
        for (int y = room.y; y <= bottom; y++)
        {
            setCell(basic, room.x, y, Basic::wall);
            setCell(basic, right, y, Basic::wall);
        }
        for (int x = room.x + 1; x < right; x++)
            for (int y = room.y + 1; y < bottom; y++)
                setCell(basic, x, y, Basic::floor);
    }
}
