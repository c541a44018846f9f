#pragma once

// The conversion of a basic layout into a level map: each wall cell becomes a
// logical tile kind chosen from its neighbours, outer walls that touch inside
// walls become join pieces, kinds become real tile numbers of the level
// type's tile set with their weighted random alternatives, and the two stairs
// blocks are stamped on. Free functions that keep nothing between calls;
// game thread.

#include <components/fixedpoint/vec2.h>
#include <components/level/dun.h>
#include <components/level/level.h>

namespace Random
{
    class Rng;
}

namespace KzLevelGen
{
    class TileSet;

    /// Tile grid markers of the stairs cells during the conversion.
    inline constexpr int32_t upStairsMarker = 60;
    inline constexpr int32_t downStairsMarker = 61;

    /// 1 for levels 1 to 4, 2 for 5 to 8, 3 for 9 to 12, 4 for 13 to 16.
    /// Other levels are a programming error.
    int levelTypeOf(int dLvl);

    /// One conversion pass: the outer-wall pass (both flags false, base 0)
    /// writes every cell; the inside-wall pass (both true, base 6) rewrites
    /// the inside walls, the doors and the stairs markers.
    void fillIsometric(Level::Dun& basic, Level::Dun& tiles, bool insidePass, int base, bool inside);
    /// Refines the kind chosen for one wall cell from its neighbourhood and
    /// writes it to the tile grid.
    void setPoint(int x, int y, int kind, const Level::Dun& basic, Level::Dun& tiles, int base, bool inside);
    /// Outer wall pieces that touch inside walls become join pieces.
    void connectWalls(Level::Dun& tiles);
    /// Whether the tile grid cell is an inside piece that joins along x (for
    /// connectHelperX) or along y (connectHelperY); false outside the grid.
    bool connectHelperX(int x, int y, Level::Dun& tiles);
    bool connectHelperY(int x, int y, Level::Dun& tiles);

    /// The real tile grid of a finished basic layout with the stairs blocks
    /// stamped on, drawing the tile alternatives from `rng`. `upCell` and
    /// `downCell` receive the stairs cells (grid units).
    Level::Dun convertToTiles(Random::Rng& rng, const TileSet& tileSet, Level::Dun& basic, Vec2<int>& upCell,
                              Vec2<int>& downCell);

    /// Everything of a generated dungeon level but its monsters: the basic
    /// layout, its tiles and the map with the level type's files, stairs
    /// positions and door pairs. Sizes as for generateBasic.
    Level::Level generateLevelMap(Random::Rng& rng, const TileSet& tileSet, int width, int height, int dLvl,
                                  int previous, int next, int* attempts = nullptr);
}
