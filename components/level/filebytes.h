#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KzIO
{
    class KzFileObject;
}

namespace Level
{
    /// Up to `size` bytes from the current position of `file`, read in pieces
    /// so that memory follows the bytes that really arrive, not a size that a
    /// damaged archive entry may claim; stops at the first short read. Always
    /// makes at least one read, so an invalid file reports itself.
    std::vector<uint8_t> readFileBytes(KzIO::KzFileObject& file, size_t size);
}
