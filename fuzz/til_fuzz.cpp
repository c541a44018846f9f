// Arbitrary bytes as a TIL file: every tile of the table can be read.

#include <components/level/tileset.h>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Level::TileSet tileSet = Level::TileSet::parse(std::span<const uint8_t>(data, size));
    if (tileSet.size() != size / 8)
        __builtin_trap();
    int64_t sum = 0;
    for (size_t i = 0; i < tileSet.size(); i++)
        for (int16_t pillar : tileSet[i])
            sum += pillar;
    return sum == INT64_MIN;
}
