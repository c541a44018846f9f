/*
 * Reports a failed check, an invalid enum value or a fatal message on stderr, then stops the
 * process through one shared path.
 */
#include <components/misc/assert.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace Misc
{
    namespace
    {
        [[noreturn]] void stop()
        {
            std::fflush(stderr);
            // The flush comes first so the message is written before SIGTRAP is raised; if that
            // signal is handled and returns, abort still ends the process.
            std::raise(SIGTRAP);
            std::abort();
        }
    }

    void assertionFailed(const char* condition, const char* file, int line)
    {
        std::fprintf(stderr, "ASSERTION FAILED: (%s) in %s:%d\n", condition, file, line);
        stop();
    }

    void invalidEnum(const char* enumName, const char* file, int line, long long value)
    {
        std::fprintf(stderr, "Invalid %s enum used at %s:%d, value %lld\n", enumName, file, line, value);
        stop();
    }

    void fatalError(std::string_view message)
    {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        stop();
    }
}
