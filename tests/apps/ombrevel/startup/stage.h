#pragma once

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <string>
#include <vector>

// The game program as a user installs it: the program file with a resources
// directory beside it (the synthetic game's laid over the shipped ones), and
// a stand-in launcher that records how it was started.

namespace StartupTests
{
    /// The synthetic game with the shipped resources under it, written once per process.
    const Fixtures::SyntheticGame& syntheticGame();

    /// A directory holding the program (a copy of ombrevel_synthetic, as
    /// "ombrevel"), its resources and, unless told otherwise, the launcher.
    class Stage
    {
    public:
        /// `subdirectory` (made below the scratch directory) holds everything.
        explicit Stage(bool withLauncher = true, const std::string& subdirectory = "");

        /// Writes the user settings file.
        void setUserSettings(const std::string& text) const;
        /// User settings naming the synthetic game's files.
        void useSyntheticGame() const;
        /// Runs the program with these arguments (argv[0] is the program's
        /// absolute path unless `argv0` is given), working in `workingDirectory`
        /// (the program's directory by default), with no window system, dummy
        /// audio and the launcher's record file.
        Fixtures::ProcessResult run(const std::vector<std::string>& arguments, const std::string& argv0 = "",
                                    const std::string& workingDirectory = "") const;
        /// The same with the program's peak memory measured.
        Fixtures::ProcessResult runMeasuringMemory(const std::vector<std::string>& arguments) const;
        /// What the launcher recorded: "argc N", "argv ...", "parent ...",
        /// "cwd ...", "done" lines; empty when it never ran.
        std::string launcherRecord() const;

        /// The environment of a run.
        std::vector<std::string> environment() const;

        Fixtures::TempDir root;
        std::string directory;
        std::string program;
        std::string resources;
    };
}
