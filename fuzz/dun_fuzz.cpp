// Arbitrary bytes as a DUN file: either a grid whose every tile can be read,
// or DunError.

#include <components/level/dun.h>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        Level::Dun dun = Level::Dun::parse(std::span<const uint8_t>(data, size));
        // A bounded corner and the last tile: a large grid is all zero past the
        // few bytes an input can hold.
        int64_t sum = 0;
        for (int32_t y = 0; y < dun.height() && y < 64; y++)
            for (int32_t x = 0; x < dun.width() && x < 64; x++)
                sum += dun.get(x, y);
        if (dun.width() > 0 && dun.height() > 0)
            sum += dun.get(dun.width() - 1, dun.height() - 1);
        // The town assembly must clip whatever size a sector file has.
        Level::Dun town = Level::Dun::getTown(dun, dun, dun, dun);
        if (town.width() != 48 || town.height() != 48 || sum == INT64_MIN)
            __builtin_trap();
    }
    catch (const Level::DunError&)
    {
    }
    return 0;
}
