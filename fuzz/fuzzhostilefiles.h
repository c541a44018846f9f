#pragma once

#include <tests/fixtures/specialfiles.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace Fuzz
{
    /// Makes a scratch directory the working directory for the rest of the
    /// run, holding what a save or a peer's map may name among its relative
    /// file names that is no level file: "large.bin", 300 MB that take no
    /// space, and "pipe", a named pipe without a writer. Both go, with the
    /// directory, when the program ends normally. Corpus paths must be
    /// absolute (scripts/fuzz gives them so). Call once, from
    /// LLVMFuzzerInitialize.
    inline void enterDirectoryOfHostileFiles(const char* pattern)
    {
        static std::string directory;
        std::string made = pattern;
        if (!mkdtemp(made.data()) || chdir(made.c_str()) != 0)
            std::abort();
        directory = made;
        Fixtures::makeSparseFile(directory + "/large.bin", 300u << 20);
        Fixtures::makeFifo(directory + "/pipe");
        std::atexit(
            []
            {
                std::remove((directory + "/large.bin").c_str());
                std::remove((directory + "/pipe").c_str());
                rmdir(directory.c_str());
            });
    }
}
