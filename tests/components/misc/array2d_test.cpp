/*
 * Tests Misc::Array2D: row-major storage with (x, y) at x + y * width, bounds checks through
 * contains, any side below one giving an empty 0 x 0 grid, and resize reusing storage when the new
 * size fits.
 */
#include <components/misc/array2d.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    TEST(Array2D, keepsElementXYAtIndexXPlusYTimesWidth)
    {
        Misc::Array2D<int> grid(3, 2, -1);
        grid.get(2, 1) = 7;
        grid.get(0, 1) = 5;
        // In a 3-wide grid (2, 1) is index 2 + 1 * 3 = 5 and (0, 1) is index 3.
        EXPECT_EQ(grid[5], 7);
        EXPECT_EQ(grid[3], 5);
        EXPECT_EQ(std::vector<int>(grid.begin(), grid.end()), (std::vector<int>{-1, -1, -1, 5, -1, 7}));
        EXPECT_TRUE(grid.contains(2, 1));
        for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}})
            EXPECT_FALSE(grid.contains(x, y)) << x << ", " << y;
    }

    TEST(Array2D, aSideBelowOneMakesAnEmptyGridOfSizeZeroByZero)
    {
        for (auto [width, height] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {4, -3}})
        {
            Misc::Array2D<int> grid(width, height);
            EXPECT_EQ(grid.width(), 0);
            EXPECT_EQ(grid.height(), 0);
            EXPECT_EQ(grid.size(), 0u);
            EXPECT_FALSE(grid.contains(0, 0));
        }
    }

    TEST(Array2D, resizingToTheSameOrASmallerSizeRefillsInPlace)
    {
        Misc::Array2D<int> grid(8, 8, 1);
        const int* storage = &grid[0];
        grid.resize(4, 6, 2);
        // Shrinking 64 cells to 24 keeps the storage address and fills every cell with the new
        // value 2.
        EXPECT_EQ(&grid[0], storage);
        EXPECT_EQ(grid.width(), 4);
        EXPECT_EQ(grid.height(), 6);
        EXPECT_EQ(grid.size(), 24u);
        for (int value : grid)
            EXPECT_EQ(value, 2);
    }
}
