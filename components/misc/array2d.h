#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Misc
{
    /// A width x height grid of values, element (x, y) at index x + y * width,
    /// row after row in one vector. A plain value; whoever holds one decides
    /// which thread uses it. resize() keeps the storage it already has, so a
    /// grid refilled every frame for the same or a smaller size allocates
    /// nothing.
    template <typename T> class Array2D
    {
    public:
        Array2D() = default;
        /// Both sides below 0 count as 0.
        Array2D(int32_t width, int32_t height, const T& value = T()) { resize(width, height, value); }

        int32_t width() const { return mWidth; }
        int32_t height() const { return mHeight; }
        size_t size() const { return mData.size(); }

        /// No bounds check: the caller keeps 0 <= x < width and 0 <= y < height.
        T& get(int32_t x, int32_t y) { return mData[index(x, y)]; }
        const T& get(int32_t x, int32_t y) const { return mData[index(x, y)]; }
        bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }

        /// Element x + y * width; no bounds check.
        T& operator[](size_t i) { return mData[i]; }
        const T& operator[](size_t i) const { return mData[i]; }

        /// Gives the grid a new size with every element `value`; the elements
        /// that stay are assigned, not rebuilt.
        void resize(int32_t width, int32_t height, const T& value = T())
        {
            mWidth = width > 0 && height > 0 ? width : 0;
            mHeight = width > 0 && height > 0 ? height : 0;
            mData.assign(size_t(mWidth) * size_t(mHeight), value);
        }

        auto begin() { return mData.begin(); }
        auto end() { return mData.end(); }
        auto begin() const { return mData.begin(); }
        auto end() const { return mData.end(); }

    private:
        size_t index(int32_t x, int32_t y) const { return size_t(x) + size_t(y) * size_t(mWidth); }

        std::vector<T> mData;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
    };
}
