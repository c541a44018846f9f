#include <components/level/sol.h>

namespace Level
{
    Sol Sol::parse(std::span<const uint8_t> file)
    {
        Sol sol;
        sol.mData.assign(file.begin(), file.end());
        return sol;
    }
}
