#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <components/fixedpoint/vec2.h>

namespace KzWorld
{
    /// The open list of a path search: takes out the entry with the smallest
    /// priority, then the smallest x, then the smallest y. Owned by whoever
    /// runs the searches; keeps its storage from one search to the next, so
    /// that it stops allocating once it has held the largest search. Game
    /// thread only.
    ///
    /// A search whose estimate changes by no more than a step's cost from a
    /// tile to its neighbour puts in nothing below the priority it last took
    /// out, nor more than two diagonal steps (28) above it. So while all entries lie within `window` priorities of each
    /// other they are kept in a ring of buckets, one priority per bucket, each a
    /// small heap of tiles: a new entry lands next to its equals instead of
    /// climbing a heap of the whole frontier. An entry outside the window
    /// moves every entry into one heap ordered by the whole key, used until
    /// clear(); the order taken out is the same either way.
    class PathFrontier
    {
    public:
        /// Priorities that the ring holds at once.
        static constexpr uint32_t window = 32;

        /// Forgets every entry; keeps the storage.
        void clear();
        bool empty() const { return mSize == 0; }
        size_t size() const { return mSize; }

        /// `tile` has no negative coordinate.
        void push(uint64_t priority, const Vec2<int32_t>& tile);
        /// Takes out the smallest entry; the frontier must not be empty.
        Vec2<int32_t> pop();

    private:
        using WholeKey = unsigned __int128;

        static uint64_t tileKey(const Vec2<int32_t>& tile)
        {
            return uint64_t(uint32_t(tile.x)) << 32 | uint32_t(tile.y);
        }
        static Vec2<int32_t> tileOf(uint64_t key) { return Vec2<int32_t>(int32_t(key >> 32), int32_t(uint32_t(key))); }

        void spill();

        std::array<std::vector<uint64_t>, window> mBuckets;
        /// Bit b set while bucket b holds entries.
        uint32_t mOccupied = 0;
        /// No entry of the ring lies below mLowest or above mHighest.
        uint64_t mLowest = 0;
        uint64_t mHighest = 0;
        size_t mSize = 0;

        bool mSpilled = false;
        /// Priority in the high 64 bits, tile key in the low ones.
        std::vector<WholeKey> mHeap;
    };
}
