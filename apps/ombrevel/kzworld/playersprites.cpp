/*
 * Picks the armour and weapon letters of a hero's sprite file from the worn items, and joins them
 * with the class into the file's path. weaponCode sorts the two hands into empty, one item, mace,
 * matching pair or shield pair, and hands each case to one of three letter tables.
 */
#include <apps/ombrevel/kzworld/playersprites.h>

#include <apps/ombrevel/kzworld/item.h>

namespace KzWorld
{
    namespace
    {
        // The equip location value that marks an item held in both hands.
        constexpr int32_t twoHanded = 2;

        std::string singleHandCode(const Item& item)
        {
            switch (item.getType())
            {
                case ItemType::sword: return "s";
                // An axe with any other equip location is drawn with the sword sprites.
                case ItemType::axe: return item.getEquipLoc() == twoHanded ? "a" : "s";
                case ItemType::bow: return "b";
                case ItemType::mace: return "m";
                case ItemType::shield: return "u";
                default: return "n";
            }
        }

        std::string withShieldCode(const Item& other)
        {
            switch (other.getType())
            {
                case ItemType::sword:
                case ItemType::axe: return "d";
                case ItemType::bow: return "b";
                case ItemType::staff: return "t";
                default: return "u";
            }
        }

        std::string sameTypeCode(ItemType type)
        {
            switch (type)
            {
                // A two-handed sword has no sprites of its own.
                case ItemType::sword: return "s";
                case ItemType::axe: return "a";
                case ItemType::bow: return "b";
                case ItemType::staff: return "t";
                case ItemType::shield: return "u";
                default: return "n";
            }
        }
    }

    std::string armourCode(const Item& body)
    {
        switch (body.getType())
        {
            case ItemType::mediumArmor: return "m";
            case ItemType::heavyArmor: return "h";
            default: return "l";
        }
    }

    std::string weaponCode(const Item& leftHand, const Item& rightHand)
    {
        if (leftHand.isEmpty() && rightHand.isEmpty())
            return "n";
        if (rightHand.isEmpty())
            return singleHandCode(leftHand);
        if (leftHand.isEmpty())
            return singleHandCode(rightHand);

        ItemType left = leftHand.getType();
        ItemType right = rightHand.getType();
        // Checked before the pair rules, so a mace with a shield, or a mace in each hand, gives
        // "h" rather than "u" or the "n" that sameTypeCode would give.
        if (left == ItemType::mace || right == ItemType::mace)
            return "h";
        if (left == right)
            return sameTypeCode(left);
        // A sword in the left hand and a shield in the right gives withShieldCode(sword), "d"; a
        // shield in each hand already returned "u" above.
        if (right == ItemType::shield)
            return withShieldCode(leftHand);
        if (left == ItemType::shield)
            return withShieldCode(rightHand);

        // Two different weapons, which only a save can hold: the weapon hand wins.
        std::string code = singleHandCode(leftHand);
        // A left item with no letter of its own, such as a staff, gives way to the right hand's
        // letter.
        return code != "n" ? code : singleHandCode(rightHand);
    }

    std::string playerSpritePath(PlayerClass playerClass, std::string_view armour, std::string_view weapon,
                                 std::string_view animation)
    {
        std::string stem;
        stem += getClassCode(playerClass);
        stem += armour;
        stem += weapon;
        // With armour "m", weapon "d" and animation "at" this gives "plrgfx/<class
        // name>/<c>md/<c>mdat.cl2", where <c> is the class code.
        return std::string("plrgfx/") + playerClassToString(playerClass) + "/" + stem + "/" + stem +
               std::string(animation) + ".cl2";
    }
}
