/*
 * Maps the three hero classes to their names and to one-letter codes, and maps a name back to its
 * class. The reverse lookup compares the text with playerClassToString for each class in turn, so
 * each name is spelled in one switch only.
 */
#include <apps/ombrevel/kzworld/playerclass.h>

#include <components/misc/assert.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace KzWorld
{
    const char* playerClassToString(PlayerClass playerClass)
    {
        switch (playerClass)
        {
            case PlayerClass::warrior: return "Warrior";
            case PlayerClass::rogue: return "Rogue";
            case PlayerClass::sorceror: return "Sorceror";
        }
        // The switch covers every enumerator, so only a value cast from an out-of-range integer
        // can get here.
        invalid_enum(PlayerClass, playerClass);
    }

    PlayerClass playerClassFromString(std::string_view text)
    {
        for (PlayerClass playerClass : {PlayerClass::warrior, PlayerClass::rogue, PlayerClass::sorceror})
        {
            if (text == playerClassToString(playerClass))
                return playerClass;
        }
        // fprintf needs a terminated string, which a string_view is not required to be.
        std::string copy(text);
        std::fprintf(stderr, "Invalid character class string: \"%s\"\n", copy.c_str());
        std::exit(EXIT_FAILURE);
    }

    char getClassCode(PlayerClass playerClass)
    {
        switch (playerClass)
        {
            case PlayerClass::warrior: return 'w';
            case PlayerClass::rogue: return 'r';
            case PlayerClass::sorceror: return 's';
        }
        // As above, only a value outside the enum reaches this.
        invalid_enum(PlayerClass, playerClass);
    }
}
