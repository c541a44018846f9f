#pragma once

#include <string>
#include <string_view>

#include <apps/ombrevel/kzworld/playerclass.h>

namespace KzWorld
{
    class Item;

    // A hero's sprite files are named by class, armour and weapons:
    // "plrgfx/<Class>/<c><a><w>/<c><a><w><animation>.cl2". These give the
    // parts; every combination of worn items names some file, so nothing that
    // an inventory or a save can hold stops the program. Items are read through
    // the engine's tables; game thread only.

    /// "l" for light armour or none, "m" for medium and "h" for heavy body armour.
    std::string armourCode(const Item& body);

    /// The weapon letters from what the two hands hold (a two-handed item lies
    /// in both): "n" none, "s" sword or one-handed axe, "a" axe, "b" bow, "m"
    /// mace, "u" shield, "d" blade and shield, "h" mace with anything, "t" staff.
    std::string weaponCode(const Item& leftHand, const Item& rightHand);

    std::string playerSpritePath(PlayerClass playerClass, std::string_view armour, std::string_view weapon,
                                 std::string_view animation);
}
