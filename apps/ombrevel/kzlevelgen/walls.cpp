/*
 * Works the level's Basic cell grid through its later stages: growing walls around floor, removing
 * thick or redundant walls, opening doors through room borders and placing the two stairs. The
 * functions share only the Level::Dun grid and, for cleanup, the room list. cleanup erases every
 * room whose border lost a wall, so a list passed on afterwards holds only rooms still closed.
 * Reads through getXY give 0 outside the grid, while placementConstraintsSatisfied treats outside
 * cells as failing. Most scans change the grid as they walk it column by column, so a change is
 * seen by later cells of the same pass.
 */
#include <apps/ombrevel/kzlevelgen/walls.h>

#include <array>

#include <apps/ombrevel/kzlevelgen/tileset.h>

namespace KzLevelGen
{
    namespace
    {
        // The int32 that a Basic value is stored as in the grid.
        constexpr int32_t cell(Basic value)
        {
            return int32_t(value);
        }

        // Reads through getXY, so a cell outside the grid matches only a Basic value stored as 0.
        bool holds(int x, int y, const Level::Dun& basic, Basic value)
        {
            return getXY(x, y, basic) == cell(value);
        }

        void set(Level::Dun& basic, int x, int y, Basic value)
        {
            basic.get(x, y) = cell(value);
        }

        constexpr std::array<Vec2<int>, 4> orthogonal = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

        // True on the room's outline only. A 4 x 3 room at (2, 3) has its border on rows 3 and 5
        // for columns 2 to 5, and on columns 2 and 5 for rows 3 to 5; (3, 4) lies inside and gives
        // false.
        bool onBorder(const Room& room, int x, int y)
        {
            bool onRow = x >= room.x && x < room.x + room.width && (y == room.y || y == room.y + room.height - 1);
            bool onColumn = y >= room.y && y < room.y + room.height && (x == room.x || x == room.x + room.width - 1);
            return onRow || onColumn;
        }

        /// The room's border becomes floor; without `full` only the cells not
        /// next to rock.
        void openRoom(Level::Dun& basic, const Room& room, bool full)
        {
            // borders also counts the cell itself, so in partial mode a border cell stays closed
            // when rock is anywhere in its 3 x 3 block.
            auto open = [&](int x, int y)
            {
                if (full || !borders(x, y, Basic::blank, basic))
                    set(basic, x, y, Basic::floor);
            };
            // Corner cells are visited by both loops; opening one a second time gives the same
            // result.
            for (int i = 0; i < room.width; i++)
            {
                open(room.x + i, room.y);
                open(room.x + i, room.y + room.height - 1);
            }
            for (int j = 0; j < room.height; j++)
            {
                open(room.x, room.y + j);
                open(room.x + room.width - 1, room.y + j);
            }
        }

        /// The orthogonal neighbours that are walls next to rock.
        int countWalledNeighboursNearRock(int x, int y, const Level::Dun& basic)
        {
            // A neighbour is next to rock when rock lies in its own 3 x 3 block. cleanupHelper's
            // full mode removes a rock-side wall when this count reaches 3.
            int count = 0;
            for (const Vec2<int>& step : orthogonal)
            {
                int nx = x + step.x;
                int ny = y + step.y;
                if (holds(nx, ny, basic, Basic::wall) && borders(nx, ny, Basic::blank, basic))
                    count++;
            }
            return count;
        }

        // Level type 4 gets a plain opening of floor instead of a door cell.
        void placeDoor(Level::Dun& basic, const Vec2<int>& at, int levelType)
        {
            set(basic, at.x, at.y, levelType == 4 ? Basic::floor : Basic::door);
        }

        // Requires at least 6 x 6 and a centre still holding floor, so a centre already taken by
        // stairs or a wall is refused.
        bool isLargeRoomWithFloorCentre(const Room& room, const Level::Dun& basic)
        {
            return room.width > 5 && room.height > 5 && holds(room.centreX(), room.centreY(), basic, Basic::floor);
        }

        // Two rows of rock above three cells of top wall with floor below.
        const StairsPattern upPattern = {
            {{-1, -2}, Basic::blank}, {{0, -2}, Basic::blank}, {{1, -2}, Basic::blank}, {{-1, -1}, Basic::blank},
            {{0, -1}, Basic::blank},  {{1, -1}, Basic::blank}, {{-1, 0}, Basic::wall},  {{0, 0}, Basic::wall},
            {{1, 0}, Basic::wall},    {{-1, 1}, Basic::floor}, {{0, 1}, Basic::floor},  {{1, 1}, Basic::floor},
        };

        // Two columns of rock left of three cells of left wall with floor to its right.
        const StairsPattern downPattern = {
            {{-2, -1}, Basic::blank}, {{-2, 0}, Basic::blank}, {{-2, 1}, Basic::blank}, {{-1, -1}, Basic::blank},
            {{-1, 0}, Basic::blank},  {{-1, 1}, Basic::blank}, {{0, -1}, Basic::wall},  {{0, 0}, Basic::wall},
            {{0, 1}, Basic::wall},    {{1, -1}, Basic::floor}, {{1, 0}, Basic::floor},  {{1, 1}, Basic::floor},
        };
    }

    // Outside the grid reads as 0 rather than failing, which lets neighbour scans run up to the
    // edges.
    int getXY(int x, int y, const Level::Dun& basic)
    {
        return basic.contains(x, y) ? basic.get(x, y) : 0;
    }

    // Scans the full 3 x 3 block including (x, y) itself; cells outside the grid read as 0 through
    // getXY.
    bool borders(int x, int y, Basic value, const Level::Dun& basic)
    {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                if (getXY(x + dx, y + dy, basic) == cell(value))
                    return true;
        return false;
    }

    // Outer mode counts up stairs as wall and inside mode counts doors as inside wall. Down stairs
    // count in neither mode.
    bool isWall(int x, int y, const Level::Dun& basic, bool inside)
    {
        if (!basic.contains(x, y))
            return false;
        int32_t value = basic.get(x, y);
        if (inside)
            return value == cell(Basic::insideWall) || value == cell(Basic::door);
        return value == cell(Basic::wall) || value == cell(Basic::upStairs);
    }

    bool isPassable(int x, int y, const Level::Dun& basic)
    {
        if (!basic.contains(x, y))
            return false;
        int32_t value = basic.get(x, y);
        return value == cell(Basic::floor) || value == cell(Basic::door);
    }

    // A door counts as joined in both modes, so a wall next to a door is kept, and a door itself
    // is tested as if it were a wall.
    bool cleanLooseWallsHelper(int x, int y, const Level::Dun& basic, bool inside)
    {
        if (!basic.contains(x, y))
            return false;
        int32_t value = basic.get(x, y);
        if (value == cell(Basic::door))
            return true;
        return value == cell(inside ? Basic::insideWall : Basic::wall);
    }

    // Rock becomes wall when any of its eight neighbours, diagonals included, is floor. New walls
    // are not floor, so the scan order does not change the result. Returns whether anything was
    // added.
    bool addWalls(Level::Dun& basic)
    {
        bool changed = false;
        for (int x = 0; x < basic.width(); x++)
        {
            for (int y = 0; y < basic.height(); y++)
            {
                if (basic.get(x, y) != cell(Basic::blank))
                    continue;
                bool nearFloor = false;
                for (int dx = -1; dx <= 1 && !nearFloor; dx++)
                    for (int dy = -1; dy <= 1 && !nearFloor; dy++)
                        nearFloor = (dx != 0 || dy != 0) && holds(x + dx, y + dy, basic, Basic::floor);
                if (nearFloor)
                {
                    set(basic, x, y, Basic::wall);
                    changed = true;
                }
            }
        }
        return changed;
    }

    // One column-major pass. Partial mode turns into floor only the top-left wall of a 2 x 2 wall
    // block that has no rock in its 3 x 3 block. Full mode removes such a block cell even next to
    // rock, and also any rock-side wall with at least three rock-side wall neighbours.
    bool cleanupHelper(Level::Dun& basic, std::vector<Room>& rooms, bool full)
    {
        bool removedAny = false;
        for (int x = 0; x < basic.width(); x++)
        {
            for (int y = 0; y < basic.height(); y++)
            {
                if (basic.get(x, y) != cell(Basic::wall))
                    continue;
                bool block = holds(x + 1, y, basic, Basic::wall) && holds(x, y + 1, basic, Basic::wall) &&
                             holds(x + 1, y + 1, basic, Basic::wall);
                bool nearRock = borders(x, y, Basic::blank, basic);

                bool remove;
                if (full)
                    remove = block || (nearRock && countWalledNeighboursNearRock(x, y, basic) >= 3);
                else
                    remove = block && !nearRock;
                if (!remove)
                    continue;

                set(basic, x, y, Basic::floor);
                removedAny = true;
                // Every room whose outline held the removed cell is opened and erased. The index
                // advances only when nothing was erased, so the room that slides into place is not
                // skipped.
                for (size_t i = 0; i < rooms.size();)
                {
                    if (onBorder(rooms[i], x, y))
                    {
                        // In partial mode only the border cells away from rock open, so the outer
                        // walls stay.
                        openRoom(basic, rooms[i], full);
                        rooms.erase(rooms.begin() + std::ptrdiff_t(i));
                    }
                    else
                        i++;
                }
            }
        }
        return removedAny;
    }

    // Full passes run only when the partial pass removed something. Each one is followed by
    // addWalls, so new floor is enclosed again before the next pass.
    void cleanup(Level::Dun& basic, std::vector<Room>& rooms)
    {
        // Each full pass that removes something turns walls into floor and each
        // addWalls turns rock into wall, so on a finite grid this ends.
        if (cleanupHelper(basic, rooms, false))
        {
            while (cleanupHelper(basic, rooms, true))
                addWalls(basic);
        }
        // Loose outer walls are cleared in every case, even when nothing was removed.
        cleanLooseWalls(basic, false);
    }

    // A wall of the chosen mode, or a door, with no such cell among its four orthogonal neighbours
    // becomes floor, as a lone wall standing in open floor does. The scan changes the grid as it
    // goes.
    void cleanLooseWalls(Level::Dun& basic, bool inside)
    {
        for (int x = 0; x < basic.width(); x++)
        {
            for (int y = 0; y < basic.height(); y++)
            {
                if (!cleanLooseWallsHelper(x, y, basic, inside))
                    continue;
                bool joined = false;
                for (const Vec2<int>& step : orthogonal)
                    joined = joined || cleanLooseWallsHelper(x + step.x, y + step.y, basic, inside);
                if (!joined)
                    set(basic, x, y, Basic::floor);
            }
        }
    }

    // Walks one side of a room from start to end - 1: `line` is the wall row (horizontal) or
    // column, and `outside` is the step to the cell beyond it. Wall cells with floor beyond them
    // form runs, and a candidate is a run cell whose two neighbours along the side are
    // Basic::wall. Each run gets one door at its middle candidate, placed when the next run begins
    // or after the walk.
    void doorAddHelper(Level::Dun& basic, int line, int outside, int start, int end, bool horizontal, int levelType)
    {
        auto at = [&](int along, int across)
        { return horizontal ? Vec2<int>(along, line + across) : Vec2<int>(line + across, along); };
        auto read = [&](const Vec2<int>& position) { return getXY(position.x, position.y, basic); };

        std::vector<Vec2<int>> candidates;
        bool opened = false;
        bool inRun = false;
        for (int k = start; k < end; k++)
        {
            Vec2<int> wallCell = at(k, 0);
            int32_t wallValue = read(wallCell);
            // A side cell that is already floor or door marks an opening; outside floor continuing
            // from it gets no door.
            if (wallValue == cell(Basic::floor) || wallValue == cell(Basic::door))
            {
                opened = true;
            }
            else if (read(at(k, outside)) == cell(Basic::floor))
            {
                if (opened)
                    continue;
                // A new run of outside floor: the earlier run gets its door now.
                if (!inRun && !candidates.empty())
                {
                    // Candidates at cells 2, 3 and 4 put the door at index 1, cell 3; with two
                    // candidates the second one is taken.
                    placeDoor(basic, candidates[candidates.size() / 2], levelType);
                    candidates.clear();
                }
                inRun = true;
                if (read(at(k - 1, 0)) == cell(Basic::wall) && read(at(k + 1, 0)) == cell(Basic::wall))
                    candidates.push_back(wallCell);
            }
            else
            {
                // An opening already joins the room to what lies outside.
                if (opened)
                    candidates.clear();
                opened = false;
                inRun = false;
            }
        }
        if (!opened && !candidates.empty())
            placeDoor(basic, candidates[candidates.size() / 2], levelType);
    }

    // Handles the top, bottom, left and right sides, each without its corner cells, since the walk
    // runs from one past the first cell to one before the last. Rooms go in list order, and doors
    // placed for one room count as openings for the rooms after it.
    void addDoors(Level::Dun& basic, const std::vector<Room>& rooms, int levelType)
    {
        for (const Room& room : rooms)
        {
            int right = room.x + room.width - 1;
            int bottom = room.y + room.height - 1;
            doorAddHelper(basic, room.y, -1, room.x + 1, right, true, levelType);
            doorAddHelper(basic, bottom, +1, room.x + 1, right, true, levelType);
            doorAddHelper(basic, room.x, -1, room.y + 1, bottom, false, levelType);
            doorAddHelper(basic, right, +1, room.y + 1, bottom, false, levelType);
        }
    }

    // Every offset must be inside the grid and hold exactly its value; unlike with getXY, a cell
    // outside the grid fails the match.
    bool placementConstraintsSatisfied(const StairsPattern& pattern, const Level::Dun& basic, int x, int y)
    {
        for (const auto& [offset, value] : pattern)
        {
            int px = x + offset.x;
            int py = y + offset.y;
            if (!basic.contains(px, py) || basic.get(px, py) != cell(value))
                return false;
        }
        return true;
    }

    // The first room in list order that fits wins. On-wall mode tests only the middle of each
    // room's top wall against upPattern; otherwise it takes the centre of the first room that is
    // at least 6 x 6 with a floor centre.
    bool placeUpStairs(Level::Dun& basic, const TileSet& tileSet, const std::vector<Room>& rooms)
    {
        for (const Room& room : rooms)
        {
            if (tileSet.upStairsOnWall)
            {
                // The middle of the top wall; no fall-back to room centres.
                int x = room.centreX();
                if (placementConstraintsSatisfied(upPattern, basic, x, room.y))
                {
                    set(basic, x, room.y, Basic::upStairs);
                    return true;
                }
            }
            else if (isLargeRoomWithFloorCentre(room, basic))
            {
                set(basic, room.centreX(), room.centreY(), Basic::upStairs);
                return true;
            }
        }
        return false;
    }

    bool placeDownStairs(Level::Dun& basic, const TileSet& tileSet, const std::vector<Room>& rooms)
    {
        // On-wall mode tries the middle of each room's left wall against downPattern. Unlike the
        // up stairs, it falls back to room centres when none fits.
        if (tileSet.downStairsOnWall)
        {
            for (const Room& room : rooms)
            {
                int y = room.centreY();
                if (placementConstraintsSatisfied(downPattern, basic, room.x, y))
                {
                    set(basic, room.x, y, Basic::downStairs);
                    return true;
                }
            }
        }
        // Room centres, from the last room down to the second: the first room
        // is left to the up stairs.
        for (size_t i = rooms.size(); i-- > 1;)
        {
            // With n rooms, i runs from n - 1 down to 1. A list of 0 or 1 rooms checks no centre
            // and returns false.
            if (isLargeRoomWithFloorCentre(rooms[i], basic))
            {
                set(basic, rooms[i].centreX(), rooms[i].centreY(), Basic::downStairs);
                return true;
            }
        }
        return false;
    }
}
