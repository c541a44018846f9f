/*
 * Gives each inventory place its fixed grid size, and checks, saves and loads cell targets.
 * isValid tests the type's range before it asks gridSizeOf, and load overwrites the target only
 * after every value it read passes isValid.
 */
#include <apps/ombrevel/kzworld/equiptarget.h>

#include <components/misc/assert.h>
#include <components/serial/loader.h>

namespace KzWorld
{
    EquipTargetGridSize gridSizeOf(EquipTargetType type)
    {
        switch (type)
        {
            case EquipTargetType::inventory: return {10, 4};
            case EquipTargetType::belt: return {8, 1};
            case EquipTargetType::head:
            case EquipTargetType::body:
            case EquipTargetType::leftRing:
            case EquipTargetType::rightRing:
            case EquipTargetType::leftHand:
            case EquipTargetType::rightHand:
            case EquipTargetType::amulet:
            case EquipTargetType::cursor: return {1, 1};
        }
        invalid_enum(EquipTargetType, type);
    }

    bool EquipTarget::isValid() const
    {
        // Checked first, so gridSizeOf never receives a value outside the enum.
        if (static_cast<uint8_t>(type) >= equipTargetTypeCount)
            return false;
        EquipTargetGridSize size = gridSizeOf(type);
        // E.g. on the 8 x 1 belt, cell (7, 0) is valid and (7, 1) is not.
        return posX >= 0 && posX < size.width && posY >= 0 && posY < size.height;
    }

    void EquipTarget::save(Serial::Saver& saver) const
    {
        saver.save(static_cast<uint8_t>(type));
        saver.save(posX);
        saver.save(posY);
    }

    void EquipTarget::load(Serial::Loader& loader)
    {
        // Reads into a local, so a throw from a read or from the check leaves this target
        // unchanged.
        EquipTarget target;
        target.type = static_cast<EquipTargetType>(loader.load<uint8_t>());
        target.posX = loader.load<int32_t>();
        target.posY = loader.load<int32_t>();
        if (!target.isValid())
            throw Serial::LoadError("inventory target outside the inventory");
        *this = target;
    }
}
