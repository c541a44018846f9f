#pragma once

// The start of the game program: the data-file check that decides between
// the launcher and the game, the command line, and the sequence that opens
// the archive and runs the engine. Everything here runs on the process's
// first thread before the engine starts its second one.

#include <apps/ombrevel/engine/enginemainimpl.h>
#include <components/misc/md5.h>

#include <vector>

namespace cxxopts
{
    class ParseResult;
}

namespace Settings
{
    class Settings;
}

/// The whole start-up; the exit status (0 or 1). `acceptedArchiveDigests`
/// are the MD5 digests of the data archives the program plays. SIGXFSZ is
/// ignored from the start: writes past a file size limit fail instead.
int kz_main(int argc, char** argv, const std::vector<Misc::Md5Digest>& acceptedArchiveDigests);

/// Whether the settings name a known executable and an archive whose digest
/// is one of `acceptedArchiveDigests` (dataFilesProblem). An archive that
/// differs, or cannot be read, writes "Invalid MPQ file. Please select
/// another." to standard error, and in a build that accepts no digest a
/// second line naming the CMake option.
bool dataFilesSetUp(const Settings::Settings& settings, const std::vector<Misc::Md5Digest>& acceptedArchiveDigests);

/// Parses the command line into `result`. False when the program is to end
/// with status 1: the help was asked for (it goes to standard output), an
/// option was rejected ("ERROR: ", the reason, an empty line and the help on
/// standard error), or the character names no class.
bool parseOptions(int argc, char** argv, cxxopts::ParseResult& result);

/// The game's options from a result that parseOptions accepted.
Engine::GameOptions gameOptions(const cxxopts::ParseResult& result);

/// Runs the `launcher` program in the directory of `programPath` (the game
/// program's own file, Misc::programPath) and waits until it ends: 0, or 1
/// when it failed (it says why itself). When it cannot be found or started,
/// "Cannot start launcher: " and the reason on standard error: 1.
int startLauncher(const std::string& programPath);
