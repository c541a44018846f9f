/*
 * Maps a spell id to its entry in the icon table, checking the id against the table's bounds.
 */
#include <apps/ombrevel/kzworld/spelldata.h>

namespace KzWorld
{
    std::optional<int32_t> SpellData::getFrameIndex(SpellId spell)
    {
        static constexpr std::array<int32_t, 37> spellFrameLUT = {
            1,  1,  2,  3,  4,  5,  6,  7,  8,  9,  28, 13, 12, 18, 16, 14, 18, 19, 11,
            20, 15, 21, 23, 24, 25, 22, 26, 29, 37, 38, 39, 42, 41, 40, 10, 36, 30,
        };
        const auto index = static_cast<int32_t>(spell);
        // Negative ids and ids from 37 up fall outside the table and give an empty result.
        if (index < 0 || index >= static_cast<int32_t>(spellFrameLUT.size()))
            return std::nullopt;
        return spellFrameLUT[static_cast<size_t>(index)];
    }

}
