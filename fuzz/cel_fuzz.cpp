// Arbitrary bytes as a sprite file and its palette, read the way the program
// reads them: through the file layer, with per-sprite sizes from the
// resources directory, every frame decoded. Any file must give frames or
// none: no crash, no read or write out of bounds, no allocation beyond what
// the file can back.
//
// Input: byte 0 picks the sprite name (and with it the sizes, the header
// and the frame encodings), bytes 1-2 (little-endian, modulo 769) the length
// of the palette file that follows, the rest is the sprite file.

#include <components/cel/celdecoder.h>
#include <components/misc/programlocation.h>
#include <tests/fixtures/testresources.h>
#include <tests/fixtures/workingdirectory.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
    const char* const spriteNames[] = {
        "levels/l1data/l1.cel",      "levels/l3data/l3.cel", "levels/l4data/l4.cel", "levels/towndata/town.cel",
        "levels/towndata/towns.cel", "data/plain.cel",       "data/headed.cel",      "data/counted.cel",
        "data/inv/objcurs.cel",      "data/charbut.cel",     "monsters/anim.cl2",    "monsters/ANIM.CL2",
        "gendata/title.cel",         "data/nosection.cel",
    };
    const char* const paletteNames[] = {
        "levels/l1data/l1.pal",     "levels/l3data/l3.pal", "levels/l4data/l4_1.pal",
        "levels/towndata/town.pal", "gendata/title.pal",
    };

    const char* const celIni = "[l1]\nwidth = 32\nheight = 32\n[l3]\nwidth = 32\nheight = 32\n"
                               "[l4]\nwidth = 32\nheight = 32\n[town]\nwidth = 32\nheight = 32\n"
                               "[towns]\nwidth = 64\nheight = 40\n[plain]\nwidth = 40\nheight = 30\n"
                               "[headed]\nwidth = 16\nheight = 16\nheader_size = 3\n"
                               "[counted]\nimage_count = 2\n[counted0]\nwidth = 7\nheight = 9\nheader_size = 1\n"
                               "[charbut]\nheight = 20\n[title]\nwidth = 24\nheight = 24\n";
    const char* const cl2Ini = "[anim]\nwidth = 64\nheight = 48\nheader_size = 10\n";

    /// A resources directory for the sizes, beside the sprite and palette
    /// files of the current input, made once.
    const Fixtures::TestResources& workspace()
    {
        static const auto made = []
        {
            auto resources = std::make_unique<Fixtures::TestResources>();
            resources->write("cel.ini", celIni);
            resources->write("cl2.ini", cl2Ini);
            std::string program = resources->root().write("cel_fuzz", "");
            Misc::saveArgv0(program.c_str());
            Misc::getResourcesPath();
            return resources;
        }();
        return *made;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fixtures::TestResources& resources = workspace();
    if (size < 3)
        return 0;
    std::string name = spriteNames[data[0] % std::size(spriteNames)];
    size_t paletteSize = std::min<size_t>((data[1] | size_t(data[2]) << 8) % 769, size - 3);
    std::string palette(reinterpret_cast<const char*>(data + 3), paletteSize);
    std::string sprite(reinterpret_cast<const char*>(data + 3 + paletteSize), size - 3 - paletteSize);

    for (const char* paletteName : paletteNames)
        resources.root().write(paletteName, palette);
    resources.root().write(name, sprite);

    // Sprite paths are relative, as in the archive; libFuzzer's own relative
    // paths need the old working directory back before the run ends.
    Fixtures::InDirectory inWorkspace(resources.root().path());
    Cel::CelDecoder decoder(name);
    // Every frame of a small input; a larger one could name more frames than
    // a run should spend time on.
    size_t frames = std::min<size_t>(decoder.numFrames(), 512);
    for (size_t i = 0; i < frames; i++)
    {
        const Cel::CelFrame& frame = decoder[int32_t(i)];
        if (frame.pixels.size() != size_t(frame.width) * size_t(frame.height))
            __builtin_trap();
    }
    return 0;
}
