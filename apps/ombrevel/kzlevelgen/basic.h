#pragma once

#include <cstdint>

namespace KzLevelGen
{
    /// The cells of the basic layout, the grid that rooms, corridors, walls,
    /// doors and stairs are drawn on before it is turned into tiles.
    enum class Basic : int32_t
    {
        /// Solid rock; every cell starts as blank.
        blank = 115,
        floor = 116,
        wall = 56,
        /// A wall with no blank among its eight neighbours.
        insideWall = 27,
        door = 67,
        upStairs = 35,
        downStairs = 34,
    };

    /// A rectangle of cells: a room (its border cells are its walls) or a
    /// corridor segment. A plain value.
    struct Room
    {
        int32_t x = 0;
        int32_t y = 0;
        /// At least 1.
        int32_t width = 0;
        int32_t height = 0;

        int32_t centreX() const { return x + width / 2; }
        int32_t centreY() const { return y + height / 2; }

        bool operator==(const Room&) const = default;
    };

    /// Whether two rectangles share more than one row or one column of cells:
    /// rooms with a common wall line do not overlap. Symmetric.
    inline bool overlaps(const Room& a, const Room& b)
    {
        return a.y + a.height > b.y + 1 && a.y < b.y + b.height - 1 && a.x + a.width > b.x + 1 &&
               a.x < b.x + b.width - 1;
    }
}
