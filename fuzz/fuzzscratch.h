#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace Fuzz
{
    /// A directory under $TMPDIR (or /tmp) for the files a target writes each
    /// input to, made on the first call from `pattern` (ending in XXXXXX) and
    /// kept for the run. The first call also sends standard output to
    /// /dev/null: the readers' notes would only slow the run down, while
    /// standard error stays open for the sanitizers' reports. Aborts when
    /// either fails.
    inline const std::string& quietScratchDirectory(const char* pattern)
    {
        static const std::string directory = [pattern]
        {
            const char* base = std::getenv("TMPDIR");
            std::string made = std::string(base && *base ? base : "/tmp") + "/" + pattern;
            if (!mkdtemp(made.data()))
                std::abort();
            if (!std::freopen("/dev/null", "w", stdout))
                std::abort();
            return made;
        }();
        return directory;
    }

    /// Writes the input's bytes to `path`, replacing what was there; aborts
    /// when it cannot.
    inline void writeInput(const std::string& path, const uint8_t* data, size_t size)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}
