/*
 * Builds one town NPC from offsets into the file behind ExeReader: two texts read where their
 * offsets point and two one-byte tile coordinates, then renders those four fields as text.
 */
#include <components/diabloexe/npc.h>

#include <components/diabloexe/dumptext.h>
#include <components/diabloexe/exereader.h>

namespace DiabloExe
{
    Npc::Npc(ExeReader& file, std::string id, uint64_t nameOffset, uint64_t celOffset, uint64_t xOffset,
             uint64_t yOffset, uint64_t rotation)
        : id(std::move(id)), rotation(rotation)
    {
        name = file.readCString(nameOffset);
        celPath = file.readCString(celOffset);
        // Each coordinate is read at its own offset, so each needs its own seek first.
        file.seek(xOffset);
        x = file.read8();
        file.seek(yOffset);
        y = file.read8();
    }

    std::string Npc::dump() const
    {
        DumpText text(false);
        text.field("name: ", name);
        text.field("celPath: ", celPath);
        text.field("x: ", x);
        text.field("y: ", y);
        return text.finish();
    }
}
