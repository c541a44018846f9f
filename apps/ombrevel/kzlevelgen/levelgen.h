#pragma once

// The basic layout of a dungeon level: rooms placed at random around the
// centre and pushed apart, corridors three cells wide along a minimum
// spanning tree of the room centres plus a share of random extra ones, then
// walls, clean-up, doors and stairs. Every draw comes from the generator
// passed in, and their number and order are part of the behaviour: all peers
// build the same level from the same generator state. Free functions that
// keep nothing between calls; game thread.

#include <vector>

#include <apps/ombrevel/kzlevelgen/basic.h>
#include <components/fixedpoint/vec2.h>
#include <components/level/dun.h>

namespace Random
{
    class Rng;
}

namespace KzLevelGen
{
    class TileSet;

    /// The smallest width and height generateBasic accepts. Smaller maps
    /// have too little room for two stairs rooms: at 6 x 6 not one room can
    /// be placed, at 8 x 8 every room is too small for stairs, at 12 x 12 no
    /// level was seen to finish, at 13 to 16 one takes thousands to tens of
    /// thousands of layouts (up to minutes) and at 17 to 19 still hundreds.
    /// At 20 x 20 a level needs some 40 layouts on average. The world's
    /// 100 x 100 is far above it and needs one.
    inline constexpr int minimumMapSize = 20;

    /// The finished basic layout of a width x height level of the given
    /// level type (1 to 4). Layouts whose stairs cannot be placed are dropped
    /// and built again, with the generator's draws going on; `attempts`, when
    /// given, receives the number of layouts built. A side below
    /// minimumMapSize, or a grid too large for a Level::Dun, throws
    /// std::invalid_argument before anything is drawn.
    Level::Dun generateBasic(Random::Rng& rng, const TileSet& tileSet, int width, int height, int levelType,
                             int* attempts = nullptr);

    /// Appends int(2 x min(width, height)) random rooms to `rooms`, then separates them.
    void generateRooms(Random::Rng& rng, std::vector<Room>& rooms, int width, int height);
    /// Pushes overlapping rooms apart for at most 400 passes, then removes
    /// rooms until none overlap.
    void separate(Random::Rng& rng, std::vector<Room>& rooms, int width, int height);
    /// One step of the room toward the nearest of the eight facings of
    /// `direction`, refused when the room would leave the margin (top-left
    /// cell in column or row 0, last cell closer than two cells to the right
    /// or bottom edge).
    void moveRoom(Room& room, const Vec2<FixedPoint>& direction, int width, int height);
    /// Removes the most overlapped room (the first of equals) until no two overlap.
    void removeOverlaps(std::vector<Room>& rooms);

    /// The lowest index not done whose key is smallest; 0 when all are done.
    int minKey(const std::vector<int>& key, const std::vector<bool>& done);
    /// Prim's algorithm from vertex 0 over the distance matrix, a distance of
    /// 0 counting as no edge; parent[0] is -1.
    void minimumSpanningTree(const std::vector<std::vector<int>>& dist, std::vector<int>& parent);

    /// The corridor from a's centre to b's: a horizontal leg along a's centre
    /// row, then a vertical one along b's centre column.
    void connect(const Room& a, const Room& b, const std::vector<Room>& smallRooms, Level::Dun& basic);
    /// Floor over the segment, and over every small room that it overlaps.
    void drawCorridoorSegment(const Room& segment, const std::vector<Room>& smallRooms, Level::Dun& basic);
    void fillRoom(const Room& room, Level::Dun& basic);
    /// Wall on the border, floor inside.
    void drawRoom(const Room& room, Level::Dun& basic);
}
