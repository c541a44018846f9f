#pragma once

// The check that the user's settings name data files the game can play: a
// known executable and an archive with an accepted digest. The game program
// runs it at start-up; the launcher runs the same check before it closes for
// "Play", so that data files the game would refuse keep the launcher open.
// The accepted digests are each program's, made by its build.

#include <components/misc/md5.h>

#include <optional>
#include <string>
#include <vector>

namespace Settings
{
    class Settings;
}

/// Set by the launcher in the environment of the game it starts, after this
/// check passed there: a game whose check fails then ends with status 1
/// instead of starting another launcher.
inline constexpr const char* startedByLauncherVariable = "OMBREVEL_STARTED_BY_LAUNCHER";

/// Why the settings name no playable data files. A plain value.
struct DataFilesProblem
{
    enum class Kind
    {
        noPaths,    ///< [Game] PathEXE or PathMPQ is empty
        executable, ///< the executable is no known version, or cannot be read
        archive,    ///< the archive's digest is not accepted, or it cannot be read
    };
    Kind kind = Kind::noPaths;
    /// What to tell the player: one line, and for an archive in a build that
    /// accepts no digest a second one naming the CMake option and the
    /// README's Play section. Lines end with "\n" but the last.
    std::string text;
};

/// Nothing when the settings name a known executable and an archive whose
/// digest is one of `acceptedArchiveDigests`; else the first problem found,
/// in the order of the kinds. Writes nothing itself but what the executable's
/// version check writes ("Unrecognised version of Diablo.exe" on standard
/// error). The archive is hashed piece by piece: memory stays small whatever
/// its size. The thread that owns the settings; it reads the resources
/// directory (Misc::getResourcesPath must have been asked on the main thread).
std::optional<DataFilesProblem> dataFilesProblem(const Settings::Settings& settings,
                                                 const std::vector<Misc::Md5Digest>& acceptedArchiveDigests);
