#pragma once

#include <cstdint>
#include <string_view>

namespace KzWorld
{
    /// The three hero classes; stored as int32.
    enum class PlayerClass : int32_t
    {
        warrior = 0,
        rogue = 1,
        sorceror = 2,
    };

    constexpr int32_t playerClassCount = 3;

    /// Whether a stored value names a class; saves and peers can hold any number.
    constexpr bool isValidPlayerClass(int32_t value)
    {
        return value >= 0 && value < playerClassCount;
    }

    /// "Warrior", "Rogue" or "Sorceror": the key of the class table and the
    /// folder of the class's sprites. Any other value is a programming error.
    const char* playerClassToString(PlayerClass playerClass);

    /// The class of exactly "Warrior", "Rogue" or "Sorceror" (letter case
    /// matters). Any other text is reported on standard error and ends the
    /// program with a failure status: only the command line hands it texts.
    PlayerClass playerClassFromString(std::string_view text);

    /// The letter that starts the class's sprite names: 'w', 'r' or 's'.
    char getClassCode(PlayerClass playerClass);
}
