#pragma once

#include <compare>
#include <cstdint>

namespace Serial
{
    class Loader;
    class Saver;
}

namespace KzWorld
{
    /// The ten places of a character's inventory.
    enum class EquipTargetType : uint8_t
    {
        inventory = 0, ///< 10 x 4, any item
        belt = 1,      ///< 8 x 1, belt items
        head = 2,
        body = 3,
        leftRing = 4,
        rightRing = 5,
        leftHand = 6,
        rightHand = 7,
        amulet = 8,
        cursor = 9, ///< the item held on the mouse cursor
    };

    constexpr uint8_t equipTargetTypeCount = 10;

    /// The fixed grid size of a place: 10 x 4, 8 x 1, or 1 x 1.
    struct EquipTargetGridSize
    {
        int32_t width;
        int32_t height;
    };
    EquipTargetGridSize gridSizeOf(EquipTargetType type);

    /// One cell of one place of a character's inventory: how the interface and
    /// the network name inventory cells. A plain value, ordered by type, then
    /// column, then row.
    struct EquipTarget
    {
        EquipTargetType type = EquipTargetType::inventory;
        int32_t posX = 0; ///< column in that place's grid
        int32_t posY = 0; ///< row

        /// Whether the type names a place and the cell lies inside its grid.
        bool isValid() const;

        void save(Serial::Saver& saver) const;
        /// Reads uint8 type, int32 column, int32 row. A type above 9 or a cell
        /// outside that place's grid is a failed load (Serial::LoadError): targets
        /// arrive from peers.
        void load(Serial::Loader& loader);

        auto operator<=>(const EquipTarget&) const = default;
    };
}
