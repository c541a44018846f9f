#pragma once

#include <components/cel/colour.h>
#include <components/misc/assert.h>

#include <array>
#include <cstdint>
#include <string>

namespace Cel
{
    /// A 256-entry palette, the colours that sprite data indexes. A plain
    /// value, any thread that owns it. Every entry is visible.
    class Pal
    {
    public:
        /// 256 default (opaque black) entries.
        Pal() = default;
        /// Reads a 768-byte PAL file (red, green, blue per entry, 8-bit values)
        /// through the file layer. Bytes the file lacks leave their component
        /// at the default; a missing file leaves the whole palette default.
        explicit Pal(const std::string& path);

        const Colour& operator[](uint64_t index) const
        {
            release_assert(index < mColours.size());
            return mColours[index];
        }

    private:
        std::array<Colour, 256> mColours{};
    };
}
