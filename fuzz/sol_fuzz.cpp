// Arbitrary bytes as a SOL file: passability of any index, in the table or
// beyond it.

#include <components/level/sol.h>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Level::Sol sol = Level::Sol::parse(std::span<const uint8_t>(data, size));
    size_t passable = 0;
    for (size_t i = 0; i <= sol.size() + 1; i++)
        passable += sol.passable(i);
    if (passable > sol.size() || sol.passable(SIZE_MAX))
        __builtin_trap();
    return 0;
}
