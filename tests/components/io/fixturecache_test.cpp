/*
 * Checks the disk cache behind the archive and synthetic-game fixtures. An environment variable
 * names the cache directory, and each cached build is one file named by its kind and a dash.
 * CacheDirectory points the variable at a fresh temporary directory for one test and restores the
 * earlier value after. entryOf reads one entry back through KzIO to show which build a file came
 * from.
 */
#include <components/io/kzfileobject.h>
#include <components/io/kzio.h>

#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace
{
    /// Points the fixture cache at a directory of its own for the test's
    /// length, and puts back what the test run had set.
    class CacheDirectory
    {
    public:
        // mDir is constructed before this body runs, so its path already exists when the variable
        // is set. The earlier value is kept for the destructor to restore.
        CacheDirectory()
        {
            if (const char* previous = getenv(variable))
                mPrevious = previous;
            setenv(variable, mDir.path().c_str(), 1);
        }
        // An earlier value is restored; with none, the variable is removed rather than left
        // pointing at a deleted directory.
        ~CacheDirectory()
        {
            if (mPrevious)
                setenv(variable, mPrevious->c_str(), 1);
            else
                unsetenv(variable);
        }
        CacheDirectory(const CacheDirectory&) = delete;
        CacheDirectory& operator=(const CacheDirectory&) = delete;

        size_t filesOf(const std::string& kind) const
        {
            size_t count = 0;
            for (const auto& entry : std::filesystem::directory_iterator(mDir.path()))
                count += entry.path().filename().string().starts_with(kind + "-");
            return count;
        }
        size_t archives() const { return filesOf("archive"); }

        /// Runs `make` with no cache set.
        template <typename Make> auto uncached(Make&& make)
        {
            // Removes the variable for the call and then points it back at this test's directory,
            // not at the earlier value.
            unsetenv(variable);
            auto made = make();
            setenv(variable, mDir.path().c_str(), 1);
            return made;
        }

    private:
        static constexpr const char* variable = "OMBREVEL_FIXTURE_CACHE";
        Fixtures::TempDir mDir;
        std::optional<std::string> mPrevious;
    };

    std::string entryOf(const std::string& archive, const std::string& name)
    {
        EXPECT_TRUE(KzIO::init(archive, ""));
        std::string bytes;
        {
            // The inner block closes the file object before KzIO::quit.
            KzIO::KzFileObject file(name);
            EXPECT_TRUE(file.isValid()) << name;
            // A missing entry reads as an empty string.
            bytes.resize(file.isValid() ? file.Kzsize() : 0);
            file.Kzfread(bytes.data(), 1, bytes.size());
        }
        KzIO::quit();
        return bytes;
    }

    TEST(MpqBuilderCache, aLargeArchiveIsKeptByItsEntriesAndAnyChangeBuildsAnother)
    {
        Fixtures::TempDir dir;
        CacheDirectory cache;
        // A 1 MiB entry, large enough to be cached. Each build sets only its last byte, so two
        // builds differ in one byte.
        const std::string large(1 << 20, 'a');
        auto builder = [&](char last)
        {
            std::string contents = large;
            contents.back() = last;
            Fixtures::MpqBuilder archive;
            archive.add("data\\large.bin", contents, true).add("data\\small.txt", "small");
            return archive;
        };

        builder('a').write(dir.file("first.mpq"));
        // The first build makes one cache file.
        EXPECT_EQ(cache.archives(), 1u);
        builder('a').write(dir.file("again.mpq"));
        // The identical second build reuses it and adds none.
        EXPECT_EQ(cache.archives(), 1u);
        EXPECT_EQ(Fixtures::readFile(dir.file("again.mpq")), Fixtures::readFile(dir.file("first.mpq")));

        // One byte changed in one entry: the cached archive must not be taken.
        builder('b').write(dir.file("changed.mpq"));
        // Only the last byte changed, yet it makes a second cache file.
        EXPECT_EQ(cache.archives(), 2u);
        EXPECT_EQ(entryOf(dir.file("changed.mpq"), "data/large.bin").back(), 'b');
        EXPECT_EQ(entryOf(dir.file("again.mpq"), "data/large.bin").back(), 'a');
        EXPECT_EQ(entryOf(dir.file("again.mpq"), "data/small.txt"), "small");

        // A copy taken from the cache is the test's own to damage.
        Fixtures::patchFileField(dir.file("again.mpq"), Fixtures::MpqHeaderField::signature, 0, 4);
        // The copy's signature was damaged above. A build from the cache still matches the first,
        // so the cached archive stayed intact.
        builder('a').write(dir.file("third.mpq"));
        EXPECT_EQ(Fixtures::readFile(dir.file("third.mpq")), Fixtures::readFile(dir.file("first.mpq")));

        // Small archives are built every time.
        Fixtures::MpqBuilder small;
        small.add("a.txt", "a");
        small.write(dir.file("small.mpq"));
        // Still two cache files: the one-entry archive was not cached.
        EXPECT_EQ(cache.archives(), 2u);
        EXPECT_EQ(entryOf(dir.file("small.mpq"), "a.txt"), "a");
    }

    TEST(SyntheticGameCache, theKeptFilesAreTheFilesMadeAfresh)
    {
        CacheDirectory cache;
        // Built with no cache, as the reference for both rounds.
        const Fixtures::SyntheticGameFiles fresh = cache.uncached([] { return Fixtures::syntheticGameFiles(); });
        // The first round builds and stores; the second reads the stored files. Each round must
        // leave one cache file and equal the fresh build.
        for (const char* round : {"made and kept", "read back"})
        {
            const Fixtures::SyntheticGameFiles files = Fixtures::syntheticGameFiles();
            EXPECT_EQ(cache.filesOf("synthetic-game"), 1u) << round;
            EXPECT_TRUE(files.archive == fresh.archive) << round;
            EXPECT_TRUE(files.resources == fresh.resources) << round;
            EXPECT_EQ(files.exe.image, fresh.exe.image) << round;
        }
    }
}
