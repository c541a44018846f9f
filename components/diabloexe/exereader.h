#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace DiabloExe
{
    /// A read cursor over the whole executable image, held in memory by the
    /// caller for the cursor's lifetime. Reads past the end give zero bytes and
    /// texts end at the end of the image, so no offset or count taken from the
    /// image or its INI file can reach outside it. One thread at a time.
    class ExeReader
    {
    public:
        explicit ExeReader(std::span<const uint8_t> image) : mImage(image) {}

        uint64_t size() const { return mImage.size(); }
        uint64_t tell() const { return mPosition; }
        /// Any offset is accepted; beyond the end every read gives zeros.
        void seek(uint64_t offset) { mPosition = offset; }

        /// Little-endian; bytes beyond the end count as 0.
        uint8_t read8();
        uint16_t read16();
        uint32_t read32();

        /// The bytes from `offset` up to the first zero byte or the end of the
        /// image; offset 0 stands for a missing text and gives the empty text.
        /// Leaves the position after the text.
        std::string readCString(uint64_t offset);
        /// Follows a pointer stored in the image: a pointer of 0 is the empty
        /// text, any other is read at pointer - codeOffset (a pointer below the
        /// code offset lies outside the image and gives the empty text).
        std::string readCStringFromWin32Binary(uint64_t pointer, uint64_t codeOffset);

        /// Whether `count` records of `recordSize` bytes starting at `offset`
        /// lie wholly inside the image (free of overflow for any arguments).
        bool holds(uint64_t offset, uint64_t count, uint64_t recordSize) const;

    private:
        std::span<const uint8_t> mImage;
        uint64_t mPosition = 0;
    };
}
