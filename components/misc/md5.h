#pragma once

// MD5 (RFC 1321) over a message fed in pieces, and the whole-file helpers
// built on it. Used to identify files, never for security.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Misc
{
    /// One digest in progress. A plain record owned by the caller (usually on
    /// the stack); each computation has its own, so any thread may run one.
    struct md5_state_s
    {
        uint32_t bit_count[2]; ///< message length in bits, low word first
        uint32_t words[4];     ///< chaining values A, B, C, D
        uint8_t block[64];     ///< the current incomplete block
    };

    void md5_init(md5_state_s& state);
    /// Adds `n` bytes; a count of zero or less does nothing. Inputs longer than
    /// 2^31 - 1 bytes go in pieces (see md5AppendLarge).
    void md5_append(md5_state_s& state, const uint8_t* data, int32_t n);
    /// Pads the message and writes the 16-byte digest. The state is spent.
    void md5_finish(md5_state_s& state, uint8_t digest[16]);

    using Md5Digest = std::array<uint8_t, 16>;

    /// md5_append for a buffer of any size: hands it over in pieces that fit
    /// the signed 32-bit count.
    void md5AppendLarge(md5_state_s& state, const uint8_t* data, uint64_t size);

    /// Reads a message chunk by chunk: `read(buffer, capacity)` fills up to
    /// `capacity` bytes and returns how many it gave, 0 at the end and a
    /// negative count on a read error.
    using Md5ChunkReader = std::function<int64_t(uint8_t* buffer, uint64_t capacity)>;

    /// The digest of everything `read` gives until its end; nothing when it
    /// reports an error. Memory stays one fixed chunk whatever the length.
    std::optional<Md5Digest> md5Chunks(const Md5ChunkReader& read);

    /// The digest of a whole disk file of any size (64-bit lengths); nothing
    /// when the file cannot be opened or read, or is not a regular file.
    std::optional<Md5Digest> md5File(const std::string& path);

    /// 32 lower-case hexadecimal digits, bytes in order.
    std::string md5ToHex(const Md5Digest& digest);
}
