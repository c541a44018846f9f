#pragma once

// Starting one of the other programs of the family (the game starts the
// launcher, the launcher starts the game) and waiting until it ends.

#include <string>

namespace Misc
{
    /// How a run went: either the program was started and has ended, or the
    /// reason it could not be started.
    struct ProgramRun
    {
        bool started = false;
        std::string failure; ///< "<path>: <system's error text>" when not started, else empty
        int exitStatus = -1; ///< the program's exit status; -1 when not started or ended by a signal
    };

    /// Runs the program file at `absolutePath` with argv = {absolutePath} and
    /// nothing else, in this process's working directory and environment, and
    /// waits until it ends. No shell takes
    /// part, so no character of the path can change what runs. A path that is
    /// not absolute is refused rather than looked up. As system() does, this
    /// process ignores SIGINT and SIGQUIT while it waits (restoring what it
    /// had after) and the program starts with both at their defaults, so that
    /// Ctrl+C in a terminal ends the program and leaves the caller running.
    /// The main thread only, since signal dispositions are the process's; it
    /// blocks.
    ProgramRun runProgram(const std::string& absolutePath);
}
