#include <components/misc/programlocation.h>

#include <components/misc/assert.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Misc
{
    std::string argv0;

    namespace
    {
        // The places checked: the program's directory and the four above it.
        constexpr int resourcesSearchDepth = 5;

        bool argv0Saved = false;

        [[noreturn]] void cannotRun(const std::string& message)
        {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", message.c_str());
            std::exit(EXIT_FAILURE);
        }

        filesystem::path findProgramPath()
        {
            // Never saving argv[0] is a programmer error; being started with an
            // empty one is not: the kernel still knows which file runs.
            if (!argv0Saved)
                release_assert(!argv0.empty());

            // A shell that found the program through PATH passes its bare name,
            // which names nothing in the working directory; only a path with a
            // '/' says where the program was started from.
            const std::string started = argv0.find('/') != std::string::npos ? argv0 : "/proc/self/exe";
            try
            {
                return filesystem::path(started).make_absolute();
            }
            catch (const std::runtime_error& e)
            {
                cannotRun(e.what());
            }
        }

        filesystem::path findResourcesPath()
        {
            const filesystem::path binary = programPath();
            filesystem::path dir = binary.parent_path();
            for (int i = 0; i < resourcesSearchDepth; i++)
            {
                filesystem::path candidate = dir / filesystem::path("resources");
                if (candidate.exists())
                    return candidate;
                dir = dir.parent_path();
            }
            cannotRun("Unable to find resources path, binary path: " + binary.str(filesystem::path::posix));
        }
    }

    void saveArgv0(const char* programArgv0)
    {
        argv0 = programArgv0 ? programArgv0 : "";
        argv0Saved = true;
    }

    filesystem::path programPath()
    {
        static const filesystem::path path = findProgramPath();
        return path;
    }

    filesystem::path getResourcesPath()
    {
        static filesystem::path resourcesPath;
        if (!resourcesPath.empty())
            return resourcesPath;

        resourcesPath = findResourcesPath();
        std::printf("Using resources path: \"%s\"\n", resourcesPath.str(filesystem::path::posix).c_str());
        std::fflush(stdout);
        return resourcesPath;
    }

    std::string escapePathForShell(const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text)
        {
            if (c == '\'')
                quoted += "'\\''";
            else
                quoted += c;
        }
        quoted += '\'';
        return quoted;
    }

    std::string numberToHumanFileSize(double bytes)
    {
        const char* suffix = "";
        if (bytes > 1073741824.0)
        {
            bytes /= 1073741824.0;
            suffix = "G";
        }
        else if (bytes > 1048576.0)
        {
            bytes /= 1048576.0;
            suffix = "M";
        }
        else if (bytes > 1024.0)
        {
            bytes /= 1024.0;
            suffix = "K";
        }

        // to_chars ignores the locale, so the decimal point is always ".".
        char buffer[400];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), bytes, std::chars_format::fixed, 2);
        return std::string(buffer, result.ptr) + suffix;
    }
}
