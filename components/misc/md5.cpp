/*
 * Computes MD5 digests: md5_init sets up a state, md5_append feeds bytes through a 64-byte block
 * buffer into the block transform, and md5_finish pads with the length and reads out the digest.
 * md5AppendLarge splits 64-bit sizes into pieces md5_append accepts, and md5Chunks and md5File
 * feed it from a reader callback or a file. md5File overlaps disk reads with hashing: a reader
 * thread and two chunk buffers are handed back and forth under one mutex. A state must go through
 * init, then appends, then finish, in that order.
 */
#include <components/misc/md5.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Misc
{
    namespace
    {
        // Large enough that the system calls and hand-overs cost nothing next
        // to the hashing.
        constexpr uint64_t chunkSize = 1024 * 1024;

        /// Fills the buffer where the file allows, so that only the last chunk
        /// is short: the bytes read, 0 at the end, -1 on an error.
        int64_t readFull(int fd, uint8_t* buffer, uint64_t capacity)
        {
            uint64_t filled = 0;
            while (filled < capacity)
            {
                ssize_t got = ::read(fd, buffer + filled, capacity - filled);
                // A read cut short by a signal before any byte arrives fails with EINTR and is
                // simply retried.
                if (got < 0 && errno == EINTR)
                    continue;
                // An error after some bytes were gathered still returns -1: those bytes are
                // dropped and the caller fails the whole digest.
                if (got < 0)
                    return -1;
                // 0 is the end of the file: what was gathered is returned, and the next call
                // returns 0.
                if (got == 0)
                    break;
                filled += uint64_t(got);
            }
            return int64_t(filled);
        }

        // Byte 0 is the lowest: bytes 01 02 03 04 give 0x04030201, the order in which MD5 reads
        // its words.
        constexpr uint32_t loadLittleEndian(const uint8_t* p)
        {
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }

        // Every shift that step passes lies between 4 and 23, so neither shift here is 0 or 32.
        constexpr uint32_t rotateLeft(uint32_t x, int n)
        {
            return x << n | x >> (32 - n);
        }

        // Takes the bits of y where x is 1 and of z where x is 0, with one operation fewer than (x
        // & y) | (~x & z).
        constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z)
        {
            return z ^ (x & (y ^ z));
        }
        constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z)
        {
            return (x & z) + (y & ~z); // the two terms share no bit: + is |, and both run at once
        }
        constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z)
        {
            return x ^ y ^ z;
        }
        constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z)
        {
            return y ^ (x | ~z);
        }

        // One step adds the function's result, the message word x and the constant t to a, rotates
        // the sum left by s and adds b; a is the only word it changes.
        template <uint32_t (*f)(uint32_t, uint32_t, uint32_t)>
        inline void step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
        {
            a = b + rotateLeft(a + f(b, c, d) + x + t, s);
        }
    }

    namespace
    {
        // The transformation of one 64-byte block, written out step by step as
        // the standard gives it.
        void md5_process(md5_state_s& state, const uint8_t* data)
        {
            // The block as sixteen little-endian words: x[1] is bytes 4 to 7.
            uint32_t x[16];
            for (int i = 0; i < 16; i++)
                x[i] = loadLittleEndian(data + 4 * i);

            // The four words change roles from step to step, (a,b,c,d) then (d,a,b,c) and so on,
            // so each is rewritten once every four steps and no value has to move.
            uint32_t a = state.words[0], b = state.words[1], c = state.words[2], d = state.words[3];

            // Round one takes the message words in order, 0 to 15.
            step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
            step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
            step<F>(c, d, a, b, x[2], 0x242070db, 17);
            step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
            step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
            step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
            step<F>(c, d, a, b, x[6], 0xa8304613, 17);
            step<F>(b, c, d, a, x[7], 0xfd469501, 22);
            step<F>(a, b, c, d, x[8], 0x698098d8, 7);
            step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
            step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
            step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
            step<F>(a, b, c, d, x[12], 0x6b901122, 7);
            step<F>(d, a, b, c, x[13], 0xfd987193, 12);
            step<F>(c, d, a, b, x[14], 0xa679438e, 17);
            step<F>(b, c, d, a, x[15], 0x49b40821, 22);

            // Round two starts at word 1 and steps by 5 modulo 16: 1, 6, 11, 0, ...
            step<G>(a, b, c, d, x[1], 0xf61e2562, 5);
            step<G>(d, a, b, c, x[6], 0xc040b340, 9);
            step<G>(c, d, a, b, x[11], 0x265e5a51, 14);
            step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
            step<G>(a, b, c, d, x[5], 0xd62f105d, 5);
            step<G>(d, a, b, c, x[10], 0x02441453, 9);
            step<G>(c, d, a, b, x[15], 0xd8a1e681, 14);
            step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
            step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);
            step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
            step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);
            step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
            step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);
            step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
            step<G>(c, d, a, b, x[7], 0x676f02d9, 14);
            step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

            // Round three starts at word 5 and steps by 3: 5, 8, 11, 14, 1, ...
            step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
            step<H>(d, a, b, c, x[8], 0x8771f681, 11);
            step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
            step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
            step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
            step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
            step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
            step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
            step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
            step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
            step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
            step<H>(b, c, d, a, x[6], 0x04881d05, 23);
            step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
            step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
            step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
            step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

            // Round four starts at word 0 and steps by 7: 0, 7, 14, 5, ...
            step<I>(a, b, c, d, x[0], 0xf4292244, 6);
            step<I>(d, a, b, c, x[7], 0x432aff97, 10);
            step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
            step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
            step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
            step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
            step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
            step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
            step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
            step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
            step<I>(c, d, a, b, x[6], 0xa3014314, 15);
            step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
            step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
            step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
            step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
            step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

            // The results are added to the block's starting values rather than stored over them,
            // which carries every earlier block into the next.
            state.words[0] += a;
            state.words[1] += b;
            state.words[2] += c;
            state.words[3] += d;
        }
    }

    // The count starts at zero and the four words at the values the standard fixes; every state
    // must pass through here before md5_append.
    void md5_init(md5_state_s& state)
    {
        state.bit_count[0] = state.bit_count[1] = 0;
        state.words[0] = 0x67452301;
        state.words[1] = 0xefcdab89;
        state.words[2] = 0x98badcfe;
        state.words[3] = 0x10325476;
    }

    void md5_append(md5_state_s& state, const uint8_t* data, int32_t n)
    {
        // A count of zero or less returns before the length changes, so the length stays exact.
        if (n <= 0)
            return;

        // The bytes already waiting in state.block are the byte count modulo 64: after 70 bytes
        // the count is 560 bits, 560 >> 3 is 70, and 70 & 63 is 6.
        const uint32_t waiting = (state.bit_count[0] >> 3) & 63;
        // n << 3 loses the top three bits of n, so they go into the high word: for n = 2^30, bits
        // is 0 and the high word gains 2.
        const uint32_t bits = uint32_t(n) << 3;
        state.bit_count[1] += uint32_t(n) >> 29;
        state.bit_count[0] += bits;
        // If the low word wrapped, the sum is smaller than what was added, and that carry goes
        // into the high word.
        if (state.bit_count[0] < bits)
            state.bit_count[1]++;

        uint32_t left = uint32_t(n);
        // The partial block is topped up first; input too short to fill it just waits there for
        // the next call.
        if (waiting != 0)
        {
            uint32_t copy = std::min(left, 64 - waiting);
            std::memcpy(state.block + waiting, data, copy);
            if (waiting + copy < 64)
                return;
            md5_process(state, state.block);
            data += copy;
            left -= copy;
        }

        // Whole blocks are hashed straight from the caller's buffer, without a copy.
        for (; left >= 64; data += 64, left -= 64)
            md5_process(state, data);

        // The remainder, under 64 bytes, starts at offset 0: the block was either empty or was
        // just hashed.
        if (left != 0)
            std::memcpy(state.block, data, left);
    }

    void md5_finish(md5_state_s& state, uint8_t digest[16])
    {
        static const uint8_t padding[64] = {0x80};

        // The length is taken before any padding, because appending the padding raises the count;
        // it goes out low word first, each word low byte first.
        uint8_t length[8];
        for (int i = 0; i < 8; i++)
            length[i] = uint8_t(state.bit_count[i >> 2] >> ((i & 3) << 3));

        const uint32_t bytes = state.bit_count[0] >> 3;
        // Pads to 8 bytes short of a block boundary. With 0 bytes hashed, (55 - 0) & 63 is 55,
        // plus 1 gives 56. With 56 bytes hashed, (55 - 56) & 63 is 63, plus 1 gives 64, so 120
        // bytes precede the length. At least the 0x80 byte always goes in.
        md5_append(state, padding, int32_t(((55 - bytes) & 63) + 1));
        // These 8 bytes end exactly on a block boundary, so the last block is hashed before the
        // digest is read.
        md5_append(state, length, 8);

        // Digest bytes run through words A to D in order, each word low byte first.
        for (int i = 0; i < 16; i++)
            digest[i] = uint8_t(state.words[i >> 2] >> ((i & 3) << 3));
    }

    void md5AppendLarge(md5_state_s& state, const uint8_t* data, uint64_t size)
    {
        // A multiple of 64 keeps every piece but the last on block boundaries.
        constexpr uint64_t piece = uint64_t(1) << 30;
        // 3 × 2^30 + 5 bytes go as three full pieces and one piece of 5; a size of 0 does nothing.
        while (size > 0)
        {
            uint64_t n = std::min(size, piece);
            md5_append(state, data, int32_t(n));
            data += n;
            size -= n;
        }
    }

    std::optional<Md5Digest> md5Chunks(const Md5ChunkReader& read)
    {
        // One buffer serves every call, so memory does not grow with the message.
        std::unique_ptr<uint8_t[]> buffer = std::make_unique<uint8_t[]>(chunkSize);
        md5_state_s state;
        md5_init(state);
        while (true)
        {
            int64_t got = read(buffer.get(), chunkSize);
            // A negative count at any point discards all that was hashed so far.
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            // A reader claiming more than the capacity is held to chunkSize, so no byte past the
            // buffer is hashed.
            md5AppendLarge(state, buffer.get(), uint64_t(std::min<int64_t>(got, int64_t(chunkSize))));
        }
        Md5Digest digest;
        md5_finish(state, digest.data());
        return digest;
    }

    std::optional<Md5Digest> md5File(const std::string& path)
    {
        // Opened without waiting and kept only when it is a regular file: a
        // device never ends and a pipe without a writer never starts.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return std::nullopt;
        struct stat info = {};
        // fstat on the open descriptor checks the very file that will be read, not whatever the
        // path names by then.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        {
            ::close(fd);
            return std::nullopt;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

        // Two chunks in turn: a reader thread fills one while this thread
        // hashes the other, so the copy out of the page cache (or the wait
        // for the disk) costs no hashing time. Each chunk is owned by one
        // side at a time, handed over under the mutex.
        struct Chunk
        {
            std::unique_ptr<uint8_t[]> data = std::make_unique<uint8_t[]>(chunkSize);
            int64_t size = 0; // bytes held; 0 at the end, negative after a read error
            // True while the chunk's data waits for the hashing side; false while the chunk is the
            // reader's to fill.
            bool full = false;
        };
        Chunk chunks[2];
        std::mutex mutex;
        std::condition_variable changed;

        std::thread reader(
            [&]
            {
                // Reader and hasher both start at chunk 0 and alternate, so they take the chunks
                // in the same order.
                for (size_t i = 0;; i ^= 1)
                {
                    Chunk& chunk = chunks[i];
                    {
                        std::unique_lock lock(mutex);
                        // The lock is released before the read, so the hasher can work on the
                        // other chunk meanwhile.
                        changed.wait(lock, [&] { return !chunk.full; });
                    }
                    // No lock is needed here: while full is false, only this thread touches the
                    // chunk.
                    int64_t got = readFull(fd, chunk.data.get(), chunkSize);
                    {
                        std::lock_guard lock(mutex);
                        chunk.size = got;
                        chunk.full = true;
                    }
                    changed.notify_all();
                    // After the end or an error the reader stops, and the hasher stops on that
                    // same chunk, so neither waits for the other.
                    if (got <= 0)
                        return;
                }
            });

        md5_state_s state;
        md5_init(state);
        bool readError = false;
        for (size_t i = 0;; i ^= 1)
        {
            Chunk& chunk = chunks[i];
            {
                std::unique_lock lock(mutex);
                // Once full, the chunk belongs to this thread until full is cleared.
                changed.wait(lock, [&] { return chunk.full; });
            }
            // Size 0 is the normal end; a negative size fails the digest even after many good
            // chunks.
            if (chunk.size <= 0)
            {
                readError = chunk.size < 0;
                break;
            }
            md5AppendLarge(state, chunk.data.get(), uint64_t(chunk.size));
            {
                std::lock_guard lock(mutex);
                // The chunk goes back only after it is hashed, so the reader cannot overwrite
                // bytes still in use.
                chunk.full = false;
            }
            changed.notify_all();
        }
        // Joined before the close, so the reader never reads a closed or reused descriptor; it has
        // returned, or is about to, after the chunk seen last.
        reader.join();
        ::close(fd);

        if (readError)
            return std::nullopt;
        Md5Digest digest;
        md5_finish(state, digest.data());
        return digest;
    }

    std::string md5ToHex(const Md5Digest& digest)
    {
        static const char hexDigits[] = "0123456789abcdef";
        std::string text;
        text.reserve(32);
        // High nibble first: byte 0x3c gives '3' then 'c', and 16 bytes give exactly the 32
        // characters reserved.
        for (uint8_t byte : digest)
        {
            text += hexDigits[byte >> 4];
            text += hexDigits[byte & 15];
        }
        return text;
    }
}
