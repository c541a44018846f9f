#pragma once

// Fatal stops for programmer errors. Each prints one line on standard error,
// raises SIGTRAP (so a debugger stops at the fault) and aborts. Conditions
// that outside input (files, packets, options) can reach never come here:
// their owners report them instead.

#include <string_view>

namespace Misc
{
    [[noreturn]] void assertionFailed(const char* condition, const char* file, int line);
    [[noreturn]] void invalidEnum(const char* enumName, const char* file, int line, long long value);
    /// Prints `message` and a line feed, then ends the program as a failed assertion does.
    [[noreturn]] void fatalError(std::string_view message);
}

/// Checked in every build type: a violated invariant must never go unnoticed.
#define release_assert(condition)                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            ::Misc::assertionFailed(#condition, __FILE__, __LINE__);                                                   \
    } while (false)

/// For the default branch of a switch over an enumeration.
#define invalid_enum(EnumType, value) ::Misc::invalidEnum(#EnumType, __FILE__, __LINE__, static_cast<long long>(value))
