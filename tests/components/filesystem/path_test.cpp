/*
 * Tests for filesystem::path. The first tests work on text alone: how it is split into components,
 * rendered with either separator, walked up with parent_path and joined with operator/. The
 * PathOnDisk fixture then makes real files, directories and symbolic links under a
 * Fixtures::TempDir to check the queries and file operations against the operating system. Calls
 * that throw are turned into their message text by errorOf, so each test compares the exact
 * std::runtime_error message. Tests that change the umask or working directory put it back before
 * their expectations run.
 */
#include <components/filesystem/path.h>

#include <tests/fixtures/tempdir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using filesystem::path;
    using Components = std::vector<std::string>;

    // Runs action and returns the what() text of a std::runtime_error it throws, or "no error"
    // when it returns normally; any other exception type is not caught here and fails the test as
    // an unexpected throw.
    std::string errorOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "no error";
    }

    TEST(Path, textIsSplitAtSlashesOnlyAndEmptyPiecesAreDropped)
    {
        // Each case gives input text, expected components, absoluteness and the text str()
        // renders. Only '/' separates, so a backslash stays inside one component, and repeated or
        // trailing slashes leave no empty component. Only "" alone yields one empty component, and
        // "." and ".." are kept unresolved.
        struct
        {
            std::string text;
            Components components;
            bool absolute;
            std::string rendered;
        } cases[] = {
            {"/usr/share/", {"usr", "share"}, true, "/usr/share"},
            {"a//b", {"a", "b"}, false, "a/b"},
            {"a/b/", {"a", "b"}, false, "a/b"},
            {"/", {}, true, "/"},
            {"//", {}, true, "/"},
            {"", {""}, false, ""},
            {"launcher", {"launcher"}, false, "launcher"},
            {"./x/../y", {".", "x", "..", "y"}, false, "./x/../y"},
            {"a/./b/../c", {"a", ".", "b", "..", "c"}, false, "a/./b/../c"},
            {"a\\b", {"a\\b"}, false, "a\\b"},
        };
        for (const auto& c : cases)
        {
            path p(c.text);
            EXPECT_EQ(p.components(), c.components) << c.text;
            EXPECT_EQ(p.is_absolute(), c.absolute) << c.text;
            // type() stays posix for every parsed text, even the one holding a backslash.
            EXPECT_EQ(p.type(), path::posix) << c.text;
            EXPECT_EQ(p.str(), c.rendered) << c.text;
        }
    }

    // str(path::windows) joins components with a backslash but keeps the leading '/' of an
    // absolute path, so "/a/b" renders as "/a\\b".
    TEST(Path, windowsNotationChangesOnlyTheSeparatorBetweenComponents)
    {
        EXPECT_EQ(path("levels/towndata/town.cel").str(path::windows), "levels\\towndata\\town.cel");
        EXPECT_EQ(path("/a/b").str(path::windows), "/a\\b");
        EXPECT_EQ(path("/").str(path::windows), "/");
        EXPECT_EQ(path().str(path::windows), "");
    }

    TEST(Path, defaultPathIsEmptyAndRelative)
    {
        path p;
        // empty() means zero components; path("") has one empty component, so it is not empty, as
        // the last check shows.
        EXPECT_TRUE(p.empty());
        EXPECT_FALSE(p.is_absolute());
        EXPECT_EQ(p.type(), path::posix);
        EXPECT_EQ(p.str(), "");
        EXPECT_FALSE(path("").empty()) << "the empty text gives one empty component";
    }

    TEST(Path, parentDropsTheLastComponentAndClimbsPastTheStart)
    {
        // parent_path works on components alone: it drops the last one, or adds ".." when a
        // relative path has none left. It never resolves "..", so "a/.." gives "a", and the root
        // of an absolute path stays the root with no ".." added.
        struct
        {
            path p;
            Components parent;
            bool absolute;
        } cases[] = {
            {path("ombrevel"), {}, false}, {path(), {".."}, false}, {path("a/.."), {"a"}, false},
            {path(""), {}, false},         {path("/"), {}, true},   {path("/opt/game/bin"), {"opt", "game"}, true},
        };
        for (const auto& c : cases)
        {
            path parent = c.p.parent_path();
            EXPECT_EQ(parent.components(), c.parent) << c.p.str();
            EXPECT_EQ(parent.is_absolute(), c.absolute) << c.p.str();
        }
        // Two steps up from a single relative component: "ombrevel" gives the empty relative path,
        // and that gives "..".
        EXPECT_EQ(path("ombrevel").parent_path().parent_path().str(), "..");
        EXPECT_EQ(path("/").parent_path().str(), "/");
    }

    TEST(Path, joiningAppendsARelativePathAndRefusesAnAbsoluteOne)
    {
        // The empty relative path from parent_path contributes nothing when joined, so the result
        // is just "launcher".
        EXPECT_EQ((path("ombrevel").parent_path() / path("launcher")).str(), "launcher");
        EXPECT_EQ((path("/opt/game") / path("resources")).str(), "/opt/game/resources");
        EXPECT_EQ((path("/") / path("a/b")).str(), "/a/b");
        // An empty right-hand component is appended, not dropped.
        EXPECT_EQ((path("a") / path("")).components(), (Components{"a", ""}));
        // operator/ throws when the right side is absolute; the void cast discards the unused
        // result.
        EXPECT_EQ(errorOf([] { (void)(path("a") / path("/b")); }), "path::operator/(): expected a relative path!");
    }

    // Gives each test a Fixtures::TempDir named dir; at() turns a name relative to it into a full
    // path through dir.file().
    class PathOnDisk : public ::testing::Test
    {
    protected:
        Fixtures::TempDir dir;
        std::string at(const std::string& relative) const { return dir.file(relative); }
    };

    TEST_F(PathOnDisk, queriesFollowSymbolicLinks)
    {
        dir.write("file", "12345");
        ::mkdir(at("dir").c_str(), 0700);
        // Links get absolute targets, and dangling points at a name that is never created.
        ASSERT_EQ(::symlink(at("file").c_str(), at("linkToFile").c_str()), 0);
        ASSERT_EQ(::symlink(at("dir").c_str(), at("linkToDir").c_str()), 0);
        ASSERT_EQ(::symlink(at("missing").c_str(), at("dangling").c_str()), 0);

        struct
        {
            std::string name;
            bool exists, isFile, isDirectory;
        } cases[] = {
            {"file", true, true, false},      {"dir", true, false, true},        {"linkToFile", true, true, false},
            {"linkToDir", true, false, true}, {"dangling", false, false, false}, {"missing", false, false, false},
        };
        // The three queries report on the link target, so a dangling link counts as missing.
        for (const auto& c : cases)
        {
            path p(at(c.name));
            EXPECT_EQ(p.exists(), c.exists) << c.name;
            EXPECT_EQ(p.is_file(), c.isFile) << c.name;
            EXPECT_EQ(p.is_directory(), c.isDirectory) << c.name;
        }
        // file_size also follows the link: 5 is the length of "12345" in the target.
        EXPECT_EQ(path(at("linkToFile")).file_size(), 5u);
        EXPECT_FALSE(path("").exists());
    }

    TEST_F(PathOnDisk, fileSizeOfAMissingFileNamesItInQuotes)
    {
        std::string missing = at("nothing.bin");
        // The message wraps the full path in double quotes.
        EXPECT_EQ(errorOf([&] { path(missing).file_size(); }),
                  "path::file_size(): cannot stat file \"" + missing + "\"!");
    }

    TEST_F(PathOnDisk, makeAbsoluteResolvesDotsAndLinksAndFailsForMissingPaths)
    {
        ::mkdir(at("real").c_str(), 0700);
        dir.write("real/f", "");
        ASSERT_EQ(::symlink(at("real").c_str(), at("link").c_str()), 0);
        // Expectations compare against the resolved form of the temp directory itself, since its
        // own path may pass through links.
        std::string canonical = path(dir.path()).make_absolute().str();

        // Repeated slashes, "." and the link are all resolved, so both spellings reach real/f.
        EXPECT_EQ(path(at("link//./f")).make_absolute().str(), canonical + "/real/f");
        EXPECT_EQ(path(at("real/../real/f")).make_absolute().str(), canonical + "/real/f");
        // A missing final component fails with realpath's ENOENT text, and the empty path fails
        // the same way.
        EXPECT_EQ(errorOf([&] { path(at("real/nope")).make_absolute(); }),
                  "Internal error in realpath(): No such file or directory");
        EXPECT_EQ(errorOf([] { path("").make_absolute(); }), "Internal error in realpath(): No such file or directory");
        EXPECT_TRUE(path::getcwd().is_absolute());
    }

    TEST_F(PathOnDisk, makeAbsoluteTakesARelativePathAgainstTheWorkingDirectory)
    {
        dir.write("f", "");
        std::string previous = path::getcwd().str();
        // The directory change lasts only until the chdir back, which comes before any
        // expectation, so a failing check still leaves the process where it was.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        path resolved = path("f").make_absolute();
        path cwd = path::getcwd();
        ASSERT_EQ(::chdir(previous.c_str()), 0);

        // A relative path resolves against the working directory at the time of the call, that is
        // cwd joined with "f".
        EXPECT_EQ(resolved.str(), (cwd / path("f")).str());
        EXPECT_EQ(cwd.str(), path(dir.path()).make_absolute().str());
    }

    TEST_F(PathOnDisk, createDirectoryRefusesAnExistingOneAndUsesOwnerOnlyBits)
    {
        path p(at("d"));
        // Clearing the umask makes st_mode show exactly the bits create_directory asks for; the
        // old mask is restored right after the call.
        mode_t old = ::umask(0);
        bool created = filesystem::create_directory(p);
        ::umask(old);
        ASSERT_TRUE(created);
        struct stat info;
        ASSERT_EQ(::stat(p.str().c_str(), &info), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        // An existing directory gives false.
        EXPECT_FALSE(filesystem::create_directory(p));
    }

    TEST_F(PathOnDisk, createDirectoriesAddsAtMostOneMissingLevel)
    {
        ::mkdir(at("x").c_str(), 0700);
        // With x present, both missing levels y and z are created.
        EXPECT_TRUE(filesystem::create_directories(path(at("x/y/z"))));
        EXPECT_TRUE(path(at("x/y/z")).is_directory());

        // With no p the call fails and leaves nothing behind, not even p.
        EXPECT_FALSE(filesystem::create_directories(path(at("p/q/r"))));
        EXPECT_FALSE(path(at("p")).exists());

        EXPECT_FALSE(filesystem::create_directories(path(at("x/y/z")))) << "already there";
        // Both an existing target and the empty path give false.
        EXPECT_FALSE(filesystem::create_directories(path()));
    }

    TEST_F(PathOnDisk, copyFileCopiesEveryBlockAndReportsAMissingSource)
    {
        // The size is 10485760 + 12345 = 10498105 bytes, not a whole number of mebibytes. Each
        // byte is mixed from its own index, so shifted or repeated data shows up in the
        // comparison.
        std::string big(5 * 1024 * 1024 * 2 + 12345, '\0');
        for (size_t i = 0; i < big.size(); i++)
            big[i] = char(i * 2654435761u >> 13);
        dir.write("big", big);
        dir.write("empty", "");
        dir.write("old", "previous contents that must go");

        EXPECT_TRUE(filesystem::copy_file(path(at("big")), path(at("bigCopy"))));
        EXPECT_EQ(Fixtures::readFile(at("bigCopy")), big);
        // Copying over an existing file truncates it: the empty source leaves "old" empty.
        EXPECT_TRUE(filesystem::copy_file(path(at("empty")), path(at("old"))));
        EXPECT_EQ(Fixtures::readFile(at("old")), "");

        EXPECT_FALSE(filesystem::copy_file(path(at("missing")), path(at("never"))));
        EXPECT_FALSE(path(at("never")).exists()) << "nothing is created when the source cannot be opened";
        // A destination inside a missing directory fails.
        EXPECT_FALSE(filesystem::copy_file(path(at("big")), path(at("noDir/copy"))));
    }

    TEST_F(PathOnDisk, copyFileReportsAFullDevice)
    {
        // /dev/full, where present, opens normally but fails every write with ENOSPC; elsewhere
        // the test is skipped.
        if (!path("/dev/full").exists())
            GTEST_SKIP() << "no /dev/full here";
        // The source is small, so a false result shows the write error is caught even when the
        // data only leaves the buffer at flush or close.
        dir.write("small", "a few bytes that stay in the stream buffer");
        EXPECT_FALSE(filesystem::copy_file(path(at("small")), path("/dev/full")));
    }

    TEST_F(PathOnDisk, resizeAndRemove)
    {
        dir.write("f", "abc");
        path f(at("f"));
        // Growing pads with zero bytes: "abc" resized to 6 reads back as abc and three NULs.
        EXPECT_TRUE(f.resize_file(6));
        EXPECT_EQ(Fixtures::readFile(f.str()), std::string("abc\0\0\0", 6));
        // Shrinking truncates, keeping only the first byte.
        EXPECT_TRUE(f.resize_file(1));
        EXPECT_EQ(Fixtures::readFile(f.str()), "a");
        EXPECT_FALSE(path(at("missing")).resize_file(1));

        ::mkdir(at("emptyDir").c_str(), 0700);
        EXPECT_TRUE(f.remove_file());
        EXPECT_FALSE(f.exists());
        // Removing a file that is already gone returns false.
        EXPECT_FALSE(f.remove_file());
        // remove_file also removes an empty directory.
        EXPECT_TRUE(path(at("emptyDir")).remove_file());
    }
}
