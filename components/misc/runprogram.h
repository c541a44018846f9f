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
    };

    /// Runs the program file at `absolutePath` with argv = {absolutePath} and
    /// nothing else, in this process's working directory and environment, and
    /// waits until it ends; its exit status is not examined. No shell takes
    /// part, so no character of the path can change what runs. A path that is
    /// not absolute is refused rather than looked up. Any thread; it blocks.
    ProgramRun runProgram(const std::string& absolutePath);
}
