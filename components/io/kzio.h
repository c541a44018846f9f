#pragma once

// Read access to data files by name: a file on disk when one of that name
// exists (relative to the working directory, case-sensitive, "/" separated),
// otherwise the entry of the open archive (looked up with backslashes,
// ignoring case). Both threads of the game read files at once: every call
// into the archive library is serialised by one mutex of this component, and
// each open file belongs to the thread that opened it.

#include <components/filesystem/path.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KzIO
{
    /// One open file, disk or archive entry; made by Kzfopen, freed by Kzfclose,
    /// used only by the thread that opened it.
    struct KzFile;

    /// Opens the archive read-only (once, at start-up, before any file is
    /// opened) and adds `listFile` to its name list when not empty. An empty
    /// path opens nothing and succeeds: only disk files can then be read.
    /// Before the archive library sees the file, its header is checked: a file
    /// that is not a regular file, does not start with an MPQ header, has a
    /// sector size shift above 16 or a hash or block table reaching past its
    /// end is refused with one line on standard error, "Failed to open <path>:
    /// <reason>", and false. With `checkTables` the tables are read and
    /// decrypted as well and refused alike for what no readable archive has:
    /// among existing block entries, flags outside the valid set or marking a
    /// patch file, an entry running past the end of the file or a packed size
    /// larger than the file; among hash entries in use, a block index beyond
    /// the block table. An entry that unpacks to more than 64 MiB does not
    /// refuse the archive: Kzfopen refuses that entry. Only a program that
    /// already knows the archive (by its digest) leaves them unchecked. A list
    /// file that is not a regular file is never handed to the library (nor
    /// waited on): it is skipped with one line on standard error, and the
    /// archive still opens; one that cannot be opened is skipped silently.
    bool init(std::string archivePath, std::string listFile, bool checkTables = true);
    /// Closes the archive, if one is open (once, at exit).
    void quit();
    /// Whether `path` opens for reading as a regular file, found without
    /// waiting on it (a named pipe without a writer would block).
    bool opensAsRegularFile(const std::string& path);

    /// Null when the name is one of the known broken entries, or neither a disk
    /// file nor an archive entry, or names something on disk that is not a
    /// regular file (which is never waited on), or an entry of an archive whose
    /// tables init checked that unpacks to more than 64 MiB ("Failed to open
    /// <name> in DIABDAT.MPQ: it unpacks to <size> bytes, more than 67108864"),
    /// or cannot be opened; each case but a disk file that will not open
    /// writes one line on standard error.
    KzFile* Kzfopen(const std::string& name);
    /// Reads size x count bytes; returns whole items for a disk file and bytes
    /// for an archive entry. Bytes not read are left as they were.
    size_t Kzfread(void* destination, size_t size, size_t count, KzFile* file);
    /// Frees the file; it must not be used afterwards.
    int Kzfclose(KzFile* file);
    /// whence: 0 from the start, 1 from the current position, 2 from the end.
    /// 0 on success, nonzero on failure.
    int Kzfseek(KzFile* file, uint64_t offset, int whence);
    size_t Kzftell(KzFile* file);
    /// The size of the open file itself, whatever became of its name since.
    size_t Kzsize(KzFile* file);

    /// Little-endian values at the current position; bytes past the end read as 0.
    uint32_t read32(KzFile* file);
    uint16_t read16(KzFile* file);
    uint8_t read8(KzFile* file);

    /// The zero-terminated text at `offset` (the end of the file also ends it).
    /// Offset 0 stands for no text; an offset at or past the end of the file, or
    /// one that cannot be reached, gives the empty text too.
    std::string readCString(KzFile* file, uint64_t offset);
    /// Follows a text pointer stored in the executable's data: the pointer less
    /// the code base is the file offset. A pointer of 0 or below the base gives
    /// the empty text.
    std::string readCStringFromWin32Binary(KzFile* file, uint64_t storedPointer, uint64_t codeBase);

    bool exists(const std::string& name);
    /// Full archive names (with backslashes) matching a wildcard pattern, in the
    /// library's order. Unlocked: only for a program that reads files on one thread.
    std::vector<std::string> listMpqFiles(const std::string& pattern);
    /// The archive form of a path: its components joined by backslashes.
    std::string getStormLibPath(const filesystem::path& path);
}
