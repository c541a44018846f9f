/*
 * Keeps a grid of item cells in which an item covering several cells is copied into each of them,
 * every copy knowing its own cell and its item's corner cell, and only the corner copy marked
 * real. Placing checks the whole footprint and reports the distinct items in the way, removing
 * clears the footprint found from the corner, and the exchange with a held item combines the two.
 * Each successful placement or removal reports the removed and added item to the change callback,
 * which must be set. Loading refuses a grid whose size, cell rule or corner layout differs from
 * this one's and then leaves the grid as it was.
 */
#include <apps/ombrevel/kzworld/basicinventory.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/misc/assert.h>

#include <algorithm>
#include <set>

namespace KzWorld
{
    BasicInventory::BasicInventory(int32_t width, int32_t height, bool treatAllItemsAs1by1)
        : mWidth(width), mHeight(height), mTreatAllItemsAs1by1(treatAllItemsAs1by1)
    {
        // The 255 limit lets every coordinate fit the cells' 8-bit mInvX and mInvY.
        release_assert(width > 0 && height > 0 && width <= 255 && height <= 255);
        mCells.resize(static_cast<size_t>(width * height));
        for (int32_t y = 0; y < mHeight; y++)
        {
            for (int32_t x = 0; x < mWidth; x++)
            {
                cell(x, y).mInvX = static_cast<uint8_t>(x);
                cell(x, y).mInvY = static_cast<uint8_t>(y);
            }
        }
    }

    const Item& BasicInventory::getItem(int32_t x, int32_t y) const
    {
        release_assert(isInside(x, y));
        // Cells are stored row by row: in a grid 10 wide, cell (3, 2) is at 23.
        return mCells[static_cast<size_t>(x + y * mWidth)];
    }

    // Any item covers at least one cell, even one that reports a zero size, so it always covers
    // its corner.
    std::pair<int32_t, int32_t> BasicInventory::footprint(const Item& item) const
    {
        if (mTreatAllItemsAs1by1)
            return {1, 1};
        auto [width, height] = item.getInvSize();
        return {std::max(width, 1), std::max(height, 1)};
    }

    void BasicInventory::notifyChanged(const Item& removed, const Item& added)
    {
        release_assert(mChangedCallback);
        mChangedCallback(removed, added);
    }

    // A position that would let the item stick out is moved inside: in a 10 by 4 grid a 2 by 3
    // item asked at (9, 3) is tried at (8, 1). The set holds each blocking item once however many
    // of its cells lie in the way, ordered by row then column, and the grid is left untouched when
    // anything blocks.
    PlaceItemResult BasicInventory::placeItem(const Item& item, int32_t x, int32_t y)
    {
        auto [width, height] = footprint(item);
        if (width > mWidth || height > mHeight)
            return {PlaceItemResult::Type::blocked, {}};

        x = std::min(std::max(x, 0), mWidth - width);
        y = std::min(std::max(y, 0), mHeight - height);

        // Ordered by (row, column) of the blocking items' corners.
        std::set<std::pair<int32_t, int32_t>> blockingCorners;
        for (int32_t row = y; row < y + height; row++)
        {
            for (int32_t column = x; column < x + width; column++)
            {
                const Item& occupant = cell(column, row);
                if (!occupant.isEmpty())
                    blockingCorners.emplace(occupant.mCornerY, occupant.mCornerX);
            }
        }
        if (!blockingCorners.empty())
        {
            PlaceItemResult result{PlaceItemResult::Type::blocked, {}};
            for (auto [cornerY, cornerX] : blockingCorners)
                result.blockedBy.push_back(&getItem(cornerX, cornerY));
            return result;
        }

        for (int32_t row = y; row < y + height; row++)
        {
            for (int32_t column = x; column < x + width; column++)
            {
                Item& target = cell(column, row);
                target = item;
                // Every copy starts unreal and takes its own cell's coordinates; the corner is
                // marked real afterwards.
                target.mIsReal = false;
                target.mCornerX = x;
                target.mCornerY = y;
                target.mInvX = static_cast<uint8_t>(column);
                target.mInvY = static_cast<uint8_t>(row);
            }
        }
        cell(x, y).mIsReal = true;

        notifyChanged(Item(), item);
        return {PlaceItemResult::Type::success, {}};
    }

    // Any cell of an item removes all of it, since clearing starts from the corner: a 2 by 3 item
    // with corner (8, 1) asked at (9, 2) clears columns 8 to 9, rows 1 to 3. Returns the copy held
    // by the asked cell; an outside or empty cell returns an empty item and reports nothing.
    Item BasicInventory::remove(int32_t x, int32_t y)
    {
        if (!isInside(x, y))
            return Item();
        Item removed = cell(x, y);
        if (removed.isEmpty())
            return Item();

        auto [width, height] = footprint(removed);
        auto [cornerX, cornerY] = removed.getCornerCoords();
        for (int32_t row = cornerY; row < cornerY + height; row++)
        {
            for (int32_t column = cornerX; column < cornerX + width; column++)
                cell(column, row) = Item();
        }

        notifyChanged(removed, Item());
        return removed;
    }

    // An empty hand picks up the item at the cell; a free footprint takes the held item; exactly
    // one item in the way is exchanged with it. With two or more in the way, or an item larger
    // than the grid, nothing changes.
    void BasicInventory::swapItem(Item& held, int32_t x, int32_t y)
    {
        if (!isInside(x, y))
            return;

        if (held.isEmpty())
        {
            held = remove(x, y);
            return;
        }

        PlaceItemResult result = placeItem(held, x, y);
        if (result.succeeded())
        {
            held = Item();
        }
        else if (result.blockedBy.size() == 1)
        {
            Item toPlace = held;
            const Item& blocking = *result.blockedBy.front();
            // Taking the only blocker away frees the footprint, and the retry uses the same
            // position, so it must succeed.
            held = remove(blocking.mCornerX, blocking.mCornerY);
            PlaceItemResult finalPlaceResult = placeItem(toPlace, x, y);
            release_assert(finalPlaceResult.succeeded());
        }
    }

    // Each tried position goes through placeItem, which moves positions near the edges inside, so
    // a scan may try the same place more than once; only the success reports a change.
    bool BasicInventory::autoPlaceItem(const Item& item, PlacementCheckOrder order)
    {
        auto placedAt = [&](int32_t x, int32_t y) { return placeItem(item, x, y).succeeded(); };

        if (order == PlacementCheckOrder::automatic)
        {
            auto [width, height] = mTreatAllItemsAs1by1 ? std::make_pair(1, 1) : item.getInvSize();
            if (width == 1 && height == 1)
                order = PlacementCheckOrder::fromBottomLeft;
            else if (width == 2 && height == 2)
                order = PlacementCheckOrder::twoByTwo;
            else if (width == 1 && height == 2)
                order = PlacementCheckOrder::oneByTwo;
            else
                order = PlacementCheckOrder::fromTopLeft;
        }

        switch (order)
        {
            case PlacementCheckOrder::fromBottomLeft:
                for (int32_t y = mHeight - 1; y >= 0; y--)
                    for (int32_t x = 0; x < mWidth; x++)
                        if (placedAt(x, y))
                            return true;
                return false;

            case PlacementCheckOrder::fromTopLeft:
                for (int32_t y = 0; y < mHeight; y++)
                    for (int32_t x = 0; x < mWidth; x++)
                        if (placedAt(x, y))
                            return true;
                return false;

            case PlacementCheckOrder::fromBottomRight:
                for (int32_t y = mHeight - 1; y >= 0; y--)
                    for (int32_t x = mWidth - 1; x >= 0; x--)
                        if (placedAt(x, y))
                            return true;
                return false;

            case PlacementCheckOrder::oneByTwo:
                // Rows are tried two apart from the second last row down, then from the third
                // last: a height of 4 tries rows 2 and 0, then row 1, each column right to left.
                for (int32_t firstRow : {mHeight - 2, mHeight - 3})
                    for (int32_t y = firstRow; y >= 0; y -= 2)
                        for (int32_t x = mWidth - 1; x >= 0; x--)
                            if (placedAt(x, y))
                                return true;
                return false;

            // Three passes: even-spaced columns from the second last leftward over rows 0, 2, ...;
            // then odd columns over rows from the second last upward two at a time; then every
            // column of the odd rows.
            case PlacementCheckOrder::twoByTwo:
                for (int32_t x = mWidth - 2; x >= 0; x -= 2)
                    for (int32_t y = 0; y < mHeight; y += 2)
                        if (placedAt(x, y))
                            return true;
                for (int32_t y = mHeight - 2; y >= 0; y -= 2)
                    for (int32_t x = 1; x < mWidth; x += 2)
                        if (placedAt(x, y))
                            return true;
                for (int32_t y = 1; y < mHeight; y += 2)
                    for (int32_t x = 0; x < mWidth; x++)
                        if (placedAt(x, y))
                            return true;
                return false;

            default: invalid_enum(PlacementCheckOrder, order);
        }
    }

    // Gold counts room rather than shape: an empty cell holds a full stack and a gold cell what
    // its stack still lacks. With a largest stack of 5000, two empty cells and one cell of 4000
    // give 11000; the sum is 64-bit so a large grid cannot overflow it.
    bool BasicInventory::canFitItem(const Item& item) const
    {
        if (item.getType() == ItemType::gold)
        {
            int32_t largestStack = item.getMaxCount();
            int64_t capacity = 0;
            for (const Item& occupant : mCells)
            {
                if (occupant.isEmpty())
                    capacity += largestStack;
                else if (occupant.getType() == ItemType::gold)
                    capacity += largestStack - occupant.mCount;
            }
            return item.mCount <= capacity;
        }

        // Other items need a fully empty footprint; only positions where it fits inside the grid
        // are tried, without moving any.
        auto [width, height] = footprint(item);
        for (int32_t y = 0; y + height <= mHeight; y++)
        {
            for (int32_t x = 0; x + width <= mWidth; x++)
            {
                bool free = true;
                for (int32_t row = y; row < y + height && free; row++)
                    for (int32_t column = x; column < x + width && free; column++)
                        free = getItem(column, row).isEmpty();
                if (free)
                    return true;
            }
        }
        return false;
    }

    void BasicInventory::save(KzSaveGame::GameSaver& saver) const
    {
        // Width, height, the cells row by row, then the cell rule; load reads the same order.
        saver.save(mWidth);
        saver.save(mHeight);
        for (const Item& item : mCells)
            item.save(saver);
        saver.save(mTreatAllItemsAs1by1);
    }

    void BasicInventory::load(KzSaveGame::GameLoader& loader)
    {
        // The sizes are fixed by the owner: a save with other ones is damaged or
        // foreign, and its cells would not fit.
        int32_t width = loader.load<int32_t>();
        int32_t height = loader.load<int32_t>();
        if (width != mWidth || height != mHeight)
            throw Serial::LoadError("inventory grid size differs from the grid's own");

        // Cells are read into a separate vector so a failing read leaves the grid's own cells
        // untouched.
        std::vector<Item> cells(static_cast<size_t>(width * height));
        for (Item& item : cells)
            item.load(loader);
        bool treatAllItemsAs1by1 = loader.load<bool>();
        if (treatAllItemsAs1by1 != mTreatAllItemsAs1by1)
            throw Serial::LoadError("inventory grid cell rule differs from the grid's own");

        // The check reads mCells, so the loaded cells are swapped in for it and swapped back out
        // when they fail.
        std::swap(mCells, cells);
        if (!cellsFormWholeItems())
        {
            std::swap(mCells, cells);
            throw Serial::LoadError("inventory cells do not form whole items inside the grid");
        }
    }

    bool BasicInventory::cellsFormWholeItems() const
    {
        // Every later removal and exchange relies on these: each occupied cell
        // knows its place and points at a corner whose item covers exactly the
        // cells that point at it, all inside the grid.
        for (int32_t y = 0; y < mHeight; y++)
        {
            for (int32_t x = 0; x < mWidth; x++)
            {
                const Item& item = getItem(x, y);
                if (item.isEmpty())
                    continue;
                // A copy must sit on the cell it names.
                if (item.mInvX != x || item.mInvY != y)
                    return false;

                auto [width, height] = footprint(item);
                int32_t cornerX = item.mCornerX;
                int32_t cornerY = item.mCornerY;
                // Compared without adding: a saved corner may be anything, and the
                // sum could overflow. Past this check the sums stay inside the grid.
                if (cornerX < 0 || cornerY < 0 || cornerX > mWidth - width || cornerY > mHeight - height)
                    return false;
                // The cell must lie inside the footprint its corner names.
                if (x < cornerX || x >= cornerX + width || y < cornerY || y >= cornerY + height)
                    return false;

                // Only the corner copy may be real.
                bool isCorner = x == cornerX && y == cornerY;
                if (item.mIsReal != isCorner)
                    return false;

                // The corner must name itself and hold the same base item as this cell.
                const Item& corner = getItem(cornerX, cornerY);
                if (corner.isEmpty() || corner.mCornerX != cornerX || corner.mCornerY != cornerY ||
                    corner.mBaseId != item.mBaseId)
                    return false;

                // From the corner, every cell of the footprint must be occupied and point back at
                // it; with the per-cell checks this keeps footprints from overlapping.
                if (isCorner)
                {
                    for (int32_t row = cornerY; row < cornerY + height; row++)
                    {
                        for (int32_t column = cornerX; column < cornerX + width; column++)
                        {
                            const Item& covered = getItem(column, row);
                            if (covered.isEmpty() || covered.mCornerX != cornerX || covered.mCornerY != cornerY)
                                return false;
                        }
                    }
                }
            }
        }
        return true;
    }
}
