/*
 * Decides whether the configured executable and archive can be played, testing in turn that both
 * paths are set, that the executable is a known version, and that the archive's digest is
 * accepted, and returning at the first failure.
 */
#include <components/diabloexe/datafiles.h>

#include <components/diabloexe/diabloexe.h>
#include <components/settings/settings.h>

#include <algorithm>

std::optional<DataFilesProblem> dataFilesProblem(const Settings::Settings& settings,
                                                 const std::vector<Misc::Md5Digest>& acceptedArchiveDigests)
{
    using Kind = DataFilesProblem::Kind;
    // A missing key reads as an empty text, so an unset path counts as an empty one.
    const std::string archivePath = settings.get<std::string>("Game", "PathMPQ", "");
    const std::string exePath = settings.get<std::string>("Game", "PathEXE", "");
    if (archivePath.empty() || exePath.empty())
        return DataFilesProblem{Kind::noPaths, "Choose Diablo.exe and DIABDAT.MPQ."};
    // getVersion returns an empty pair both for an unreadable file and for an unknown digest.
    if (DiabloExe::DiabloExe::getVersion(exePath).first.empty())
        return DataFilesProblem{Kind::executable, "Unrecognised version of Diablo.exe"};

    // An archive that cannot be read gives no digest and falls through to the archive problem, the
    // same as an unaccepted digest.
    const std::optional<Misc::Md5Digest> digest = Misc::md5File(archivePath);
    if (digest && std::find(acceptedArchiveDigests.begin(), acceptedArchiveDigests.end(), *digest) !=
                      acceptedArchiveDigests.end())
        return std::nullopt;
    std::string text = "Invalid MPQ file. Please select another.";
    // No archive can pass then: the player must hear that the build, not
    // the file, is what to change.
    if (acceptedArchiveDigests.empty())
        text += "\nThis build accepts no archive: configure it with OMBREVEL_ARCHIVE_MD5 set to your DIABDAT.MPQ's "
                "MD5 digest (see the README's Play section).";
    return DataFilesProblem{Kind::archive, text};
}
