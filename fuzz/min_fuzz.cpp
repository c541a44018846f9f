// Arbitrary bytes as a MIN file of either pillar size: every entry of every
// pillar can be read.

#include <components/level/min.h>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the path, and so the pillar size.
    size_t entries = Level::Min::entriesPerPillar(data[0] & 1 ? "levels/towndata/town.min" : "levels/l1data/l1.min");
    Level::Min min = Level::Min::parse(std::span<const uint8_t>(data + 1, size - 1), entries);
    if (min.size() != (size - 1) / (2 * entries))
        __builtin_trap();
    int64_t sum = 0;
    for (size_t i = 0; i < min.size(); i++)
    {
        Level::MinPillar pillar(min[i], true, int32_t(i));
        for (int32_t entry = 0; entry < int32_t(pillar.size()); entry++)
            sum += pillar[entry];
    }
    return sum < 0;
}
