// Arbitrary sprite, MIN and image bytes through the compositions that turn
// them into texture pictures, on surfaces only (no GL): pillars, bands,
// re-flowed tiles, tiling and frames side by side. Every input must give
// surfaces or nothing: no crash, no write outside a surface, no hang.
//
// Input: byte 0 picks the composition, bytes 1-4 are its four numbers
// (0-255: band height, canvas and tile sides, which include 0), byte 5 its
// flags, bytes 6-7 two more numbers, the rest the file bytes.
//   pillars (0) and side by side (1): byte 6 picks the tile file's name and
//     with it the frame size (32 x 32 tiles, or 48 x 40 frames wider than a
//     pillar's half); bytes 6-7 (little-endian) the MIN part's length; the
//     MIN bytes, then the CEL file. Flag bit 0: the top part; bit 1: the
//     16-entry MIN name.
//   bands (2), re-flow (3), tiling (4): bytes 6 and 7 the source's width and
//     height (1-64); flag bits 1-2 the source: a PCX file of that size whose
//     image data and palette are the rest (read through the file layer and
//     SDL2_image), or the rest as raw pixels of a 32-bit, 24-bit or paletted
//     surface; flag bit 0 applies a colour key taken from bytes 2-4.

#include <components/cel/celfile.h>
#include <components/level/min.h>
#include <components/misc/programlocation.h>
#include <components/render/imageloading.h>
#include <components/render/surface.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/testresources.h>
#include <tests/fixtures/workingdirectory.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    const char* const celIni = "[l1]\nwidth = 32\nheight = 32\n[wide]\nwidth = 48\nheight = 40\n";

    const Fixtures::TestResources& workspace()
    {
        static const auto made = []
        {
            auto resources = std::make_unique<Fixtures::TestResources>();
            resources->write("cel.ini", celIni);
            resources->write("cl2.ini", "");
            std::string program = resources->root().write("render_compose_fuzz", "");
            Misc::saveArgv0(program.c_str());
            Misc::getResourcesPath();
            std::string palette = Fixtures::PaletteBuilder::distinct(3).bytes();
            resources->root().write("levels/l1data/l1.pal", palette);
            resources->root().write("levels/towndata/town.pal", palette);
            return resources;
        }();
        return *made;
    }

    void check(bool condition)
    {
        if (!condition)
            __builtin_trap();
    }

    /// A sink that only checks what it is handed.
    Render::SurfaceSink expectSize(int32_t width, int32_t height)
    {
        return [width, height](SDL_Surface& surface) { check(surface.w == width && surface.h == height); };
    }

    std::string pcxHeader(int32_t width, int32_t height)
    {
        std::string header(128, '\0');
        header[0] = char(0x0A);
        header[1] = char(5);
        header[2] = char(1);
        header[3] = char(8);
        header[8] = char(width - 1);
        header[10] = char(height - 1);
        header[65] = char(1);
        header[66] = char((width + 1) / 2 * 2);
        header[68] = char(1);
        return header;
    }

    Render::SurfacePtr rawSurface(Uint32 format, int32_t width, int32_t height, const uint8_t* data, size_t size)
    {
        Render::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format));
        check(surface != nullptr);
        const size_t bytes = size_t(surface->pitch) * size_t(height);
        std::memcpy(surface->pixels, data, std::min(bytes, size));
        if (surface->format->palette)
        {
            SDL_Color colours[256];
            for (int i = 0; i < 256; i++)
                colours[i] = SDL_Color{uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), uint8_t(i < 128 ? 255 : i)};
            SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
        }
        return surface;
    }

    void composeSprites(const uint8_t* data, size_t size, const uint8_t* params, uint8_t flags)
    {
        const std::string celName = params[5] & 1 ? "data/wide.cel" : "levels/l1data/l1.cel";
        const std::string minName = flags & 2 ? "levels/towndata/town.min" : "levels/l1data/l1.min";
        const size_t minSize = std::min<size_t>(size_t(params[5] | params[6] << 8) % 4097, size);
        const Fixtures::TestResources& resources = workspace();
        resources.root().write(minName, std::string(reinterpret_cast<const char*>(data), minSize));
        resources.root().write(celName, std::string(reinterpret_cast<const char*>(data + minSize), size - minSize));

        Cel::CelFile cel(celName);
        if (params[0] % 5 == 0)
        {
            Level::Min min(minName);
            check(Render::composePillars(cel, min, flags & 1, expectSize(64, 256)));
        }
        else
        {
            // A file naming many frames costs time, not memory: keep runs short.
            if (cel.numFrames() > 256)
                return;
            Render::composeSideBySide(cel);
        }
    }

    void composeImage(const uint8_t* data, size_t size, const uint8_t* params, uint8_t flags)
    {
        const int32_t width = params[5] % 64 + 1;
        const int32_t height = params[6] % 64 + 1;
        const bool keyed = flags & 1;
        Render::SurfacePtr source;
        switch ((flags >> 1) & 3)
        {
            case 0:
            {
                workspace().root().write("image.pcx", pcxHeader(width, height) +
                                                          std::string(reinterpret_cast<const char*>(data), size));
                source = Render::loadNonCelImageTrans("image.pcx", "pcx", keyed, params[2], params[3], params[4]);
                break;
            }
            case 1: source = rawSurface(SDL_PIXELFORMAT_ARGB8888, width, height, data, size); break;
            case 2: source = rawSurface(SDL_PIXELFORMAT_RGB24, width, height, data, size); break;
            default: source = rawSurface(SDL_PIXELFORMAT_INDEX8, width, height, data, size); break;
        }
        if (!source)
            return;
        if (keyed && ((flags >> 1) & 3) != 0)
            source = Render::applyColourKey(*source, params[2], params[3], params[4]);
        check(source != nullptr);

        switch (params[0] % 5)
        {
            case 2:
            {
                bool composed = Render::composeBands(*source, params[1], expectSize(source->w, params[1]));
                check(composed == (params[1] != 0));
                break;
            }
            case 3:
            {
                Render::SurfacePtr target = Render::composeResized(*source, params[1], params[2], params[3], params[4]);
                check((target != nullptr) == (params[3] != 0 && params[4] != 0));
                break;
            }
            default:
            {
                Render::SurfacePtr target = Render::composeTiled(*source, size_t(params[1]) * 4, size_t(params[2]) * 4);
                check(target != nullptr);
                break;
            }
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fixtures::TestResources& resources = workspace();
    if (size < 8)
        return 0;
    // Files are named as in the archive, relative to the workspace.
    Fixtures::InDirectory inWorkspace(resources.root().path());
    // params[0] is the mode, params[1..4] its numbers, params[5..6] bytes 6-7.
    const uint8_t params[7] = {data[0], data[1], data[2], data[3], data[4], data[6], data[7]};
    const uint8_t flags = data[5];
    if (data[0] % 5 < 2)
        composeSprites(data + 8, size - 8, params, flags);
    else
        composeImage(data + 8, size - 8, params, flags);
    return 0;
}
