/*
 * Loads the SOL flag table, one byte per pillar, either from a file through readFileBytes or from
 * bytes already in memory.
 */
#include <components/level/sol.h>

#include <components/io/kzfileobject.h>
#include <components/level/filebytes.h>

namespace Level
{
    Sol::Sol(const std::string& path)
    {
        KzIO::KzFileObject file(path);
        size_t size = file.wholeFileSize();
        *this = parse(readFileBytes(file, size));
    }

    Sol Sol::parse(std::span<const uint8_t> file)
    {
        Sol sol;
        sol.mData.assign(file.begin(), file.end());
        return sol;
    }
}
