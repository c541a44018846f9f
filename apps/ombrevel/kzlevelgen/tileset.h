#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Random
{
    class Rng;
}

namespace Settings
{
    class Settings;
}

namespace KzLevelGen
{
    /// The logical tile kinds of the isometric conversion. Each enumerator is
    /// named like its key in a tile set file.
    enum class TileSetEnum : int32_t
    {
        // Outer walls: walls next to rock.
        xWall = 0,
        yWall = 1,
        leftCorner = 2,
        rightCorner = 3,
        bottomCorner = 4,
        topCorner = 5,
        // Inside walls: walls with no rock around them, and their ends.
        insideXWall = 6,
        insideYWall = 7,
        insideLeftCorner = 8,
        insideRightCorner = 9,
        insideBottomCorner = 10,
        insideTopCorner = 11,
        insideXWallEnd = 12,
        insideXWallEndBack = 13,
        insideYWallEnd = 14,
        insideYWallEndBack = 15,
        // Outer walls with rock on particular sides.
        outsideXWall = 16,
        outsideYWall = 17,
        outsideBottomCorner = 18,
        outsideRightCorner = 19,
        outsideLeftCorner = 20,
        outsideTopCorner = 21,
        floor = 22,
        blank = 23,
        xDoor = 24,
        yDoor = 25,
        // Where an outer wall meets an inside wall.
        joinY = 26,
        joinYRightCorner = 27,
        joinRightCorner = 28,
        joinOutXRightCorner = 29,
        joinOutX = 30,
        joinOutXTopCorner = 31,
        joinTopCorner = 32,
        joinOutYTopCorner = 33,
        joinOutY = 34,
        joinOutYLeftCorner = 35,
        joinLeftCorner = 36,
        joinXLeftCorner = 37,
        joinX = 38,
        joinXBottomCorner = 39,
        joinBottomCorner = 40,
        joinYBottomCorner = 41,
        // The 3 x 3 blocks that draw the stairs, row by row from the top.
        upStairs1 = 42,
        upStairs2 = 43,
        upStairs3 = 44,
        upStairs4 = 45,
        upStairs5 = 46,
        upStairs6 = 47,
        upStairs7 = 48,
        upStairs8 = 49,
        upStairs9 = 50,
        downStairs1 = 51,
        downStairs2 = 52,
        downStairs3 = 53,
        downStairs4 = 54,
        downStairs5 = 55,
        downStairs6 = 56,
        downStairs7 = 57,
        downStairs8 = 58,
        downStairs9 = 59,
    };

    inline constexpr int32_t tileSetKindCount = 60;

    /// One level type's tile set file: the real tile number of every logical
    /// kind, weighted random alternatives per tile number, the stairs blocks,
    /// offsets and placement modes, and the door pairs. Loaded once per
    /// generated level and then only read; a plain value owned by the
    /// generator, game thread.
    ///
    /// A missing file is created empty; a file that cannot be read (or
    /// created) gives the empty tile set, every kind tile 0. Values that are
    /// not numbers, do not fit 32 bits or are negative weights are replaced
    /// by the key's default with one line on standard error naming the file
    /// and key. A section whose weights add up past 2147483647 loses its
    /// alternatives (its tile always stays).
    class TileSet
    {
    public:
        explicit TileSet(const std::string& path);

        /// The real tile number of a kind; a value outside the kinds is a
        /// programming error and ends the program.
        int32_t convert(TileSetEnum kind) const;
        /// `tile` itself or one of its alternatives, drawn by weight. A tile
        /// with an entry costs one draw, two when its normal weight loses.
        int32_t getRandomTile(Random::Rng& rng, int32_t tile) const;
        std::map<int32_t, int32_t> getDoorMap() const { return mDoorMap; }

        /// Loading steps, public for the tests: the alternatives of `tile`
        /// from `section`, and the door pairs of section "DoorMap".
        void fillTile(int32_t tile, Settings::Settings& settings, const std::string& section);
        void loadDoorMap(Settings::Settings& settings);

        /// A tile number written as an INI key: read like a stream reads an
        /// int (leading blanks, optional sign, digits up to the first other
        /// character); no digits give 0, values beyond int32 its limits.
        static int32_t tileNumberFromKey(const std::string& key);

        bool upStairsOnWall = false;
        bool downStairsOnWall = false;
        /// Pillar units added to twice the stairs cell's coordinates.
        int32_t upStairsXOffset = 0;
        int32_t upStairsYOffset = 0;
        int32_t downStairsXOffset = 0;
        int32_t downStairsYOffset = 0;

    private:
        struct Alternatives
        {
            /// (alternative tile number, weight), in the key order of the file.
            std::vector<std::pair<int32_t, int32_t>> tiles;
            int32_t normalWeight = 100;
            /// Sum of the weights; fits int32 (checked at load).
            int32_t weightSum = 0;
        };

        /// An integer value, or `defaultValue` with a message when it is not
        /// a number, does not fit int32, or is negative where `weight` says
        /// it must not be.
        int32_t readNumber(Settings::Settings& settings, const std::string& section, const std::string& key,
                           int32_t defaultValue, bool weight) const;

        std::string mPath;
        std::array<int32_t, tileSetKindCount> mTiles{};
        std::map<int32_t, Alternatives> mAlternatives;
        std::map<int32_t, int32_t> mDoorMap;
    };
}
