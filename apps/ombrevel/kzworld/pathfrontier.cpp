/*
 * Keeps the open list of a path search in one of two forms. While the priorities in it span fewer
 * than `window` values, each entry goes to the ring bucket of its priority modulo the window. Each
 * bucket is a min-heap of packed tile keys, x in the high half and y in the low, so a bucket
 * yields the smallest x and then the smallest y. pop() finds the next occupied bucket from mLowest
 * by rotating the occupancy mask. Once a push would widen the span to the window or more, spill()
 * moves every entry into one heap of 128-bit keys, priority above tile. The frontier stays in that
 * heap until clear(), and the order taken out is the same in both forms.
 */
#include <apps/ombrevel/kzworld/pathfrontier.h>

#include <algorithm>
#include <bit>
#include <functional>

#include <components/misc/assert.h>

namespace KzWorld
{
    namespace
    {
        // Min-heaps of tile keys. Which of two children is smaller is a coin
        // toss to the processor, so the hole left at the top sinks to a leaf
        // along the smaller children chosen without a branch, and the last key
        // rises into it from there (it rarely rises far).
        void pushKey(std::vector<uint64_t>& heap, uint64_t key)
        {
            // The hole starts at the new end. Parents larger than `key` move down into it, and
            // `key` is written once, where the climb stops.
            size_t hole = heap.size();
            heap.push_back(key);
            while (hole > 0)
            {
                size_t parent = (hole - 1) / 2;
                // A parent no larger than `key` ends the climb, so every parent stays at most its
                // children.
                if (!(key < heap[parent]))
                    break;
                heap[hole] = heap[parent];
                hole = parent;
            }
            heap[hole] = key;
        }

        uint64_t popKey(std::vector<uint64_t>& heap)
        {
            uint64_t top = heap.front();
            uint64_t last = heap.back();
            heap.pop_back();
            const size_t size = heap.size();
            // The heap held one key, which was `top`, and nothing is left to reorder.
            if (size == 0)
                return top;
            uint64_t* keys = heap.data();
            size_t hole = 0;
            size_t child = 1;
            // Both children exist here. The comparison gives 0 or 1, which moves to the right
            // child only when it is strictly smaller, with no branch.
            while (child + 1 < size)
            {
                child += size_t(keys[child + 1] < keys[child]);
                keys[hole] = keys[child];
                hole = child;
                child = 2 * hole + 1;
            }
            // A last left child with no right sibling also fills the hole.
            if (child < size)
            {
                keys[hole] = keys[child];
                hole = child;
            }
            // `last` now climbs from the leaf hole exactly as in pushKey.
            while (hole > 0)
            {
                size_t parent = (hole - 1) / 2;
                if (!(last < keys[parent]))
                    break;
                keys[hole] = keys[parent];
                hole = parent;
            }
            keys[hole] = last;
            return top;
        }
    }

    // Bucket b is marked by 1u << b in a 32-bit mask. A power of two also keeps priority % window
    // consistent as mLowest climbs past multiples of it.
    static_assert(std::has_single_bit(PathFrontier::window) && PathFrontier::window <= 32,
                  "a bucket's bit in the occupancy mask is its priority modulo the window");

    void PathFrontier::clear()
    {
        // Visits only the set bits, lowest first, clearing each bucket's keys but keeping its
        // storage. After a spill the mask is already zero and the buckets are empty.
        for (uint32_t occupied = mOccupied; occupied != 0; occupied &= occupied - 1)
            mBuckets[size_t(std::countr_zero(occupied))].clear();
        mOccupied = 0;
        mSize = 0;
        mSpilled = false;
        mHeap.clear();
    }

    void PathFrontier::push(uint64_t priority, const Vec2<int32_t>& tile)
    {
        release_assert(tile.x >= 0 && tile.y >= 0);
        if (!mSpilled)
        {
            // An empty frontier restarts the range at this priority. For example, with mLowest 40
            // and mHighest 60, a push of 75 spans 35 and spills, while a push of 71 spans 31 and
            // fits.
            uint64_t lowest = mSize == 0 ? priority : std::min(mLowest, priority);
            uint64_t highest = mSize == 0 ? priority : std::max(mHighest, priority);
            if (highest - lowest < window)
            {
                mLowest = lowest;
                mHighest = highest;
                auto bucket = uint32_t(priority % window);
                pushKey(mBuckets[bucket], tileKey(tile));
                mOccupied |= 1u << bucket;
                mSize++;
                return;
            }
            // Having spilled, the entry falls through to the heap push below.
            spill();
        }
        // With the priority in the high bits, the greater-than ordering compares priority, then x,
        // then y, the same order the ring gives.
        mHeap.push_back(WholeKey(priority) << 64 | tileKey(tile));
        std::push_heap(mHeap.begin(), mHeap.end(), std::greater<WholeKey>());
        mSize++;
    }

    Vec2<int32_t> PathFrontier::pop()
    {
        release_assert(mSize > 0);
        mSize--;
        if (mSpilled)
        {
            std::pop_heap(mHeap.begin(), mHeap.end(), std::greater<WholeKey>());
            auto key = uint64_t(mHeap.back());
            mHeap.pop_back();
            return tileOf(key);
        }

        // The first occupied bucket from the lowest priority's on, round the
        // ring: every entry lies within the window above mLowest.
        auto first = uint32_t(mLowest % window);
        // Rotating right by `first` brings bucket `first` to bit 0. For example, with mLowest 40,
        // first is 8; if bucket 10 is the next occupied one, ahead is 2, mLowest becomes 42 and
        // bucket 10 is taken.
        auto ahead = uint32_t(std::countr_zero(std::rotr(mOccupied, int(first))));
        // mHighest is not lowered here, so later span checks measure against the largest priority
        // pushed since the frontier was last empty.
        mLowest += ahead;
        auto bucket = (first + ahead) % window;

        std::vector<uint64_t>& heap = mBuckets[bucket];
        uint64_t key = popKey(heap);
        // The bit is dropped only once its bucket is empty.
        if (heap.empty())
            mOccupied &= ~(1u << bucket);
        return tileOf(key);
    }

    void PathFrontier::spill()
    {
        mHeap.clear();
        auto first = uint32_t(mLowest % window);
        // Every ring entry lies within [mLowest, mLowest + window - 1], so the bucket reached
        // after `ahead` steps holds exactly priority mLowest + ahead.
        for (uint32_t ahead = 0; ahead < window; ahead++)
        {
            std::vector<uint64_t>& bucket = mBuckets[(first + ahead) % window];
            for (uint64_t key : bucket)
                mHeap.push_back(WholeKey(mLowest + ahead) << 64 | key);
            bucket.clear();
        }
        // std::greater puts the smallest whole key at the front, making this a min-heap.
        std::make_heap(mHeap.begin(), mHeap.end(), std::greater<WholeKey>());
        mOccupied = 0;
        mSpilled = true;
    }
}
