// The only file that includes StormLib: its header defines Win32 names
// (DWORD, HANDLE, GetLastError ...) for everything that follows it.

#include <components/io/kzio.h>

#include <components/misc/stringutils.h>

#include <StormLib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace KzIO
{
    struct KzFile
    {
        /// The stream of a disk file (mode 0).
        std::FILE* stream = nullptr;
        /// StormLib's handle of an archive entry (mode 1).
        HANDLE archiveFile = nullptr;
        /// 0 = disk file, 1 = archive entry.
        int32_t mode = 0;
    };

    namespace
    {
        constexpr int32_t diskMode = 0;
        constexpr int32_t archiveMode = 1;
        // Named in the failed-open message whatever archive init was given.
        const char* const DIABDAT_MPQ = "DIABDAT.MPQ";
        // Read-only, the header at the start of the file only, read as the
        // original format's: the layout that checkArchiveHeader vouches for.
        // The "(attributes)" entry is never read: no program here needs it.
        constexpr DWORD openFlags =
            MPQ_OPEN_READ_ONLY | MPQ_OPEN_NO_HEADER_SEARCH | MPQ_OPEN_FORCE_MPQ_V1 | MPQ_OPEN_NO_ATTRIBUTES;
        // Sectors of 512 << shift bytes. Archives are made with a few KiB; at
        // 23 and above the library's 32-bit sector size overflows to 0.
        constexpr uint32_t maxSectorSizeShift = 16;
        // The largest entry of a checked archive that is opened: the cap of
        // whole-file readers (KzFileObject::maxWholeFileSize). An entry above
        // it is refused when it is opened, never the archive that holds it:
        // nobody here knows how large the genuine archive's largest entries
        // are, and an entry nobody reads costs nothing.
        constexpr uint32_t maxEntrySize = uint32_t(64) << 20;
        // Larger archive reads are split, since StormLib counts in 32 bits.
        constexpr size_t maxArchiveRead = size_t(1) << 30;

        struct CloseArchive
        {
            void operator()(void* archive) const { SFileCloseArchive(archive); }
        };

        /// Owns one file descriptor and closes it when it goes. One thread.
        class Descriptor
        {
        public:
            explicit Descriptor(int fd) : mFd(fd) {}
            ~Descriptor()
            {
                if (mFd >= 0)
                    ::close(mFd);
            }
            Descriptor(const Descriptor&) = delete;
            Descriptor& operator=(const Descriptor&) = delete;

            int get() const { return mFd; }

        private:
            int mFd;
        };

        /// Opens a file for reading without waiting on it (a named pipe
        /// without a writer would block); -1 when it cannot be opened.
        int openWithoutWaiting(const std::string& path)
        {
            return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }

        uint32_t littleEndian(const uint8_t* bytes, size_t width)
        {
            uint32_t value = 0;
            for (size_t i = 0; i < width; i++)
                value |= uint32_t(bytes[i]) << (8 * i);
            return value;
        }

        /// Why the archive file at `path` must not reach the library, whose
        /// open trusts the header: a sector size that divides by zero, tables
        /// sized past the file that it allocates before reading. "" when the
        /// header and both tables lie within the file, or when the file does not
        /// open at all (the library then reports why).
        std::string checkArchiveHeader(const std::string& path)
        {
            Descriptor file(openWithoutWaiting(path));
            const int fd = file.get();
            if (fd < 0)
                return {};

            struct stat info = {};
            if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
                return "it is not a regular file";

            std::array<uint8_t, 32> header{};
            size_t got = 0;
            while (got < header.size())
            {
                ssize_t n = ::pread(fd, header.data() + got, header.size() - got, off_t(got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            if (got < header.size() || littleEndian(&header[0], 4) != ID_MPQ)
                return "it does not start with an MPQ header";

            uint32_t shift = littleEndian(&header[14], 2);
            if (shift > maxSectorSizeShift)
                return "its sector size shift of " + std::to_string(shift) + " is above " +
                       std::to_string(maxSectorSizeShift);

            // Positions count from the header, which starts the file; entries
            // are 16 bytes.
            const uint64_t fileSize = uint64_t(info.st_size);
            auto beyondTheEnd = [fileSize](uint32_t position, uint32_t entries)
            { return uint64_t(position) + uint64_t(entries) * 16 > fileSize; };
            if (beyondTheEnd(littleEndian(&header[16], 4), littleEndian(&header[24], 4)))
                return "its hash table lies beyond the end of the file";
            if (beyondTheEnd(littleEndian(&header[20], 4), littleEndian(&header[28], 4)))
                return "its block table lies beyond the end of the file";
            return {};
        }

        /// The format's table cipher: the stream of keys that decrypts the
        /// hash and block tables dword by dword.
        class TableDecryptor
        {
        public:
            explicit TableDecryptor(uint32_t key) : mKey(key) {}

            uint32_t next(uint32_t value)
            {
                mSeed += cryptTable()[mKey & 0xFF];
                const uint32_t plain = value ^ (mKey + mSeed);
                mKey = ((~mKey << 0x15) + 0x11111111) | (mKey >> 0x0B);
                mSeed = plain + mSeed + (mSeed << 5) + 3;
                return plain;
            }

        private:
            /// The part of the format's crypt table that decryption uses.
            static const std::array<uint32_t, 256>& cryptTable()
            {
                static const std::array<uint32_t, 256> table = []
                {
                    std::array<uint32_t, 256> made{};
                    uint32_t seed = 0x00100001;
                    for (size_t index = 0; index < 256; index++)
                    {
                        for (size_t row = 0; row < 5; row++)
                        {
                            seed = (seed * 125 + 3) % 0x2AAAAB;
                            const uint32_t high = (seed & 0xFFFF) << 16;
                            seed = (seed * 125 + 3) % 0x2AAAAB;
                            if (row == 4)
                                made[index] = high | (seed & 0xFFFF);
                        }
                    }
                    return made;
                }();
                return table;
            }

            uint32_t mKey;
            uint32_t mSeed = 0xEEEEEEEE;
        };

        /// Reads a table of 16-byte entries at `position` piece by piece,
        /// decrypting with `key`, and hands each entry to `judge`, which gives
        /// the reason to refuse the archive or "". The header check has made
        /// sure the table lies within the file.
        template <typename Judge>
        std::string checkTable(int fd, uint32_t position, uint32_t entries, uint32_t key, const Judge& judge)
        {
            TableDecryptor decryptor(key);
            std::array<uint8_t, 16 * 4096> piece{};
            uint32_t entry = 0;
            while (entry < entries)
            {
                const size_t count = std::min<size_t>(entries - entry, piece.size() / 16);
                const size_t bytes = count * 16;
                size_t got = 0;
                while (got < bytes)
                {
                    ssize_t n =
                        ::pread(fd, piece.data() + got, bytes - got, off_t(position) + off_t(entry) * 16 + off_t(got));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        return "its tables cannot be read";
                    got += size_t(n);
                }
                for (size_t i = 0; i < count; i++, entry++)
                {
                    std::array<uint32_t, 4> fields{};
                    for (size_t f = 0; f < 4; f++)
                        fields[f] = decryptor.next(littleEndian(&piece[i * 16 + f * 4], 4));
                    std::string fault = judge(entry, fields);
                    if (!fault.empty())
                        return fault;
                }
            }
            return {};
        }

        /// Why the hash and block tables of the archive at `path` must not reach
        /// the library: entries that no readable archive has, which make it read
        /// past its buffers, allocate gigabytes or hand out bytes it never read.
        /// Free and deleted entries are not judged. "" when every entry is
        /// sound. Runs after checkArchiveHeader accepted the file.
        std::string checkArchiveTables(const std::string& path)
        {
            Descriptor file(openWithoutWaiting(path));
            const int fd = file.get();
            if (fd < 0)
                return {};
            struct stat info = {};
            std::array<uint8_t, 32> header{};
            if (::fstat(fd, &info) != 0 || ::pread(fd, header.data(), header.size(), 0) != 32)
                return "its tables cannot be read";
            const uint64_t fileSize = uint64_t(info.st_size);
            const uint32_t blockEntries = littleEndian(&header[28], 4);

            auto hex = [](uint32_t value)
            {
                char text[11];
                std::snprintf(text, sizeof(text), "0x%08X", value);
                return std::string(text);
            };
            std::string fault =
                checkTable(fd, littleEndian(&header[20], 4), blockEntries, MPQ_KEY_BLOCK_TABLE,
                           [&](uint32_t entry, const std::array<uint32_t, 4>& block) -> std::string
                           {
                               const uint32_t position = block[0], packed = block[1], unpacked = block[2],
                                              flags = block[3];
                               if (!(flags & MPQ_FILE_EXISTS))
                                   return {};
                               const std::string which = "block entry " + std::to_string(entry);
                               if ((flags & ~uint32_t(MPQ_FILE_VALID_FLAGS)) != 0)
                                   return which + " has flags " + hex(flags) + " outside the valid set";
                               if (flags & MPQ_FILE_PATCH_FILE)
                                   return which + " is marked as a patch file";
                               if (packed > fileSize)
                                   return which + " is " + std::to_string(packed) + " bytes packed, more than the file";
                               if (uint64_t(position) + packed > fileSize)
                                   return which + " runs past the end of the file";
                               // The library reads such an entry's packed bytes
                               // whole into a buffer of its unpacked size, and
                               // reads the archive's own list of names so while
                               // it opens the archive.
                               if ((flags & MPQ_FILE_SINGLE_UNIT) && packed > unpacked)
                                   return which + " is one unit of " + std::to_string(unpacked) +
                                          " bytes packed into " + std::to_string(packed);
                               return {};
                           });
            if (!fault.empty())
                return fault;
            return checkTable(fd, littleEndian(&header[16], 4), littleEndian(&header[24], 4), MPQ_KEY_HASH_TABLE,
                              [&](uint32_t entry, const std::array<uint32_t, 4>& hash) -> std::string
                              {
                                  const uint32_t block = hash[3];
                                  if (block == HASH_ENTRY_FREE || block == HASH_ENTRY_DELETED || block < blockEntries)
                                      return {};
                                  return "hash entry " + std::to_string(entry) + " names block " +
                                         std::to_string(block) + ", beyond the block table";
                              });
        }

        /// The open archive; set by init, reset by quit (both single-threaded).
        std::unique_ptr<void, CloseArchive> diabdat;
        /// Whether init checked the open archive's tables, so that its entries
        /// are held to maxEntrySize when they are opened. Set with diabdat.
        bool entriesChecked = false;
        /// Held around every call into StormLib on files: its last error and
        /// the archive handle that all entries share are not thread-safe.
        std::mutex m;

        bool isBrokenFile(const std::string& name)
        {
            using Misc::StringUtils;
            return StringUtils::endsWith(name, "banner2.dun") || StringUtils::endsWith(name, "dmagew.cl2") ||
                   StringUtils::endsWith(name, "unravw.cel");
        }

        /// Reads `bytes` bytes; the caller holds `m`. Returns the count read,
        /// also when StormLib reports a failure after a partial read.
        size_t readArchive(HANDLE file, uint8_t* destination, size_t bytes)
        {
            size_t total = 0;
            while (total < bytes)
            {
                auto chunk = DWORD(std::min(bytes - total, maxArchiveRead));
                DWORD read = 0;
                bool ok = SFileReadFile(file, destination + total, chunk, &read, nullptr);
                total += std::min(size_t(read), size_t(chunk));
                if (!ok)
                {
                    DWORD error = GetLastError();
                    if (error != ERROR_HANDLE_EOF)
                        std::fprintf(stdout, "Error reading from file, error code: %u\n", unsigned(error));
                    break;
                }
                if (read < chunk)
                    break;
            }
            return total;
        }

        /// Reads up to `bytes` bytes at the current position, either kind of file.
        size_t readBytes(KzFile* file, uint8_t* destination, size_t bytes)
        {
            if (file->mode == diskMode)
                return std::fread(destination, 1, bytes, file->stream);
            if (file->mode == archiveMode)
            {
                std::lock_guard lock(m);
                return readArchive(file->archiveFile, destination, bytes);
            }
            return 0;
        }

        template <size_t N> uint64_t readLittleEndian(KzFile* file)
        {
            std::array<uint8_t, N> bytes{};
            readBytes(file, bytes.data(), N);
            uint64_t value = 0;
            for (size_t i = 0; i < N; i++)
                value |= uint64_t(bytes[i]) << (8 * i);
            return value;
        }
    }

    bool opensAsRegularFile(const std::string& path)
    {
        Descriptor file(openWithoutWaiting(path));
        struct stat info = {};
        return file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
    }

    bool init(std::string archivePath, std::string listFile, bool checkTables)
    {
        diabdat.reset();
        entriesChecked = false;
        if (archivePath.empty())
        {
            std::fprintf(stdout, "skipping stormlib init - won't be able to read files in MPQ archives\n");
            std::fflush(stdout);
            return true;
        }
        // The archive is the user's own file, but a damaged copy must give a
        // message, not a crash inside the library.
        std::string fault = checkArchiveHeader(archivePath);
        if (fault.empty() && checkTables)
            fault = checkArchiveTables(archivePath);
        if (!fault.empty())
        {
            std::fprintf(stderr, "Failed to open %s: %s\n", archivePath.c_str(), fault.c_str());
            return false;
        }
        HANDLE archive = nullptr;
        if (!SFileOpenArchive(archivePath.c_str(), 0, openFlags, &archive))
        {
            std::fprintf(stderr, "Failed to open %s with error %u\n", archivePath.c_str(), unsigned(GetLastError()));
            return false;
        }
        diabdat.reset(archive);
        entriesChecked = checkTables;
        // The library opens the list file as it is and reads it to its end: a
        // named pipe would block it for ever. One that does not open at all
        // would fail inside the library, which says nothing either way.
        if (!listFile.empty())
        {
            Descriptor file(openWithoutWaiting(listFile));
            struct stat info = {};
            if (file.get() >= 0 && ::fstat(file.get(), &info) == 0)
            {
                if (S_ISREG(info.st_mode))
                    SFileAddListFile(diabdat.get(), listFile.c_str());
                else
                    std::fprintf(stderr, "List file %s is not a regular file; it is not read\n", listFile.c_str());
            }
        }
        return true;
    }

    void quit()
    {
        diabdat.reset();
        entriesChecked = false;
    }

    KzFile* Kzfopen(const std::string& name)
    {
        if (isBrokenFile(name))
        {
            std::fprintf(stderr,
                         "Attempt to open broken file %s. This file is invalid in the original game MPQs, and needs "
                         "to be patched to be used, which we haven't implemented yet.\n",
                         name.c_str());
            return nullptr;
        }

        filesystem::path path(name);
        if (path.exists())
        {
            // Regular files only, opened without waiting: a named pipe or a
            // device named by a save or a peer would block the reading thread
            // or never end.
            int fd = openWithoutWaiting(name);
            if (fd < 0)
                return nullptr;
            struct stat info = {};
            if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            {
                ::close(fd);
                std::fprintf(stderr, "File %s is not a regular file\n", name.c_str());
                return nullptr;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            std::FILE* stream = ::fdopen(fd, "rb");
            if (!stream)
            {
                ::close(fd);
                return nullptr;
            }
            auto file = std::make_unique<KzFile>();
            file->stream = stream;
            file->mode = diskMode;
            return file.release();
        }

        std::lock_guard lock(m);
        std::string archiveName = path.str(filesystem::path::windows);
        if (diabdat && SFileHasFile(diabdat.get(), archiveName.c_str()))
        {
            HANDLE handle = nullptr;
            if (!SFileOpenFileEx(diabdat.get(), archiveName.c_str(), 0, &handle))
            {
                std::fprintf(stderr, "Failed to open %s in %s\n", name.c_str(), DIABDAT_MPQ);
                return nullptr;
            }
            // Its unpacked size is what reading it allocates, in the library
            // and in whole-file readers; opening it allocated nothing of that
            // size.
            const DWORD size = SFileGetFileSize(handle, nullptr);
            if (entriesChecked && size > maxEntrySize)
            {
                SFileCloseFile(handle);
                std::fprintf(stderr, "Failed to open %s in %s: it unpacks to %u bytes, more than %u\n", name.c_str(),
                             DIABDAT_MPQ, unsigned(size), unsigned(maxEntrySize));
                return nullptr;
            }
            auto file = std::make_unique<KzFile>();
            file->archiveFile = handle;
            file->mode = archiveMode;
            return file.release();
        }
        std::fprintf(stderr, "File %s not found\n", path.str(filesystem::path::posix).c_str());
        return nullptr;
    }

    size_t Kzfread(void* destination, size_t size, size_t count, KzFile* file)
    {
        if (file->mode == diskMode)
            return std::fread(destination, size, count, file->stream);
        if (file->mode != archiveMode)
            return 0;
        size_t bytes = 0;
        if (__builtin_mul_overflow(size, count, &bytes))
            bytes = std::numeric_limits<size_t>::max();
        std::lock_guard lock(m);
        return readArchive(file->archiveFile, static_cast<uint8_t*>(destination), bytes);
    }

    int Kzfclose(KzFile* file)
    {
        std::unique_ptr<KzFile> owned(file);
        int status = 0;
        if (file->mode == diskMode)
        {
            status = std::fclose(file->stream);
        }
        else if (file->mode == archiveMode)
        {
            std::lock_guard lock(m);
            status = SFileCloseFile(file->archiveFile) ? 0 : 1;
        }
        return status;
    }

    int Kzfseek(KzFile* file, uint64_t offset, int whence)
    {
        if (file->mode == diskMode)
            return std::fseek(file->stream, long(offset), whence);
        if (file->mode != archiveMode)
            return 1;
        DWORD method = 0;
        switch (whence)
        {
            case 0: method = FILE_BEGIN; break;
            case 1: method = FILE_CURRENT; break;
            case 2: method = FILE_END; break;
            default: return 1;
        }
        std::lock_guard lock(m);
        DWORD position = SFileSetFilePointer(file->archiveFile, LONG(uint32_t(offset)), nullptr, method);
        return position == SFILE_INVALID_POS ? 1 : 0;
    }

    size_t Kzftell(KzFile* file)
    {
        if (file->mode == diskMode)
        {
            long position = std::ftell(file->stream);
            return position < 0 ? 0 : size_t(position);
        }
        if (file->mode != archiveMode)
            return 0;
        std::lock_guard lock(m);
        return SFileSetFilePointer(file->archiveFile, 0, nullptr, FILE_CURRENT);
    }

    size_t Kzsize(KzFile* file)
    {
        if (file->mode == diskMode)
        {
            // From the open stream: the name may be gone or name another file by now.
            struct stat status = {};
            if (fstat(fileno(file->stream), &status) != 0)
                return 0;
            return size_t(status.st_size);
        }
        if (file->mode != archiveMode)
            return 0;
        std::lock_guard lock(m);
        DWORD size = SFileGetFileSize(file->archiveFile, nullptr);
        return size == SFILE_INVALID_SIZE ? 0 : size;
    }

    uint32_t read32(KzFile* file)
    {
        return uint32_t(readLittleEndian<4>(file));
    }
    uint16_t read16(KzFile* file)
    {
        return uint16_t(readLittleEndian<2>(file));
    }
    uint8_t read8(KzFile* file)
    {
        return uint8_t(readLittleEndian<1>(file));
    }

    std::string readCString(KzFile* file, uint64_t offset)
    {
        if (offset == 0 || offset >= Kzsize(file))
            return std::string();
        // The text must start at the offset, never where the last read stopped.
        if (Kzfseek(file, offset, 0) != 0 || Kzftell(file) != offset)
            return std::string();
        std::string text;
        while (true)
        {
            uint8_t byte = 0;
            if (readBytes(file, &byte, 1) == 0 || byte == 0)
                break;
            text.push_back(char(byte));
        }
        return text;
    }

    std::string readCStringFromWin32Binary(KzFile* file, uint64_t storedPointer, uint64_t codeBase)
    {
        if (storedPointer == 0 || storedPointer < codeBase)
            return std::string();
        return readCString(file, storedPointer - codeBase);
    }

    bool exists(const std::string& name)
    {
        filesystem::path path(name);
        if (path.exists())
            return true;
        std::lock_guard lock(m);
        return diabdat && SFileHasFile(diabdat.get(), path.str(filesystem::path::windows).c_str());
    }

    std::vector<std::string> listMpqFiles(const std::string& pattern)
    {
        std::vector<std::string> names;
        if (!diabdat)
            return names;
        SFILE_FIND_DATA found = {};
        HANDLE search = SFileFindFirstFile(diabdat.get(), pattern.c_str(), &found, nullptr);
        if (!search)
            return names;
        do
        {
            names.emplace_back(found.cFileName);
        } while (SFileFindNextFile(search, &found));
        SFileFindClose(search);
        return names;
    }

    std::string getStormLibPath(const filesystem::path& path)
    {
        return path.str(filesystem::path::windows);
    }
}
