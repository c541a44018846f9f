#pragma once

#include <components/io/kzio.h>
#include <tests/fixtures/mpqbuilder.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

namespace Fuzz
{
    /// Writes `files` (names "/"-separated, as the fixtures keep them) as an
    /// archive in a scratch directory made from `pattern` (ending in XXXXXX)
    /// and opens it as the file layer's archive. The open archive stays
    /// readable while its file and directory go at once, so that nothing is
    /// left behind in /tmp. Aborts when any step fails. Call once, from
    /// LLVMFuzzerInitialize.
    inline void openArchiveOf(const std::map<std::string, std::string>& files, const char* pattern)
    {
        std::string directory = pattern;
        if (!mkdtemp(directory.data()))
            std::abort();
        const std::string archive = directory + "/game.mpq";
        Fixtures::MpqBuilder builder;
        for (const auto& [name, contents] : files)
        {
            std::string archiveName = name;
            std::replace(archiveName.begin(), archiveName.end(), '/', '\\');
            builder.add(archiveName, contents);
        }
        builder.write(archive);
        if (!KzIO::init(archive, ""))
            std::abort();
        unlink(archive.c_str());
        rmdir(directory.c_str());
    }
}
