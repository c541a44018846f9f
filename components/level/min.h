#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <components/misc/assert.h>

namespace Level
{
    /// The MIN table: every pillar as a column of entries, pairs of (left, right)
    /// halves of 32-pixel bands from the top band down to the floor. The low 12
    /// bits of an entry are a tile CEL frame plus 1 (0: that half is empty).
    /// Read-only once built; any thread may read it.
    class Min
    {
    public:
        Min() = default;
        /// The MIN file of that name, read through the file layer (a disk file of the
        /// name comes before the archive entry); a file that cannot be opened,
        /// or one larger than KzIO::KzFileObject::maxWholeFileSize, gives an
        /// empty table.
        explicit Min(const std::string& path);
        /// Pillars of entriesPerPillar entries each; a trailing part pillar is
        /// ignored. entriesPerPillar must not be 0.
        static Min parse(std::span<const uint8_t> file, size_t entriesPerPillar);
        /// 16 for paths ending in "l4.min" or "town.min" (exactly, case
        /// included), 10 for every other.
        static size_t entriesPerPillar(std::string_view path);

        /// `index` must be below size().
        std::span<const int16_t> operator[](size_t index) const
        {
            release_assert(index < size());
            return std::span<const int16_t>(mEntries).subspan(index * mEntriesPerPillar, mEntriesPerPillar);
        }
        size_t size() const { return mEntriesPerPillar == 0 ? 0 : mEntries.size() / mEntriesPerPillar; }

    private:
        // All pillars back to back: one allocation for the whole table.
        std::vector<int16_t> mEntries;
        size_t mEntriesPerPillar = 0;
    };

    /// One pillar as a level map hands it out: its entries (owned by the level's
    /// Min or by the shared empty pillar), whether actors may pass it, and its
    /// index in the MIN table (-1 for an empty tile). A small value, valid
    /// while its level lives.
    class MinPillar
    {
    public:
        MinPillar(std::span<const int16_t> entries, bool passable, int32_t index)
            : mEntries(entries), mPassable(passable), mIndex(index)
        {
        }

        size_t size() const { return mEntries.size(); }
        /// Zero-extended: bits 12 to 15 must not make an entry negative.
        /// `entry` must be below size().
        uint16_t operator[](int32_t entry) const
        {
            release_assert(entry >= 0 && size_t(entry) < mEntries.size());
            return uint16_t(mEntries[size_t(entry)]);
        }
        bool passable() const { return mPassable; }
        int32_t index() const { return mIndex; }

    private:
        std::span<const int16_t> mEntries;
        bool mPassable;
        int32_t mIndex;
    };
}
