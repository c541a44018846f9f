/*
 * Turns a basic layout of blank, floor, wall, inside wall, door and stairs cells into a grid of
 * real tile numbers. convertToTiles runs fillIsometric twice: first the outer pass, which writes
 * every cell and chooses a kind for each outer wall, then the inside pass, which overwrites inside
 * walls and doors. connectWalls then swaps outer pieces that touch inside pieces for join pieces.
 * Next the logical kinds are mapped through the tile set, each cell is passed through
 * getRandomTile, and the two 3 x 3 stairs blocks are stamped on last. generateLevelMap wraps this
 * with generateBasic and builds the Level from the type's file paths, the doubled stairs positions
 * and the door map.
 */
#include <apps/ombrevel/kzlevelgen/isometric.h>

#include <map>
#include <string>

#include <apps/ombrevel/kzlevelgen/basic.h>
#include <apps/ombrevel/kzlevelgen/levelgen.h>
#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <apps/ombrevel/kzlevelgen/walls.h>
#include <components/misc/assert.h>

namespace KzLevelGen
{
    namespace
    {
        constexpr int32_t kind(TileSetEnum value)
        {
            // Tile kinds and grid cells share int32_t values, so an enum value can be stored in
            // the grid directly.
            return int32_t(value);
        }

        bool holds(int x, int y, const Level::Dun& basic, Basic value)
        {
            // False off the grid, so a neighbour test at the border reads as "not this value"
            // instead of reading out of range.
            return basic.contains(x, y) && basic.get(x, y) == int32_t(value);
        }

        /// Pillar index to frame of the special CEL, for the level types that have one.
        std::map<int32_t, int32_t> specialCelMap(int levelType)
        {
            // Only types 1 and 2 get entries. Other types get an empty map, which fits the empty
            // special CEL path generateLevelMap gives them.
            std::map<int32_t, int32_t> map;
            auto add = [&](std::initializer_list<int32_t> pillars, int32_t frame)
            {
                for (int32_t pillar : pillars)
                    map[pillar] = frame;
            };
            if (levelType == 1)
            {
                add({11, 70, 210, 320, 340, 417}, 0);
                add({10, 248, 324, 330, 343, 420}, 1);
                add({254}, 3);
                add({258}, 4);
                add({392, 407}, 6);
                add({394}, 7);
            }
            else if (levelType == 2)
            {
                add({540, 177, 550, 12}, 4);
                add({541, 552, 16}, 5);
            }
            return map;
        }

        void stampStairs(const TileSet& tileSet, Level::Dun& tiles, const Vec2<int>& centre, TileSetEnum first)
        {
            // Writes nine consecutive kinds row by row, dx varying fastest. With first = K, cell
            // (-1, -1) gets K, (1, -1) gets K + 2, the centre gets K + 4 and (1, 1) gets K + 8.
            // Each is passed through convert but not through getRandomTile. The nine stairs kinds
            // must therefore be consecutive in the enum, and the whole block must lie on the grid.
            int32_t next = kind(first);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    tiles.get(centre.x + dx, centre.y + dy) = tileSet.convert(TileSetEnum(next++));
        }
    }

    int levelTypeOf(int dLvl)
    {
        release_assert(dLvl >= 1 && dLvl <= 16);
        // Example: dLvl 9 gives 8 / 4 + 1 = 3, and dLvl 16 gives 15 / 4 + 1 = 4.
        return (dLvl - 1) / 4 + 1;
    }

    void fillIsometric(Level::Dun& basic, Level::Dun& tiles, bool insidePass, int base, bool inside)
    {
        for (int x = 0; x < basic.width(); x++)
        {
            for (int y = 0; y < basic.height(); y++)
            {
                int32_t c = basic.get(x, y);
                // Stairs cells get their marker in both passes and never go through the wall
                // choice.
                if (c == int32_t(Basic::upStairs))
                {
                    tiles.get(x, y) = upStairsMarker;
                    continue;
                }
                if (c == int32_t(Basic::downStairs))
                {
                    tiles.get(x, y) = downStairsMarker;
                    continue;
                }

                // The outer pass handles only wall cells. The inside pass handles inside walls and
                // doors, so a door is first chosen as an inside wall piece and turned into a door
                // kind in setPoint.
                bool wallOfPass =
                    inside ? (c == int32_t(Basic::insideWall) || c == int32_t(Basic::door)) : c == int32_t(Basic::wall);
                if (wallOfPass)
                {
                    // The walls of this pass are exactly what isWall counts in it.
                    int first;
                    // Shape from the neighbours in this pass. Wall right and below starts as base
                    // + 5. Wall right only starts as base. No wall left (x == 0 counts as none)
                    // starts as base + 1. Wall left only starts as base + 4 if there is a wall
                    // above, base + 3 if there is one below, otherwise base.
                    if (isWall(x + 1, y, basic, inside))
                        first = isWall(x, y + 1, basic, inside) ? base + 5 : base;
                    else if (x == 0 || !isWall(x - 1, y, basic, inside))
                        first = base + 1;
                    else if (isWall(x, y - 1, basic, inside))
                        first = base + 4;
                    else if (isWall(x, y + 1, basic, inside))
                        first = base + 3;
                    else
                        first = base;
                    // Only a starting kind from the set base, base + 1, base + 3, base + 4 or base
                    // + 5 reaches setPoint. setPoint then refines it.
                    setPoint(x, y, first, basic, tiles, base, inside);
                }
                else if (!insidePass)
                {
                    // Doors and any other value that is neither blank nor inside wall become floor
                    // here, for now.
                    if (c == int32_t(Basic::blank))
                        tiles.get(x, y) = kind(TileSetEnum::blank);
                    else if (c == int32_t(Basic::insideWall))
                        tiles.get(x, y) = kind(TileSetEnum::insideXWall);
                    else
                        tiles.get(x, y) = kind(TileSetEnum::floor);
                }
            }
        }
    }

    void setPoint(int x, int y, int kindIn, const Level::Dun& basic, Level::Dun& tiles, int base, bool inside)
    {
        // All neighbour tests read the basic layout, not the tile grid, so the result does not
        // depend on which cells have already been written.
        auto blankAt = [&](int dx, int dy) { return holds(x + dx, y + dy, basic, Basic::blank); };
        auto floorAt = [&](int dx, int dy) { return holds(x + dx, y + dy, basic, Basic::floor); };
        auto wallAt = [&](int dx, int dy) { return isWall(x + dx, y + dy, basic, inside); };
        const bool isDoor = holds(x, y, basic, Basic::door);

        // Kinds 12 to 25 are absolute: an outer wall piece may become an
        // inside wall end.
        int result = kindIn;
        // kindIn - base gives back the pass-relative kind, so one set of cases serves both the
        // outer pass (base 0) and the inside pass (base 6). Pass-relative kind 2 and any other
        // value keep kindIn.
        switch (kindIn - base)
        {
            case 0: // xWall
                // The tests run in order and the first match wins. In the inside pass a door
                // becomes xDoor before any shape is looked at. A wall with walls right and above
                // gets base + 2, the one pass-relative kind fillIsometric never picks itself.
                if (inside && isDoor)
                    result = kind(TileSetEnum::xDoor);
                else if (holds(x, y, basic, Basic::upStairs))
                    result = upStairsMarker;
                else if (blankAt(-1, 0) && blankAt(0, 1))
                    result = kind(TileSetEnum::outsideLeftCorner);
                else if (!blankAt(-1, 0) && !inside && blankAt(0, 1))
                    result = kind(TileSetEnum::outsideXWall);
                else if (floorAt(1, 0))
                    result = kind(TileSetEnum::insideXWallEnd);
                else if (wallAt(1, 0) && wallAt(0, -1))
                    result = base + 2;
                else if (floorAt(-1, 0))
                    result = kind(TileSetEnum::insideXWallEndBack);
                else
                    result = base;
                break;
            case 1: // yWall
                // In the outer pass, blank to the right makes an outside wall. After that, floor
                // below or floor above makes a wall end, with below tested first.
                if (inside && isDoor)
                    result = kind(TileSetEnum::yDoor);
                else if (!inside && blankAt(1, 0))
                    result = kind(TileSetEnum::outsideYWall);
                else if (floorAt(0, 1))
                    result = kind(TileSetEnum::insideYWallEnd);
                else if (floorAt(0, -1))
                    result = kind(TileSetEnum::insideYWallEndBack);
                else
                    result = base + 1;
                break;
            case 3: // rightCorner
                // In the outer pass, blank at any of right, upper right or above turns the corner
                // into an outside corner.
                if (inside)
                    result = kind(TileSetEnum::insideRightCorner);
                else
                    result = blankAt(1, -1) || blankAt(1, 0) || blankAt(0, -1) ? kind(TileSetEnum::outsideRightCorner)
                                                                               : kind(TileSetEnum::rightCorner);
                break;
            case 4: // bottomCorner
                // Example (outer pass): blank to the lower right with a wall below gives
                // outsideYWall, and without the wall below gives outsideBottomCorner. With no
                // blank nearby, a wall below turns the piece into the pass's plain yWall (base +
                // 1).
                if (!inside && (blankAt(1, 1) || blankAt(1, 0) || blankAt(0, 1)))
                    result = wallAt(0, 1) ? kind(TileSetEnum::outsideYWall) : kind(TileSetEnum::outsideBottomCorner);
                else
                    result = wallAt(0, 1) ? base + 1 : base + 4;
                break;
            case 5: // topCorner
                if (inside)
                    result = kind(TileSetEnum::insideTopCorner);
                else
                    result = blankAt(1, 1) ? kind(TileSetEnum::outsideTopCorner) : kind(TileSetEnum::topCorner);
                break;
            default: break;
        }
        tiles.get(x, y) = result;
    }

    bool connectHelperX(int x, int y, Level::Dun& tiles)
    {
        // The cell is cast to the enum, so this only makes sense while the grid still holds
        // logical kinds, before convertToTiles maps them to tile numbers.
        if (!tiles.contains(x, y))
            return false;
        switch (TileSetEnum(tiles.get(x, y)))
        {
            case TileSetEnum::insideXWall:
            case TileSetEnum::insideLeftCorner:
            case TileSetEnum::insideRightCorner:
            case TileSetEnum::insideBottomCorner:
            case TileSetEnum::insideTopCorner:
            case TileSetEnum::insideYWallEnd:
            case TileSetEnum::insideYWallEndBack:
            case TileSetEnum::xDoor: return true;
            default: return false;
        }
    }

    bool connectHelperY(int x, int y, Level::Dun& tiles)
    {
        // Same as connectHelperX but for the pieces that join along y: a cell off the grid counts
        // as not joining.
        if (!tiles.contains(x, y))
            return false;
        switch (TileSetEnum(tiles.get(x, y)))
        {
            case TileSetEnum::insideYWall:
            case TileSetEnum::insideLeftCorner:
            case TileSetEnum::insideRightCorner:
            case TileSetEnum::insideBottomCorner:
            case TileSetEnum::insideTopCorner:
            case TileSetEnum::insideXWallEnd:
            case TileSetEnum::insideXWallEndBack:
            case TileSetEnum::yDoor: return true;
            default: return false;
        }
    }

    void connectWalls(Level::Dun& tiles)
    {
        // The join kinds are in neither set, so the order of the scan does
        // not change the result.
        for (int x = 0; x < tiles.width(); x++)
        {
            for (int y = 0; y < tiles.height(); y++)
            {
                int32_t& cell = tiles.get(x, y);
                // Cells above outsideTopCorner keep their value; the switch below rewrites only
                // outer pieces.
                if (cell > kind(TileSetEnum::outsideTopCorner))
                    continue;
                // An xWall joins with a y-joining inside piece below it, and a yWall with an
                // x-joining piece to its right. Each corner kind tests the two sides named in its
                // case.
                const bool leftX = connectHelperX(x - 1, y, tiles);
                const bool rightX = connectHelperX(x + 1, y, tiles);
                const bool upY = connectHelperY(x, y - 1, tiles);
                const bool downY = connectHelperY(x, y + 1, tiles);

                // (both, first only, second only) for the corner pieces.
                auto corner =
                    [&](bool first, bool second, TileSetEnum both, TileSetEnum firstOnly, TileSetEnum secondOnly)
                {
                    // If neither side joins, the cell stays as it is. Example: a leftCorner with
                    // an x-joining piece to its left and none below becomes joinOutYLeftCorner.
                    if (first && second)
                        cell = kind(both);
                    else if (first)
                        cell = kind(firstOnly);
                    else if (second)
                        cell = kind(secondOnly);
                };

                switch (TileSetEnum(cell))
                {
                    case TileSetEnum::xWall:
                        if (downY)
                            cell = kind(TileSetEnum::joinX);
                        break;
                    case TileSetEnum::yWall:
                        if (rightX)
                            cell = kind(TileSetEnum::joinY);
                        break;
                    case TileSetEnum::leftCorner:
                        corner(leftX, downY, TileSetEnum::joinLeftCorner, TileSetEnum::joinOutYLeftCorner,
                               TileSetEnum::joinXLeftCorner);
                        break;
                    case TileSetEnum::rightCorner:
                        corner(rightX, upY, TileSetEnum::joinRightCorner, TileSetEnum::joinYRightCorner,
                               TileSetEnum::joinOutXRightCorner);
                        break;
                    case TileSetEnum::bottomCorner:
                        corner(rightX, downY, TileSetEnum::joinBottomCorner, TileSetEnum::joinYBottomCorner,
                               TileSetEnum::joinXBottomCorner);
                        break;
                    case TileSetEnum::outsideXWall:
                        if (upY)
                            cell = kind(TileSetEnum::joinOutX);
                        break;
                    case TileSetEnum::outsideYWall:
                        if (leftX)
                            cell = kind(TileSetEnum::joinOutY);
                        break;
                    case TileSetEnum::outsideTopCorner:
                        corner(leftX, upY, TileSetEnum::joinTopCorner, TileSetEnum::joinOutYTopCorner,
                               TileSetEnum::joinOutXTopCorner);
                        break;
                    default: break;
                }
            }
        }
    }

    Level::Dun convertToTiles(Random::Rng& rng, const TileSet& tileSet, Level::Dun& basic, Vec2<int>& upCell,
                              Vec2<int>& downCell)
    {
        Level::Dun tiles(basic.width(), basic.height());
        // Outer pass first, then inside pass. In the reverse order the outer pass would overwrite
        // the inside walls and doors with plain kinds.
        fillIsometric(basic, tiles, false, 0, false);
        fillIsometric(basic, tiles, true, 6, true);
        // Joins are settled while the grid still holds logical kinds, before any tile number is
        // written.
        connectWalls(tiles);

        // Reset to invalid so the assert below can tell whether both stairs were found. If a
        // marker occurs more than once, the last cell in the x-then-y scan wins.
        upCell = Vec2<int>::invalid();
        downCell = Vec2<int>::invalid();
        for (int x = 0; x < tiles.width(); x++)
        {
            for (int y = 0; y < tiles.height(); y++)
            {
                int32_t& cell = tiles.get(x, y);
                // The stairs cells take tile number 22 as it stands, not the
                // floor kind's tile.
                if (cell == upStairsMarker)
                {
                    cell = 22;
                    upCell = Vec2<int>(x, y);
                }
                else if (cell == downStairsMarker)
                {
                    cell = 22;
                    downCell = Vec2<int>(x, y);
                }
                else
                    cell = tileSet.convert(TileSetEnum(cell));
            }
        }
        // generateBasic keeps retrying until its stairs are placed, so a missing marker stops the
        // program here.
        release_assert(upCell != Vec2<int>::invalid() && downCell != Vec2<int>::invalid());

        // Every cell, stairs cells included, goes through getRandomTile in x-then-y order. The
        // stamping after this uses no rng.
        for (int x = 0; x < tiles.width(); x++)
            for (int y = 0; y < tiles.height(); y++)
                tiles.get(x, y) = tileSet.getRandomTile(rng, tiles.get(x, y));

        // Down after up: where the blocks overlap, the down stairs win.
        stampStairs(tileSet, tiles, upCell, TileSetEnum::upStairs1);
        stampStairs(tileSet, tiles, downCell, TileSetEnum::downStairs1);
        return tiles;
    }

    Level::Level generateLevelMap(Random::Rng& rng, const TileSet& tileSet, int width, int height, int dLvl,
                                  int previous, int next, int* attempts)
    {
        const int type = levelTypeOf(dLvl);
        // generateBasic checks the size and retries layouts; attempts, when given, receives how
        // many it took.
        Level::Dun basic = generateBasic(rng, tileSet, width, height, type, attempts);

        Vec2<int> upCell;
        Vec2<int> downCell;
        Level::Dun tiles = convertToTiles(rng, tileSet, basic, upCell, downCell);

        const std::string typeText = std::to_string(type);
        // Example: type 3 gives base levels/l3data/l3, so the files are levels/l3data/l3.til,
        // l3.min, l3.sol and l3.cel.
        const std::string base = "levels/l" + typeText + "data/l" + typeText;
        std::string specialCelPath;
        // Only types 1 and 2 get a special CEL path. Other types pass an empty path and get an
        // empty map from specialCelMap.
        if (type == 1 || type == 2)
            specialCelPath = base + "s.cel";

        // Vec2 sums wrap, so offsets from a hand-edited file cannot overflow.
        Vec2<int> up =
            Vec2<int>(2 * upCell.x, 2 * upCell.y) + Vec2<int>(tileSet.upStairsXOffset, tileSet.upStairsYOffset);
        // As for up, the cell is doubled into pillar units before the tile set's offset is added.
        // Example: down cell (40, 12) with offsets (0, 1) gives (80, 25).
        Vec2<int> down =
            Vec2<int>(2 * downCell.x, 2 * downCell.y) + Vec2<int>(tileSet.downStairsXOffset, tileSet.downStairsYOffset);
        // Note the argument order: the down position comes before the up position.
        return Level::Level(std::move(tiles), base + ".til", base + ".min", base + ".sol", base + ".cel",
                            specialCelPath, specialCelMap(type), down, up, tileSet.getDoorMap(), previous, next);
    }
}
