/*
 * Checks the MD5 code against known digests: the streaming md5_init, md5_append and md5_finish
 * calls, then md5AppendLarge, md5Chunks and md5File, which give an optional digest that is empty
 * on failure. md5InPieces drives most cases. It feeds one message through md5_append in chosen
 * piece sizes, so padding and block boundaries can be hit on purpose. hexOf and md5ToHex turn the
 * 16 raw bytes into the lowercase hex the cases compare with. A state is initialised before any
 * append and finished once, after the last one.
 */
#include <components/misc/md5.h>

#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Copies exactly 16 bytes into an Md5Digest, so every comparison goes through the library's
    // own hex formatter.
    std::string hexOf(const uint8_t digest[16])
    {
        Misc::Md5Digest d;
        std::memcpy(d.data(), digest, 16);
        return Misc::md5ToHex(d);
    }

    const uint8_t* bytes(const std::string& s)
    {
        return reinterpret_cast<const uint8_t*>(s.data());
    }

    /// Hashes `message` handing it over in pieces of the given sizes, cycling
    /// through them until the message is used up.
    std::string md5InPieces(const std::string& message, const std::vector<size_t>& pieces)
    {
        Misc::md5_state_s state;
        Misc::md5_init(state);
        size_t at = 0;
        // Each turn takes the next size in the cycle, cut down to what is left. Sizes {3, 61} over
        // 100 bytes give appends of 3, 61, 3 and 33. An empty message makes no append at all, so
        // finish alone must give the empty digest.
        for (size_t i = 0; at < message.size(); i++)
        {
            size_t n = std::min(pieces[i % pieces.size()], message.size() - at);
            Misc::md5_append(state, bytes(message) + at, int32_t(n));
            at += n;
        }
        uint8_t digest[16];
        Misc::md5_finish(state, digest);
        return hexOf(digest);
    }

    std::string patterned(size_t n)
    {
        // Byte i is (7i + 3) mod 256, so byte 0 is 3 and byte 1 is 10. Since 7 is odd, the pattern
        // runs through all 256 byte values before it repeats.
        std::string s(n, '\0');
        for (size_t i = 0; i < n; i++)
            s[i] = char((i * 7 + 3) & 255);
        return s;
    }

    TEST(Md5, matchesTheStandardTestSuite)
    {
        struct
        {
            std::string message;
            std::string digest;
        } cases[] = {
            {"", "d41d8cd98f00b204e9800998ecf8427e"},
            {"a", "0cc175b9c0f1b6a831c399e269772661"},
            {"abc", "900150983cd24fb0d6963f7d28e17f72"},
            {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
            {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
            {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
             "57edf4a22be3c955ac49da2e2107b67a"},
        };
        // One piece a byte longer than the message hands it over in a single append.
        for (const auto& c : cases)
            EXPECT_EQ(md5InPieces(c.message, {c.message.size() + 1}), c.digest) << c.message;
    }

    TEST(Md5, lengthsAroundTheBlockSizeGetTheRightPadding)
    {
        struct
        {
            size_t length;
            std::string digest;
        } cases[] = {
            {55, "52c0e574e1198de5fe3f8f11440dcb1b"}, {56, "46c9907fc908ee68b1e7b8e71286a518"},
            {63, "a62f6d59e837867693f042f5b8f5a236"}, {64, "7160b8fb5e9e4023d549c3971fbaeead"},
            {65, "70bd662e7aefbda85a0f7244167b7897"}, {1000, "10046f077f2082ac19676b8079f1cb1a"},
        };
        // MD5 pads with one byte and then eight length bytes up to a 64-byte block. So 55 is the
        // longest message that finishes in one block, 56 needs a second, and 63, 64 and 65
        // straddle the block end itself.
        for (const auto& c : cases)
            EXPECT_EQ(md5InPieces(patterned(c.length), {c.length}), c.digest) << c.length;
    }

    TEST(Md5, anySplitOfTheMessageGivesTheSameDigest)
    {
        std::string message = patterned(1000);
        const std::string whole = "10046f077f2082ac19676b8079f1cb1a";
        // {3, 61, 128, 1} fills the first block in two appends and the next two in one, while {1}
        // hashes byte by byte. All must equal the one-piece digest of the 1000-byte padding case.
        std::vector<std::vector<size_t>> splits = {{1}, {63}, {64}, {65}, {3, 61, 128, 1}, {500}, {999, 1}, {7, 200}};
        for (const auto& split : splits)
            EXPECT_EQ(md5InPieces(message, split), whole) << "first piece " << split[0];
    }

    TEST(Md5, anAppendOfZeroOrFewerBytesChangesNothing)
    {
        Misc::md5_state_s state;
        Misc::md5_init(state);
        Misc::md5_append(state, bytes("abc"), 3);
        // The raw struct is compared byte for byte, so a zero or negative length must leave every
        // byte of the state untouched. The final digest is still that of "abc".
        Misc::md5_state_s before = state;
        Misc::md5_append(state, bytes("xyz"), 0);
        Misc::md5_append(state, bytes("xyz"), -5);
        EXPECT_EQ(std::memcmp(&before, &state, sizeof(state)), 0);
        uint8_t digest[16];
        Misc::md5_finish(state, digest);
        EXPECT_EQ(hexOf(digest), "900150983cd24fb0d6963f7d28e17f72");
    }

    TEST(Md5, largeAppendAndChunkReaderAgreeWithPlainAppends)
    {
        std::string message = patterned(1000);
        Misc::md5_state_s state;
        Misc::md5_init(state);
        // Takes a size_t length, so one call covers the whole message without the int32 cast that
        // md5_append needs.
        Misc::md5AppendLarge(state, bytes(message), message.size());
        uint8_t digest[16];
        Misc::md5_finish(state, digest);
        EXPECT_EQ(hexOf(digest), "10046f077f2082ac19676b8079f1cb1a");

        // A reader that hands over odd-sized pieces, as a short read would.
        size_t at = 0;
        // The reader copies at most 37 bytes or the given capacity, whichever is less, and returns
        // 0 once the message is used up. The digest comes out right, so that 0 ends the reading.
        auto chunked = Misc::md5Chunks(
            [&](uint8_t* buffer, uint64_t capacity) -> int64_t
            {
                size_t n = std::min<size_t>({37, size_t(capacity), message.size() - at});
                std::memcpy(buffer, message.data() + at, n);
                at += n;
                return int64_t(n);
            });
        ASSERT_TRUE(chunked);
        EXPECT_EQ(Misc::md5ToHex(*chunked), "10046f077f2082ac19676b8079f1cb1a");

        // A reader whose first result is -1 gives no digest.
        EXPECT_FALSE(Misc::md5Chunks([](uint8_t*, uint64_t) -> int64_t { return -1; }));
    }

    TEST(Md5, fileHelperHashesWholeFilesAndReportsUnreadableOnes)
    {
        Fixtures::TempDir dir;
        // Just over 3 MiB with an odd tail, so the last read is short for any power-of-two buffer.
        // The expected digest comes from a single in-memory append.
        std::string big = patterned(3 * 1024 * 1024 + 17);
        std::string expected = md5InPieces(big, {big.size()});
        auto digest = Misc::md5File(dir.write("big.bin", big));
        ASSERT_TRUE(digest);
        EXPECT_EQ(Misc::md5ToHex(*digest), expected);

        // An empty file still hashes, to the same digest as the empty message.
        auto empty = Misc::md5File(dir.write("empty.bin", ""));
        ASSERT_TRUE(empty);
        EXPECT_EQ(Misc::md5ToHex(*empty), "d41d8cd98f00b204e9800998ecf8427e");

        // A missing path and a directory give an empty optional, not a digest.
        EXPECT_FALSE(Misc::md5File(dir.file("missing.bin")));
        EXPECT_FALSE(Misc::md5File(dir.path())) << "a directory cannot be read";
    }

    TEST(Md5, fileHelperReadsOnlyRegularFiles)
    {
        // A device or a pipe may never end (or never start): no digest, at once.
        Fixtures::TempDir dir;
        const std::string fifo = dir.file("pipe");
        Fixtures::makeFifo(fifo);
        // fired() is read only after release(); a true value fails the test as the pipe having
        // been waited on.
        Fixtures::FifoWatchdog watchdog(fifo);
        // /dev/null reads as empty and /dev/zero never ends. Both must be refused like the fifo
        // and the directory, not hashed.
        for (const std::string& path : {std::string("/dev/null"), std::string("/dev/zero"), fifo, dir.path()})
            EXPECT_FALSE(Misc::md5File(path)) << path;
        watchdog.release();
        EXPECT_FALSE(watchdog.fired()) << "the pipe was waited on";
    }
}
