#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Level
{
    /// The SOL table: one flag byte per pillar; bit 0 set blocks movement.
    /// Read-only once built; any thread may read it.
    class Sol
    {
    public:
        Sol() = default;
        /// The SOL file of that name, read through the file layer (a disk file of the
        /// name comes before the archive entry); a file that cannot be opened,
        /// or one larger than KzIO::KzFileObject::maxWholeFileSize, gives an
        /// empty table.
        explicit Sol(const std::string& path);
        static Sol parse(std::span<const uint8_t> file);

        /// False for an index at or beyond the table: what we know nothing of
        /// cannot be walked on.
        bool passable(size_t index) const { return index < mData.size() && (mData[index] & 1) == 0; }
        size_t size() const { return mData.size(); }

    private:
        std::vector<uint8_t> mData;
    };
}
