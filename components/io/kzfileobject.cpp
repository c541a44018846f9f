/*
 * Wraps one file opened by name through KzIO and forwards each read, seek and size query to the
 * KzIO function of the same name with the held handle. When the open yielded no handle, every
 * forwarding method writes the operation's name to stderr and returns a neutral value instead: 0,
 * an empty string, or 1 for a seek. wholeFileSize adds a size cap on top of Kzsize.
 */
#include <components/io/kzfileobject.h>

#include <cstdio>
#include <utility>

namespace KzIO
{
    namespace
    {
        void reportNull(const char* operation)
        {
            std::fprintf(stderr, "KzFileWrapper::%s: kzFile is NULL.\n", operation);
        }
    }

    // Kzfopen is handed mName, so mName must be constructed first, which C++ does only if mName is
    // declared before mFile.
    KzFileObject::KzFileObject(std::string name) : mName(std::move(name)), mFile(Kzfopen(mName)) {}

    size_t KzFileObject::Kzfread(void* destination, size_t size, size_t count)
    {
        if (!mFile)
        {
            reportNull("Kzfread");
            return 0;
        }
        return KzIO::Kzfread(destination, size, count, mFile.get());
    }

    int KzFileObject::Kzfseek(uint64_t offset, int whence)
    {
        if (!mFile)
        {
            reportNull("Kzfseek");
            // Not 0: nothing moved, and 0 would tell the caller it had.
            return 1;
        }
        return KzIO::Kzfseek(mFile.get(), offset, whence);
    }

    size_t KzFileObject::Kzftell()
    {
        if (!mFile)
        {
            reportNull("Kzftell");
            return 0;
        }
        return KzIO::Kzftell(mFile.get());
    }

    size_t KzFileObject::Kzsize()
    {
        if (!mFile)
        {
            reportNull("Kzsize");
            return 0;
        }
        return KzIO::Kzsize(mFile.get());
    }

    size_t KzFileObject::wholeFileSize()
    {
        size_t size = Kzsize();
        // A file of exactly maxWholeFileSize bytes is still accepted; one byte more gives 0. A
        // missing file also gives 0, after Kzsize has reported the null handle, so 0 alone does
        // not tell the caller which case it was.
        if (size <= maxWholeFileSize)
            return size;
        std::fprintf(stderr,
                     "File %s is %zu bytes, more than the %zu a level or sprite file may have; it is not read\n",
                     mName.c_str(), size, maxWholeFileSize);
        return 0;
    }

    uint32_t KzFileObject::read32()
    {
        if (!mFile)
        {
            reportNull("read32");
            return 0;
        }
        return KzIO::read32(mFile.get());
    }

    uint16_t KzFileObject::read16()
    {
        if (!mFile)
        {
            reportNull("read16");
            return 0;
        }
        return KzIO::read16(mFile.get());
    }

    uint8_t KzFileObject::read8()
    {
        if (!mFile)
        {
            reportNull("read8");
            return 0;
        }
        return KzIO::read8(mFile.get());
    }

    std::string KzFileObject::readCString(uint64_t offset)
    {
        if (!mFile)
        {
            reportNull("readCString");
            return std::string();
        }
        return KzIO::readCString(mFile.get(), offset);
    }

    std::string KzFileObject::readCStringFromWin32Binary(uint64_t storedPointer, uint64_t codeBase)
    {
        if (!mFile)
        {
            reportNull("readCStringFromWin32Binary");
            return std::string();
        }
        return KzIO::readCStringFromWin32Binary(mFile.get(), storedPointer, codeBase);
    }
}
