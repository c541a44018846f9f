#include <apps/ombrevel/kzworld/pathfrontier.h>

#include <algorithm>
#include <bit>
#include <functional>

#include <components/misc/assert.h>

namespace KzWorld
{
    static_assert(std::has_single_bit(PathFrontier::window) && PathFrontier::window <= 32,
                  "a bucket's bit in the occupancy mask is its priority modulo the window");

    void PathFrontier::clear()
    {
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
            uint64_t lowest = mSize == 0 ? priority : std::min(mLowest, priority);
            uint64_t highest = mSize == 0 ? priority : std::max(mHighest, priority);
            if (highest - lowest < window)
            {
                mLowest = lowest;
                mHighest = highest;
                auto bucket = uint32_t(priority % window);
                std::vector<uint64_t>& heap = mBuckets[bucket];
                heap.push_back(tileKey(tile));
                std::push_heap(heap.begin(), heap.end(), std::greater<uint64_t>());
                mOccupied |= 1u << bucket;
                mSize++;
                return;
            }
            spill();
        }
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
        auto ahead = uint32_t(std::countr_zero(std::rotr(mOccupied, int(first))));
        mLowest += ahead;
        auto bucket = (first + ahead) % window;

        std::vector<uint64_t>& heap = mBuckets[bucket];
        std::pop_heap(heap.begin(), heap.end(), std::greater<uint64_t>());
        uint64_t key = heap.back();
        heap.pop_back();
        if (heap.empty())
            mOccupied &= ~(1u << bucket);
        return tileOf(key);
    }

    void PathFrontier::spill()
    {
        mHeap.clear();
        auto first = uint32_t(mLowest % window);
        for (uint32_t ahead = 0; ahead < window; ahead++)
        {
            std::vector<uint64_t>& bucket = mBuckets[(first + ahead) % window];
            for (uint64_t key : bucket)
                mHeap.push_back(WholeKey(mLowest + ahead) << 64 | key);
            bucket.clear();
        }
        std::make_heap(mHeap.begin(), mHeap.end(), std::greater<WholeKey>());
        mOccupied = 0;
        mSpilled = true;
    }
}
