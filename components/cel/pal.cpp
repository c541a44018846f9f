#include <components/cel/pal.h>

#include <components/io/kzfileobject.h>

namespace Cel
{
    Pal::Pal(const std::string& path)
    {
        KzIO::KzFileObject file(path);
        // Past the end read8 gives 0, the default component; a missing file
        // answers each read with its own line, as every reader of one does.
        for (auto& colour : mColours)
        {
            colour.r = file.read8();
            colour.g = file.read8();
            colour.b = file.read8();
        }
    }
}
