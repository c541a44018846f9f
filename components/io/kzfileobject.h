#pragma once

#include <components/io/kzio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace KzIO
{
    /// Owns one open file of the file layer and closes it when it goes. A failed
    /// open leaves the object invalid: every read then writes one line on
    /// standard error and returns 0 or the empty text. Not copied or shared;
    /// used by the thread that made it.
    class KzFileObject
    {
    public:
        /// The largest file that wholeFileSize() lets a reader take whole: far
        /// beyond any level table or sprite (a few MiB at most), so that a save
        /// or a peer naming a huge file never makes a reader hold it in memory.
        static constexpr size_t maxWholeFileSize = size_t(64) << 20;

        /// Never throws.
        explicit KzFileObject(std::string name);
        KzFileObject(const KzFileObject&) = delete;
        KzFileObject& operator=(const KzFileObject&) = delete;

        bool isValid() const { return mFile != nullptr; }

        size_t Kzfread(void* destination, size_t size, size_t count);
        /// 0 on success; nonzero on failure, an invalid object included.
        int Kzfseek(uint64_t offset, int whence);
        size_t Kzftell();
        size_t Kzsize();
        /// Kzsize() for a reader that takes the file whole: a file larger than
        /// maxWholeFileSize gives 0, after one line on standard error naming
        /// it ("File <name> is <size> bytes, more than the 67108864 a level or
        /// sprite file may have; it is not read").
        size_t wholeFileSize();
        uint32_t read32();
        uint16_t read16();
        uint8_t read8();
        std::string readCString(uint64_t offset);
        std::string readCStringFromWin32Binary(uint64_t storedPointer, uint64_t codeBase);

        static bool exists(const std::string& name) { return KzIO::exists(name); }
        static void quit() { KzIO::quit(); }

    private:
        struct Close
        {
            void operator()(KzFile* file) const { Kzfclose(file); }
        };
        std::string mName;
        std::unique_ptr<KzFile, Close> mFile;
    };
}
