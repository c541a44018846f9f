#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzworld/item.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    /// The outcome of a placement. A blocked placement changed nothing.
    struct PlaceItemResult
    {
        enum class Type
        {
            success,
            blocked,
        };

        Type type = Type::success;
        /// The corner cells of the items in the way, in row-major order.
        std::vector<const Item*> blockedBy;

        bool succeeded() const { return type == Type::success; }
    };

    /// How autoPlaceItem scans a grid for a free place.
    enum class PlacementCheckOrder
    {
        fromBottomLeft = 0,
        fromTopLeft = 1,
        fromBottomRight = 2,
        oneByTwo = 3,
        twoByTwo = 4,
        automatic = 5, ///< by the item's footprint; what every caller asks for
    };

    /// One rectangular grid of item cells. An item covering several cells is
    /// copied into each of them, only the copy in its top-left (corner) cell
    /// being real, so any cell reads as the whole item. Reports every placement
    /// and removal through the change callback, which the owner must set before
    /// the first change. The scan orders are part of the simulation. Game thread
    /// only.
    class BasicInventory
    {
    public:
        using ChangedCallback = std::function<void(const Item& removed, const Item& added)>;

        /// `treatAllItemsAs1by1`: every item takes one cell whatever its size.
        BasicInventory(int32_t width, int32_t height, bool treatAllItemsAs1by1);

        void setChangedCallback(ChangedCallback callback) { mChangedCallback = std::move(callback); }

        /// Puts the item's corner at (x, y), moved into the grid when it would stick
        /// out, or reports what is in the way. An item larger than the grid is
        /// blocked by nothing and never placed.
        PlaceItemResult placeItem(const Item& item, int32_t x, int32_t y);
        /// Takes out the item covering (x, y), whichever of its cells is named, and
        /// returns the copy from that cell. An empty cell, or one outside the grid,
        /// gives an empty item and changes nothing.
        Item remove(int32_t x, int32_t y);
        /// The cursor exchange at one cell: picks up, puts down, or swaps with the
        /// one item in the way; with two or more in the way, or a cell outside the
        /// grid, nothing changes.
        void swapItem(Item& held, int32_t x, int32_t y);
        /// Places the item at the first free place of the order's scan.
        bool autoPlaceItem(const Item& item, PlacementCheckOrder order);
        /// Gold: whether the amount fits into existing stacks and empty cells.
        /// Anything else: whether some place is free for its footprint.
        bool canFitItem(const Item& item) const;

        void save(KzSaveGame::GameSaver& saver) const;
        /// Reads the saved cells. A size or flag other than this grid's, or cells
        /// that do not form whole, non-overlapping items inside the grid, is a
        /// failed load (Serial::LoadError) that leaves the grid as it was.
        void load(KzSaveGame::GameLoader& loader);

        bool isInside(int32_t x, int32_t y) const { return x >= 0 && x < mWidth && y >= 0 && y < mHeight; }
        /// The cell at (x, y), which must lie inside the grid.
        const Item& getItem(int32_t x, int32_t y) const;
        int32_t width() const { return mWidth; }
        int32_t height() const { return mHeight; }
        bool treatsAllItemsAs1by1() const { return mTreatAllItemsAs1by1; }

    private:
        /// Cells the item covers here; at least 1 x 1, so that no table value can
        /// make a placement write nothing but a corner flag.
        std::pair<int32_t, int32_t> footprint(const Item& item) const;
        Item& cell(int32_t x, int32_t y) { return mCells[static_cast<size_t>(x + y * mWidth)]; }
        void notifyChanged(const Item& removed, const Item& added);
        bool cellsFormWholeItems() const;

        ChangedCallback mChangedCallback;
        /// Row-major: (x, y) is element x + y * mWidth.
        std::vector<Item> mCells;
        int32_t mWidth;
        int32_t mHeight;
        bool mTreatAllItemsAs1by1;
    };
}
