#pragma once

// Where the running program lives and where its own data files are, plus two
// text helpers for paths and byte counts shown to people.

#include <components/filesystem/path.h>

#include <string>

namespace Misc
{
    /// The program's argv[0] as received; empty until saveArgv0. Written once
    /// on the main thread before any other thread starts.
    extern std::string argv0;

    /// Stores argv[0]; the first statement of every program's main. A null
    /// argv[0] is stored as the empty text.
    void saveArgv0(const char* programArgv0);

    /// The absolute path of the running program's file, symbolic links
    /// resolved: argv[0] taken against the working directory when it holds a
    /// '/', else (a bare name found through PATH, or an empty argv[0]) the
    /// file the kernel runs, /proc/self/exe. Resolved on the first call, which
    /// must happen on the main thread before other threads start. When it
    /// cannot be resolved, the reason goes to standard error and the program
    /// exits with EXIT_FAILURE.
    filesystem::path programPath();

    /// The directory named "resources" beside the program file (programPath) or in one of the four directories above
    /// it, the nearest first. Searched on the first call, which prints one "Using resources path" line and must happen
    /// on the main thread before other threads start; later calls from any thread return the cached path.
    ///
    /// When the program's path cannot be resolved or no such directory exists, the
    /// reason goes to standard error and the program exits with EXIT_FAILURE:
    /// the programs cannot run without their resources.
    filesystem::path getResourcesPath();

    /// The text in single quotes as one shell word, each single quote inside
    /// written as '\'' so that the shell runs exactly the named file.
    std::string escapePathForShell(const std::string& text);

    /// The byte count with two decimals and a unit: above 2^30 "G", above 2^20
    /// "M", above 1024 "K", else none (1536 gives 1.50K, 1024 gives 1024.00).
    std::string numberToHumanFileSize(double bytes);
}
