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
        std::unique_ptr<KzFile, Close> mFile;
    };
}
