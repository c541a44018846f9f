/*
 * Tests KzIO's lookup and reading of game files. Names are looked up on disk in the working
 * directory first, then in the one archive that init opened. Each test of KzIOTest runs in its own
 * scratch directory and calls quit in TearDown, so no archive outlives a test. Damaged archives
 * are made by building a sound one and patching header fields or table entries. The check is that
 * init refuses them with exactly one stderr line before the archive library reads them. Messages
 * are captured with GoogleTest's internal capture functions and compared whole.
 */
#include <components/io/kzfileobject.h>
#include <components/io/kzio.h>

#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace std::string_literals;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    std::string readAll(KzIO::KzFileObject& file)
    {
        // Sizes the buffer by Kzsize and reads it all in one call.
        std::string bytes(file.Kzsize(), '\0');
        file.Kzfread(bytes.data(), 1, bytes.size());
        return bytes;
    }

    /// A scratch directory as the working directory, holding `data.mpq` opened
    /// as the archive, and a `disk` tree for disk files.
    class KzIOTest : public testing::Test
    {
    protected:
        void openArchive(const Fixtures::MpqBuilder& builder)
        {
            // Always the same path, so a later call overwrites the archive of an earlier one.
            std::string archive = mDir.file("data.mpq");
            builder.write(archive);
            CaptureStdout();
            ASSERT_TRUE(KzIO::init(archive, ""));
            // A sound archive opens silently.
            EXPECT_EQ(GetCapturedStdout(), "");
        }

        void SetUp() override
        {
            // The caller's directory is saved before chdir so that TearDown can return to it.
            char buffer[4096];
            ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
            mPreviousDirectory = buffer;
            ASSERT_EQ(chdir(mDir.path().c_str()), 0);
        }

        void TearDown() override
        {
            // quit comes first, closing the archive before the directory it lives in goes away
            // with mDir.
            KzIO::quit();
            EXPECT_EQ(chdir(mPreviousDirectory.c_str()), 0);
        }

        Fixtures::TempDir mDir;
        std::string mPreviousDirectory;
    };

    TEST_F(KzIOTest, aDiskFileIsFoundBeforeTheArchiveEntryOfTheSameName)
    {
        openArchive(Fixtures::MpqBuilder().add("levels\\towndata\\town.cel", "archive"));
        // The same name exists on disk and in the archive; the disk copy wins.
        mDir.write("levels/towndata/town.cel", "disk");

        KzIO::KzFileObject file("levels/towndata/town.cel");
        ASSERT_TRUE(file.isValid());
        EXPECT_EQ(readAll(file), "disk");
    }

    TEST_F(KzIOTest, namesReachTheArchiveWithBackslashesAndAnyCaseButTheDiskOnlyExactly)
    {
        openArchive(Fixtures::MpqBuilder().add("levels\\towndata\\town.cel", "archive").add("x\\only.cel", "x"));
        // The disk file matches only the exact slash form, so "X/ONLY.CEL" misses it and falls
        // through to the archive's "x".
        mDir.write("x/only.cel", "disk");

        struct
        {
            std::string name;
            std::string contents;
        } cases[] = {
            {"levels/towndata/town.cel", "archive"},
            {"LEVELS/TOWNDATA/TOWN.CEL", "archive"},
            {"levels//towndata/town.cel", "archive"},
            {"x/only.cel", "disk"},
            {"X/ONLY.CEL", "x"},
        };
        for (const auto& c : cases)
        {
            KzIO::KzFileObject file(c.name);
            ASSERT_TRUE(file.isValid()) << c.name;
            EXPECT_EQ(readAll(file), c.contents) << c.name;
            EXPECT_TRUE(KzIO::exists(c.name)) << c.name;
        }
        // Mixed separators find nothing when no such entry exists.
        EXPECT_FALSE(KzIO::exists("levels\\towndata/missing.cel"));
    }

    TEST_F(KzIOTest, aMissingFileIsReportedInSlashFormAndGivesNull)
    {
        // One unrelated entry, so the lookups below miss in an open archive.
        openArchive(Fixtures::MpqBuilder().add("a\\b", "1"));
        struct
        {
            std::string name;
            std::string message;
        } cases[] = {
            {"levels//towndata/town.cel", "File levels/towndata/town.cel not found\n"},
            {"/no/such/file", "File /no/such/file not found\n"},
            {"a\\c", "File a\\c not found\n"},
        };
        for (const auto& c : cases)
        {
            CaptureStderr();
            EXPECT_EQ(KzIO::Kzfopen(c.name), nullptr);
            EXPECT_EQ(GetCapturedStderr(), c.message);
            EXPECT_FALSE(KzIO::exists(c.name));
        }
    }

    TEST_F(KzIOTest, theBrokenEntriesAreRefusedByExactEnding)
    {
        openArchive(Fixtures::MpqBuilder().add("levels\\l1data\\banner2.dun", "x"));
        // A disk file under a refused name is still refused.
        mDir.write("monsters/dmagew.cl2", "on disk");
        mDir.write("DMAGEW.CL2", "upper");

        // The broken-file message comes even for "unravw.cel", which exists nowhere. The check
        // runs before any lookup.
        for (std::string name : {"monsters/dmagew.cl2", "levels/l1data/banner2.dun", "unravw.cel"})
        {
            CaptureStderr();
            EXPECT_EQ(KzIO::Kzfopen(name), nullptr);
            EXPECT_EQ(GetCapturedStderr(), "Attempt to open broken file " + name +
                                               ". This file is invalid in the original game MPQs, and needs to be "
                                               "patched to be used, which we haven't implemented yet.\n");
        }
        // The ending is compared with exact case, so the uppercase name opens from disk.
        KzIO::KzFileObject upper("DMAGEW.CL2");
        ASSERT_TRUE(upper.isValid());
        EXPECT_EQ(readAll(upper), "upper");
        EXPECT_TRUE(KzIO::exists("monsters/dmagew.cl2")) << "exists makes no broken-file check";
    }

    TEST_F(KzIOTest, withoutAnArchiveOnlyDiskFilesOpen)
    {
        CaptureStdout();
        // An empty archive path still succeeds, with a note on stdout; only disk lookups work.
        EXPECT_TRUE(KzIO::init("", ""));
        EXPECT_EQ(GetCapturedStdout(), "skipping stormlib init - won't be able to read files in MPQ archives\n");
        mDir.write("here.txt", "here");

        EXPECT_TRUE(KzIO::KzFileObject("here.txt").isValid());
        CaptureStderr();
        EXPECT_FALSE(KzIO::KzFileObject("levels/towndata/town.cel").isValid());
        EXPECT_EQ(GetCapturedStderr(), "File levels/towndata/town.cel not found\n");
        // No archive is open, so the listing is empty.
        EXPECT_TRUE(KzIO::listMpqFiles("*").empty());
    }

    TEST_F(KzIOTest, anArchiveThatDoesNotOpenIsReported)
    {
        std::string missing = mDir.file("missing.mpq");
        CaptureStderr();
        EXPECT_FALSE(KzIO::init(missing, ""));
        std::string message = GetCapturedStderr();
        // rfind at 0 checks only the prefix, because the library's error code may vary.
        EXPECT_EQ(message.rfind("Failed to open " + missing + " with error ", 0), 0u) << message;
        EXPECT_EQ(message.back(), '\n');

        // 600 bytes of filler with no MPQ signature.
        std::string notAnArchive = mDir.write("junk.mpq", std::string(600, 'j'));
        CaptureStderr();
        EXPECT_FALSE(KzIO::init(notAnArchive, ""));
        EXPECT_EQ(GetCapturedStderr(), "Failed to open " + notAnArchive + ": it does not start with an MPQ header\n");
    }

    TEST_F(KzIOTest, aDamagedArchiveHeaderIsRefusedWithOneLineNamingTheFileBeforeTheLibrarySeesIt)
    {
        namespace Field = Fixtures::MpqHeaderField;
        struct Case
        {
            const char* what;
            size_t offset;
            size_t width;
            // Maps the field's current value to the damaged one.
            std::function<uint32_t(uint32_t)> edit;
            std::string reason;
        };
        const Case cases[] = {
            {"a flipped bit in the block count", Field::blockTableSize, 4, [](uint32_t v) { return v | 0x10000000; },
             "its block table lies beyond the end of the file"},
            {"a block count past the end", Field::blockTableSize, 4, [](uint32_t v) { return v + 100; },
             "its block table lies beyond the end of the file"},
            {"a block table beyond the end", Field::blockTablePos, 4, [](uint32_t) { return 0xFFFFFF00u; },
             "its block table lies beyond the end of the file"},
            {"a hash count past the end", Field::hashTableSize, 4, [](uint32_t v) { return v * 64; },
             "its hash table lies beyond the end of the file"},
            {"a hash table beyond the end", Field::hashTablePos, 4, [](uint32_t) { return 0x7FFFFFF0u; },
             "its hash table lies beyond the end of the file"},
            {"a sector size shift of 23", Field::sectorSizeShift, 2, [](uint32_t) { return 23u; },
             "its sector size shift of 23 is above 16"},
            {"a sector size shift of 40", Field::sectorSizeShift, 2, [](uint32_t) { return 40u; },
             "its sector size shift of 40 is above 16"},
            {"a damaged signature", Field::signature, 1, [](uint32_t) { return uint32_t('m'); },
             "it does not start with an MPQ header"},
        };
        // Each case starts from a fresh sound archive with one 3000-byte entry, so no two edits
        // stack.
        for (const Case& c : cases)
        {
            std::string archive = mDir.file("damaged.mpq");
            Fixtures::MpqBuilder().add("a\\b", std::string(3000, 'x')).write(archive);
            // Reads the field, applies the case's edit, and writes the result back in the same
            // width.
            Fixtures::patchFileField(archive, c.offset, c.edit(Fixtures::readFileField(archive, c.offset, c.width)),
                                     c.width);
            CaptureStdout();
            CaptureStderr();
            EXPECT_FALSE(KzIO::init(archive, "")) << c.what;
            EXPECT_EQ(GetCapturedStderr(), "Failed to open " + archive + ": " + c.reason + "\n") << c.what;
            EXPECT_EQ(GetCapturedStdout(), "") << c.what;
            // A refused archive leaves nothing open.
            EXPECT_TRUE(KzIO::listMpqFiles("*").empty()) << c.what << ": no archive is open";
        }
    }

    TEST_F(KzIOTest, damagedTableEntriesAreRefusedWithOneLineAndUnusedOnesAreNotJudged)
    {
        using Fixtures::MpqTable;
        using Fixtures::MpqTableEntry;
        // Flag values used below; exists and deleted are matched against entries, and cap is 64
        // MiB, the largest unpacked size an entry may have.
        constexpr uint32_t exists = 0x80000000, patchFile = 0x00100000, singleUnit = 0x01000000, deleted = 0xFFFFFFFE;
        constexpr uint32_t cap = 64u << 20;
        // The edit of the block entry of "a\\b" (3000 bytes) or of the hash
        // entry that names it, given the file's size and the block count; the
        // reason after the entry's name, "" when the archive opens; and then
        // what opening "a/b" says, "" when it opens.
        struct Case
        {
            const char* what;
            MpqTable table;
            std::function<void(MpqTableEntry&, uint32_t fileSize, uint32_t blocks)> edit;
            std::function<std::string(const MpqTableEntry&, uint32_t fileSize, uint32_t blocks)> reason;
            // Empty when "a/b" opens.
            std::string entryLine = "";
        };
        // Marks a case whose archive opens.
        auto opens = [](const MpqTableEntry&, uint32_t, uint32_t) { return std::string(); };
        // Turns a fixed text into a reason function.
        auto fixed = [](const char* text)
        { return [text](const MpqTableEntry&, uint32_t, uint32_t) { return std::string(text); }; };
        const Case cases[] = {
            {"a flag outside the valid set", MpqTable::block, [](auto& e, auto, auto) { e[3] |= 0x00000004; },
             [](const MpqTableEntry& e, uint32_t, uint32_t)
             {
                 char hex[11];
                 std::snprintf(hex, sizeof(hex), "0x%08X", e[3]);
                 return "has flags "s + hex + " outside the valid set";
             }},
            {"the patch-file flag", MpqTable::block, [](auto& e, auto, auto) { e[3] |= patchFile; },
             fixed("is marked as a patch file")},
            {"a position that runs past the end", MpqTable::block,
             [](auto& e, uint32_t size, auto) { e[0] = size - 10; }, fixed("runs past the end of the file")},
            {"a packed size larger than the file", MpqTable::block,
             [](auto& e, uint32_t size, auto) { e[1] = size + 1; },
             [](const MpqTableEntry& e, uint32_t, uint32_t)
             { return "is " + std::to_string(e[1]) + " bytes packed, more than the file"; }},
            {"one unit packed into more bytes than it unpacks to", MpqTable::block,
             [](auto& e, auto, auto)
             {
                 e[3] |= singleUnit;
                 // One unit packed into one byte less than its packed size says it unpacks to.
                 e[2] = e[1] - 1;
             },
             [](const MpqTableEntry& e, uint32_t, uint32_t)
             { return "is one unit of " + std::to_string(e[2]) + " bytes packed into " + std::to_string(e[1]); }},
            {"an unpacked size above the cap", MpqTable::block, [](auto& e, auto, auto) { e[2] = cap + 1; }, opens,
             "Failed to open a/b in DIABDAT.MPQ: it unpacks to 67108865 bytes, more than 67108864\n"},
            {"a hash entry beyond the block table", MpqTable::hash,
             [](auto& e, auto, uint32_t blocks) { e[3] = blocks; },
             [](const MpqTableEntry&, uint32_t, uint32_t blocks)
             { return "names block " + std::to_string(blocks) + ", beyond the block table"; }},
            {"an unpacked size of exactly the cap", MpqTable::block, [](auto& e, auto, auto) { e[2] = cap; }, opens},
            {"garbage in an entry that does not exist", MpqTable::block,
             [](auto& e, auto, auto) {
                 // The flags lack the exists bit, so the other words are never judged.
                 e = {0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFF0, 0x7FFFFFFF};
             },
             opens, "File a/b not found\n"},
            {"garbage in a deleted hash entry", MpqTable::hash,
             [](auto& e, auto, auto) {
                 // A deleted hash entry is skipped whatever its other words hold.
                 e = {1, 2, 3, deleted};
             },
             opens, "File a/b not found\n"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::string archive = mDir.file("damaged.mpq");
            // "c\\d" is a second, compressed entry that must keep reading whenever the archive
            // opens.
            Fixtures::MpqBuilder().add("a\\b", std::string(3000, 'x')).add("c\\d", "yyyy", true).write(archive);
            const auto fileSize = uint32_t(Fixtures::readFile(archive).size());
            std::vector<MpqTableEntry> blocks = Fixtures::readMpqTable(archive, MpqTable::block);
            std::vector<MpqTableEntry> hashes = Fixtures::readMpqTable(archive, MpqTable::hash);
            // The 3000-byte entry is found by its unpacked size among those with the exists flag.
            auto block = std::find_if(blocks.begin(), blocks.end(),
                                      [](const MpqTableEntry& e) { return (e[3] & exists) && e[2] == 3000; });
            ASSERT_NE(block, blocks.end());
            const auto blockIndex = uint32_t(block - blocks.begin());
            auto hash =
                std::find_if(hashes.begin(), hashes.end(), [&](const MpqTableEntry& e) { return e[3] == blockIndex; });
            ASSERT_NE(hash, hashes.end());
            MpqTableEntry& edited = c.table == MpqTable::block ? *block : *hash;
            c.edit(edited, fileSize, uint32_t(blocks.size()));
            Fixtures::writeMpqTable(archive, MpqTable::block, blocks);
            // Both tables are written back, though only one was edited.
            Fixtures::writeMpqTable(archive, MpqTable::hash, hashes);

            // Computed from the entry after its edit, so the expected text holds the edited
            // values.
            const std::string reason = c.reason(edited, fileSize, uint32_t(blocks.size()));
            const std::string which = c.table == MpqTable::block
                                          ? "block entry " + std::to_string(blockIndex)
                                          : "hash entry " + std::to_string(hash - hashes.begin());
            CaptureStderr();
            const bool opened = KzIO::init(archive, "");
            const std::string said = GetCapturedStderr();
            EXPECT_EQ(opened, reason.empty());
            // The line names the edited entry by its table and index, then gives the reason.
            EXPECT_EQ(said, reason.empty() ? "" : "Failed to open " + archive + ": " + which + " " + reason + "\n");
            if (opened)
            {
                CaptureStderr();
                KzIO::KzFile* entry = KzIO::Kzfopen("a/b");
                EXPECT_EQ(GetCapturedStderr(), c.entryLine);
                EXPECT_EQ(entry != nullptr, c.entryLine.empty());
                if (entry)
                    KzIO::Kzfclose(entry);
                KzIO::KzFileObject other("c/d");
                ASSERT_TRUE(other.isValid());
                EXPECT_EQ(readAll(other), "yyyy");
            }
        }
    }

    TEST_F(KzIOTest, anEntryAboveTheCapIsRefusedWhenItIsOpenedNotWithItsArchive)
    {
        const std::string archive = mDir.file("large.mpq");
        Fixtures::MpqBuilder()
            .add("music\\dintro.wav", std::string(3000, 'm'), true)
            .add("levels\\towndata\\town.cel", "cel")
            .add("data\\small.bin", std::string(5000, 's'), true)
            .write(archive);
        std::vector<Fixtures::MpqTableEntry> blocks = Fixtures::readMpqTable(archive, Fixtures::MpqTable::block);
        for (auto& entry : blocks)
            if (entry[2] == 3000)
                entry[2] = 70000000;
        Fixtures::writeMpqTable(archive, Fixtures::MpqTable::block, blocks);

        CaptureStderr();
        // The oversize entry does not stop the archive from opening.
        ASSERT_TRUE(KzIO::init(archive, ""));
        EXPECT_EQ(GetCapturedStderr(), "");
        std::vector<std::string> names = KzIO::listMpqFiles("*");
        std::sort(names.begin(), names.end());
        // "(listfile)" appears too: the library writes it with the archive.
        EXPECT_EQ(names, (std::vector<std::string>{"(listfile)", "data\\small.bin", "levels\\towndata\\town.cel",
                                                   "music\\dintro.wav"}));
        // exists makes no size check.
        EXPECT_TRUE(KzIO::exists("music/dintro.wav"));

        CaptureStderr();
        KzIO::KzFileObject large("music/dintro.wav");
        EXPECT_EQ(GetCapturedStderr(),
                  "Failed to open music/dintro.wav in DIABDAT.MPQ: it unpacks to 70000000 bytes, more than 67108864\n");
        EXPECT_FALSE(large.isValid());
        for (const auto& [name, contents] : {std::pair<std::string, std::string>{"levels/towndata/town.cel", "cel"},
                                             {"data/small.bin", std::string(5000, 's')}})
        {
            KzIO::KzFileObject file(name);
            ASSERT_TRUE(file.isValid()) << name;
            EXPECT_EQ(readAll(file), contents) << name;
        }
    }

    TEST_F(KzIOTest, anArchiveKnownByItsDigestGoesToTheLibraryWithItsTablesUnchecked)
    {
        const std::string archive = mDir.file("known.mpq");
        Fixtures::MpqBuilder().add("a\\b", std::string(3000, 'x')).add("c\\d", std::string(4000, 'y')).write(archive);
        std::vector<Fixtures::MpqTableEntry> blocks = Fixtures::readMpqTable(archive, Fixtures::MpqTable::block);
        for (auto& entry : blocks)
        {
            if (entry[2] == 3000)
                entry[3] |= 0x00000004;
            if (entry[2] == 4000)
                entry[2] = (64u << 20) + 1;
        }
        Fixtures::writeMpqTable(archive, Fixtures::MpqTable::block, blocks);
        CaptureStderr();
        EXPECT_FALSE(KzIO::init(archive, ""));
        EXPECT_NE(GetCapturedStderr().find("outside the valid set"), std::string::npos);

        CaptureStderr();
        // With false as the third argument the same archive opens: the checks are skipped, and the
        // cap no longer applies to its entries.
        EXPECT_TRUE(KzIO::init(archive, "", false));
        EXPECT_TRUE(KzIO::exists("a/b"));
        KzIO::KzFile* large = KzIO::Kzfopen("c/d");
        EXPECT_NE(large, nullptr) << "the game's own entries open whatever their size";
        if (large)
        {
            EXPECT_EQ(KzIO::Kzsize(large), (64u << 20) + 1);
            KzIO::Kzfclose(large);
        }
        EXPECT_EQ(GetCapturedStderr(), "");
    }

    TEST_F(KzIOTest, aListFileThatIsNoRegularFileIsSkippedWithOneLineWithoutWaiting)
    {
        // The archive's own list of names, the last entry the library writes,
        // is taken out, so that only a list file given to init names entries.
        const std::string archive = mDir.file("unnamed.mpq");
        Fixtures::MpqBuilder().add("a\\b.cel", "x").add("c\\d.cel", "y").write(archive);
        const std::vector<Fixtures::MpqTableEntry> blocks = Fixtures::readMpqTable(archive, Fixtures::MpqTable::block);
        std::vector<Fixtures::MpqTableEntry> hashes = Fixtures::readMpqTable(archive, Fixtures::MpqTable::hash);
        // The list's block is the last, so every hash entry naming it is marked deleted.
        for (auto& entry : hashes)
            if (entry[3] == blocks.size() - 1)
                entry[3] = 0xFFFFFFFE;
        Fixtures::writeMpqTable(archive, Fixtures::MpqTable::hash, hashes);
        const std::string fifo = mDir.file("names.txt");
        Fixtures::makeFifo(fifo);
        // A file inside "folder" makes it a directory, not an empty name.
        mDir.write("folder/inside.txt", "a\\b.cel\n");
        const std::string listed = mDir.write("listed.txt", "a\\b.cel\nc\\d.cel\n");
        const struct
        {
            std::string listFile, line;
            std::vector<std::string> names;
        } cases[] = {
            {fifo, "List file " + fifo + " is not a regular file; it is not read\n", {}},
            {mDir.file("folder"), "List file " + mDir.file("folder") + " is not a regular file; it is not read\n", {}},
            {mDir.file("missing.txt"), "", {}},
            {listed, "", {"a\\b.cel", "c\\d.cel"}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.listFile);
            // Released as soon as init returns; fired() then reports whether init blocked on the
            // fifo.
            Fixtures::FifoWatchdog watchdog(fifo);
            CaptureStderr();
            const bool opened = KzIO::init(archive, c.listFile);
            watchdog.release();
            EXPECT_TRUE(opened);
            EXPECT_EQ(GetCapturedStderr(), c.line);
            EXPECT_FALSE(watchdog.fired()) << "the library waited for a writer";
            std::vector<std::string> names = KzIO::listMpqFiles("*.cel");
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, c.names);
        }
    }

    TEST_F(KzIOTest, anArchiveThatIsNoRegularFileOrTooShortIsRefusedWithoutWaiting)
    {
        std::string fifo = mDir.file("pipe.mpq");
        Fixtures::makeFifo(fifo);
        // Four bytes, too short to hold an MPQ header.
        std::string shortFile = mDir.write("short.mpq", "MPQ\x1A");
        const std::pair<std::string, std::string> cases[] = {
            {fifo, "it is not a regular file"},
            {mDir.path(), "it is not a regular file"},
            {shortFile, "it does not start with an MPQ header"},
        };
        for (const auto& [path, reason] : cases)
        {
            Fixtures::FifoWatchdog watchdog(fifo);
            CaptureStderr();
            EXPECT_FALSE(KzIO::init(path, ""));
            watchdog.release();
            EXPECT_EQ(GetCapturedStderr(), "Failed to open " + path + ": " + reason + "\n");
            EXPECT_FALSE(watchdog.fired()) << path << ": the open waited for a writer";
        }
    }

    TEST_F(KzIOTest, aSoundArchiveStillOpensWithItsEntries)
    {
        // Every check passes on what the library writes: tables that end the
        // file exactly, 4 KiB sectors.
        std::string archive = mDir.file("sound.mpq");
        Fixtures::MpqBuilder().add("a\\b", "entry").write(archive);
        // The library writes a sector size shift of 3.
        EXPECT_EQ(Fixtures::readFileField(archive, Fixtures::MpqHeaderField::sectorSizeShift, 2), 3u);
        CaptureStderr();
        ASSERT_TRUE(KzIO::init(archive, ""));
        EXPECT_EQ(GetCapturedStderr(), "");
        KzIO::KzFileObject file("a/b");
        ASSERT_TRUE(file.isValid());
        EXPECT_EQ(readAll(file), "entry");
    }

    TEST_F(KzIOTest, aDiskNameThatIsNoRegularFileIsRefusedWithOneLineWithoutWaiting)
    {
        Fixtures::makeFifo(mDir.file("pipe.til"));
        // A file inside "folder" makes it a directory.
        mDir.write("folder/inside.txt", "x");
        for (std::string name : {"pipe.til", "folder"})
        {
            Fixtures::FifoWatchdog watchdog(mDir.file("pipe.til"));
            CaptureStderr();
            KzIO::KzFile* file = KzIO::Kzfopen(name);
            watchdog.release();
            EXPECT_EQ(file, nullptr) << name;
            // Closed only if the refusal failed.
            if (file)
                KzIO::Kzfclose(file);
            EXPECT_EQ(GetCapturedStderr(), "File " + name + " is not a regular file\n");
            EXPECT_FALSE(watchdog.fired()) << name << ": the open waited for a writer";
        }
    }

    TEST_F(KzIOTest, wholeFileReadersTakeFilesUpToTheBoundAndNameALargerOne)
    {
        constexpr uint64_t bound = KzIO::KzFileObject::maxWholeFileSize;
        // Sparse files hold the exact sizes without writing that many bytes.
        Fixtures::makeSparseFile(mDir.file("levels/at.til"), bound);
        Fixtures::makeSparseFile(mDir.file("levels/above.til"), bound + 1);
        openArchive(Fixtures::MpqBuilder().add("small.sol", "abc"));

        KzIO::KzFileObject at("levels/at.til");
        KzIO::KzFileObject above("levels/above.til");
        KzIO::KzFileObject small("small.sol");
        CaptureStderr();
        // A size equal to the bound is still accepted; one byte more gives 0 and one line.
        EXPECT_EQ(at.wholeFileSize(), bound);
        // Archive entries answer the same way.
        EXPECT_EQ(small.wholeFileSize(), 3u);
        EXPECT_EQ(above.wholeFileSize(), 0u);
        EXPECT_EQ(GetCapturedStderr(), "File levels/above.til is " + std::to_string(bound + 1) +
                                           " bytes, more than the " + std::to_string(bound) +
                                           " a level or sprite file may have; it is not read\n");
    }

    TEST_F(KzIOTest, listingFindsArchiveNamesByPattern)
    {
        openArchive(Fixtures::MpqBuilder()
                        .add("levels\\towndata\\town.cel", "1")
                        .add("levels\\l1data\\l1.cel", "2")
                        .add("music\\dtowne.wav", "3"));
        // Listed names keep their backslashes, and their order is not fixed, hence the sort.
        std::vector<std::string> cels = KzIO::listMpqFiles("*.cel");
        std::sort(cels.begin(), cels.end());
        EXPECT_EQ(cels, (std::vector<std::string>{"levels\\l1data\\l1.cel", "levels\\towndata\\town.cel"}));
        EXPECT_TRUE(KzIO::listMpqFiles("*.pal").empty());
    }

    TEST(KzIOPath, theArchiveFormJoinsComponentsWithBackslashes)
    {
        EXPECT_EQ(KzIO::getStormLibPath(filesystem::path("levels/towndata/town.cel")), "levels\\towndata\\town.cel");
        // Doubled and trailing slashes give no empty components.
        EXPECT_EQ(KzIO::getStormLibPath(filesystem::path("a//b/")), "a\\b");
    }

    /// The readers behave alike on a disk file and on an archive entry, stored
    /// plain or compressed.
    enum class Storage
    {
        disk,
        archive,
        compressedArchive,
    };

    class KzIOReadTest : public KzIOTest, public testing::WithParamInterface<Storage>
    {
    protected:
        /// Opens `contents` stored the way the parameter says.
        KzIO::KzFileObject& open(const std::string& contents)
        {
            if (GetParam() == Storage::disk)
            {
                // The disk case still opens an archive, with one unrelated entry, so KzIO is
                // initialised the same way.
                openArchive(Fixtures::MpqBuilder().add("other", "-"));
                mDir.write("data/file.bin", contents);
            }
            else
            {
                openArchive(
                    Fixtures::MpqBuilder().add("data\\file.bin", contents, GetParam() == Storage::compressedArchive));
            }
            // Kept in the fixture so that the returned reference outlives this call.
            mFile = std::make_unique<KzIO::KzFileObject>("data/file.bin");
            EXPECT_TRUE(mFile->isValid());
            return *mFile;
        }

        std::unique_ptr<KzIO::KzFileObject> mFile;
    };

    INSTANTIATE_TEST_SUITE_P(Storages, KzIOReadTest,
                             testing::Values(Storage::disk, Storage::archive, Storage::compressedArchive));

    TEST_P(KzIOReadTest, valuesAreLittleEndianAndBytesPastTheEndReadAsZero)
    {
        auto& file = open(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10));
        EXPECT_EQ(file.Kzsize(), 10u);
        CaptureStdout();
        CaptureStderr();
        // Bytes 01 02 03 04 give 0x04030201: the lowest address holds the lowest byte.
        EXPECT_EQ(file.read32(), 0x04030201u);
        EXPECT_EQ(file.read16(), 0x0605u);
        EXPECT_EQ(file.read8(), 0x07u);
        // 4 + 2 + 1 bytes read.
        EXPECT_EQ(file.Kzftell(), 7u);
        EXPECT_EQ(file.Kzfseek(8, 0), 0);
        // Bytes 09 0a remain: 0x0a09, with the missing high bytes as zero.
        EXPECT_EQ(file.read32(), 0x0a09u) << "two bytes left: the low half, zero above";
        EXPECT_EQ(file.read8(), 0u);
        EXPECT_EQ(GetCapturedStdout(), "") << "the end of a file is not an error";
        EXPECT_EQ(GetCapturedStderr(), "");

        // Origin 2 is the end: 10 - 2 gives 8.
        EXPECT_EQ(file.Kzfseek(uint64_t(-2), 2), 0);
        EXPECT_EQ(file.Kzftell(), 8u);
        // Origin 1 is the current position: 8 - 3 gives 5, which holds 0x06.
        EXPECT_EQ(file.Kzfseek(uint64_t(-3), 1), 0);
        EXPECT_EQ(file.read8(), 0x06u);
        EXPECT_EQ(file.Kzfseek(0, 0), 0);
        std::string bytes(16, '\x7f');
        // Asks for 16 bytes of a 10-byte file; only 10 are copied.
        file.Kzfread(bytes.data(), 1, 16);
        EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x7f\x7f\x7f\x7f\x7f\x7f", 16))
            << "a short read leaves the rest of the destination alone";
    }

    TEST_P(KzIOReadTest, cStringsStartAtTheirOffsetAndEndAtZeroOrTheEndOfTheFile)
    {
        // The file is 18 bytes: texts at 1, 7 and 14, with terminators at 0, 6 and 13, and none
        // after "tail".
        auto& file = open("\0first\0second\0tail"s);
        struct
        {
            uint64_t offset;
            std::string text;
        } cases[] = {
            {0, ""},                // offset 0 stands for no text
            {1, "first"},           // a whole text
            {7, "second"},          // the next one
            {9, "cond"},            // from inside a text
            {6, ""},                // the terminator itself
            {14, "tail"},           // no terminator: the end of the file ends it
            {17, "l"},              // the last byte
            {18, ""},               // at the end
            {19, ""},               // past the end
            {1ull << 32, ""},       // far past the end
            {(1ull << 32) + 1, ""}, // past the end, though its low 32 bits are not
        };
        for (const auto& c : cases)
        {
            // Move somewhere else first: nothing may come from the old position.
            file.Kzfseek(8, 0);
            EXPECT_EQ(file.readCString(c.offset), c.text) << c.offset;
        }
    }

    TEST_P(KzIOReadTest, storedPointersAreFollowedFromTheCodeBase)
    {
        auto& file = open("\0name\0"s);
        // A pointer is turned into an offset by taking away the base. base + 1 gives offset 1,
        // which reads "name"; base + 3 gives "me".
        constexpr uint64_t base = 0x402000;
        struct
        {
            uint64_t pointer;
            std::string text;
        } cases[] = {
            {0, ""}, {base, ""}, {base + 1, "name"}, {base + 3, "me"}, {base - 1, ""}, {1, ""}, {base + 6, ""},
        };
        for (const auto& c : cases)
        {
            file.Kzfseek(2, 0);
            EXPECT_EQ(file.readCStringFromWin32Binary(c.pointer, base), c.text) << std::hex << c.pointer;
        }
    }

    TEST_F(KzIOTest, anArchiveSeekWithAnUnknownOriginFailsAndStays)
    {
        openArchive(Fixtures::MpqBuilder().add("f", "abcdef"));
        KzIO::KzFileObject file("f");
        ASSERT_EQ(file.Kzfseek(2, 0), 0);
        // Origin 3 is none of the three: the seek returns 1 and the position stays at 2.
        EXPECT_EQ(file.Kzfseek(1, 3), 1);
        EXPECT_EQ(file.Kzftell(), 2u);
        EXPECT_EQ(file.read8(), 'c');
    }

    TEST_F(KzIOTest, theSizeOfAnOpenDiskFileSurvivesItsRemoval)
    {
        std::string path = mDir.write("gone.bin", "12345");
        KzIO::KzFileObject file("gone.bin");
        ASSERT_TRUE(file.isValid());
        // The file is removed while the object still holds it open.
        ASSERT_EQ(std::remove(path.c_str()), 0);
        EXPECT_EQ(file.Kzsize(), 5u);
        // Reading still works, from offset 1 of "12345".
        EXPECT_EQ(file.readCString(1), "2345");
    }

    TEST_F(KzIOTest, anInvalidObjectAnswersEveryReadWithALineAndNothing)
    {
        CaptureStderr();
        KzIO::KzFileObject file("nowhere");
        EXPECT_EQ(GetCapturedStderr(), "File nowhere not found\n");
        ASSERT_FALSE(file.isValid());

        uint8_t byte = 0x55;
        CaptureStderr();
        // The destination byte stays 0x55, checked at the end.
        EXPECT_EQ(file.Kzfread(&byte, 1, 1), 0u);
        EXPECT_NE(file.Kzfseek(0, 0), 0) << "an invalid object cannot move";
        EXPECT_EQ(file.Kzftell(), 0u);
        EXPECT_EQ(file.Kzsize(), 0u);
        EXPECT_EQ(file.read32(), 0u);
        EXPECT_EQ(file.read16(), 0u);
        EXPECT_EQ(file.read8(), 0u);
        EXPECT_EQ(file.readCString(1), "");
        EXPECT_EQ(file.readCStringFromWin32Binary(5, 1), "");
        // One line per call, naming the method, in the order of the calls.
        EXPECT_EQ(GetCapturedStderr(), "KzFileWrapper::Kzfread: kzFile is NULL.\n"
                                       "KzFileWrapper::Kzfseek: kzFile is NULL.\n"
                                       "KzFileWrapper::Kzftell: kzFile is NULL.\n"
                                       "KzFileWrapper::Kzsize: kzFile is NULL.\n"
                                       "KzFileWrapper::read32: kzFile is NULL.\n"
                                       "KzFileWrapper::read16: kzFile is NULL.\n"
                                       "KzFileWrapper::read8: kzFile is NULL.\n"
                                       "KzFileWrapper::readCString: kzFile is NULL.\n"
                                       "KzFileWrapper::readCStringFromWin32Binary: kzFile is NULL.\n");
        EXPECT_EQ(byte, 0x55);
    }

    TEST_F(KzIOTest, twoThreadsReadDifferentArchiveEntriesAtOnce)
    {
        // Entries larger than one sector, compressed and plain, so that reads
        // interleave inside the library.
        std::string first(20000, '\0');
        std::string second(30000, '\0');
        for (size_t i = 0; i < first.size(); i++)
            first[i] = char(i * 7 + 1);
        for (size_t i = 0; i < second.size(); i++)
            second[i] = char(i * 13 + 5);
        // The first entry is compressed, the second plain.
        openArchive(Fixtures::MpqBuilder().add("one\\a.bin", first, true).add("two\\b.bin", second));

        // Counted atomically because both threads add to it.
        std::atomic<int> failures = 0;
        auto reader = [&failures](const std::string& name, const std::string& expected)
        {
            for (int round = 0; round < 200; round++)
            {
                KzIO::KzFileObject file(name);
                // A wrong size counts as a failure and skips that round.
                if (!file.isValid() || file.Kzsize() != expected.size())
                {
                    failures++;
                    continue;
                }
                std::string head(100, '\0');
                file.Kzfread(head.data(), 1, head.size());
                // The rest of the entry after the 100-byte head; the two reads together must give
                // the whole entry.
                std::string rest(expected.size() - head.size(), '\0');
                file.Kzfread(rest.data(), 1, rest.size());
                uint32_t value = (file.Kzfseek(16, 0), file.read32());
                // Bytes 16 to 19 of the expected data, put together with the lowest first, as
                // read32 reads them.
                uint32_t wanted = uint32_t(uint8_t(expected[16])) | uint32_t(uint8_t(expected[17])) << 8 |
                                  uint32_t(uint8_t(expected[18])) << 16 | uint32_t(uint8_t(expected[19])) << 24;
                if (head + rest != expected || value != wanted)
                    failures++;
            }
        };
        std::thread a(reader, "one/a.bin", first);
        // The uppercase name also tests the case-insensitive archive lookup while the other thread
        // is reading.
        std::thread b(reader, "TWO/B.BIN", second);
        a.join();
        b.join();
        EXPECT_EQ(failures, 0);
    }
}
