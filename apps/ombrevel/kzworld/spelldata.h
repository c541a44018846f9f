#pragma once

#include <apps/ombrevel/kzworld/spellids.h>

#include <array>
#include <cstdint>
#include <optional>

namespace KzWorld
{
    /// The fixed spell tables that the interface draws by: which icon shows a
    /// spell and in which order the spell book lists spells. Constant data; any
    /// thread.
    struct SpellData
    {
        /// The spell's entry of the icon table, counted from 1: the interface
        /// draws frame (entry - 1) of both spell icon sprites. Empty for an id
        /// past the table, which a save or a peer can hold.
        static std::optional<int32_t> getFrameIndex(SpellId spell);

        static constexpr int32_t spellbookPages = 4;
        static constexpr int32_t spellbookRowsPerPage = 7;

        /// The spell book's spells, page by page; entry 0 stands for the
        /// player's class skill, which differs by class.
        static constexpr std::array<SpellId, spellbookPages* spellbookRowsPerPage> spellbookLUT = {
            SpellId(0),  SpellId(1),  SpellId(30), SpellId(31), SpellId(2),  SpellId(34), SpellId(20), //
            SpellId(32), SpellId(6),  SpellId(33), SpellId(3),  SpellId(7),  SpellId(4),  SpellId(8),  //
            SpellId(10), SpellId(11), SpellId(29), SpellId(12), SpellId(15), SpellId(14), SpellId(13), //
            SpellId(18), SpellId(21), SpellId(23), SpellId(24), SpellId(36), SpellId(35), SpellId(25), //
        };
    };
}
