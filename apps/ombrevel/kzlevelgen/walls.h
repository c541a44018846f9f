#pragma once

// The finishing stages of the basic layout: walls around the floor, the
// clean-up of thick and stray walls, doors, stairs and loose wall cells, and
// the cell tests that the isometric conversion uses. Every scan of the grid
// runs x in the outer loop and y in the inner one and changes cells in place,
// so later cells see earlier changes. Nothing here draws random numbers.
// Free functions over the caller's grid; game thread.

#include <utility>
#include <vector>

#include <apps/ombrevel/kzlevelgen/basic.h>
#include <components/fixedpoint/vec2.h>
#include <components/level/dun.h>

namespace KzLevelGen
{
    class TileSet;

    /// (offset from the stairs cell, the value that cell must hold).
    using StairsPattern = std::vector<std::pair<Vec2<int>, Basic>>;

    /// The cell, or 0 outside the grid.
    int getXY(int x, int y, const Level::Dun& basic);
    /// Some cell of the 3 x 3 block around (x, y), centre included, reads
    /// `value` through getXY.
    bool borders(int x, int y, Basic value, const Level::Dun& basic);
    /// Inside the grid and insideWall or door (inside), wall or upStairs (not inside).
    bool isWall(int x, int y, const Level::Dun& basic, bool inside);
    /// Inside the grid and floor or door.
    bool isPassable(int x, int y, const Level::Dun& basic);
    /// Inside the grid and insideWall or door (inside), wall or door (not
    /// inside); unlike isWall it never counts upStairs.
    bool cleanLooseWallsHelper(int x, int y, const Level::Dun& basic, bool inside);

    /// Every blank cell with floor among its eight neighbours becomes wall;
    /// whether any cell changed.
    bool addWalls(Level::Dun& basic);
    /// One clean-up pass; whether any wall cell was removed. Rooms whose wall
    /// line held a removed cell are opened and leave the list.
    bool cleanupHelper(Level::Dun& basic, std::vector<Room>& rooms, bool full);
    void cleanup(Level::Dun& basic, std::vector<Room>& rooms);
    /// Wall cells (by cleanLooseWallsHelper) with no wall cell left, right,
    /// above or below become floor.
    void cleanLooseWalls(Level::Dun& basic, bool inside);

    /// The door scan of one room wall: row `line` (horizontal) or column
    /// `line` from start to end - 1, the outside cells one step away in the
    /// direction of `outside` (-1 or +1). Level type 4 opens the wall with
    /// floor instead of a door.
    void doorAddHelper(Level::Dun& basic, int line, int outside, int start, int end, bool horizontal, int levelType);
    void addDoors(Level::Dun& basic, const std::vector<Room>& rooms, int levelType);

    /// Every pair's cell lies inside the grid and holds its value.
    bool placementConstraintsSatisfied(const StairsPattern& pattern, const Level::Dun& basic, int x, int y);
    /// Whether the stairs cell was set; false makes the caller start the
    /// layout again.
    bool placeUpStairs(Level::Dun& basic, const TileSet& tileSet, const std::vector<Room>& rooms);
    bool placeDownStairs(Level::Dun& basic, const TileSet& tileSet, const std::vector<Room>& rooms);
}
