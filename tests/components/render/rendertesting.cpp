/*
 * Builds the inputs and checks that the render tests share. useResources writes the sprite sizes
 * and copies the shaders into this process's resources. frameFromRows, solidFrame and celFile turn
 * character rows into indexed frames and then CEL bytes. Archive packs those bytes with a town
 * palette into an MPQ and keeps KzIO open on it while the object lives. Picture, pictureOf,
 * surfaceOf and writePng move pixels between RGBA words, SDL surfaces and PNG files, and indexOf
 * reads row characters the same way for both frameFromRows and fromPaletteRows.
 */
#include <tests/components/render/rendertesting.h>

#include <components/io/kzio.h>
#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/processresources.h>

#include <SDL_image.h>
#include <imgui.h>

#include <iomanip>
#include <stdexcept>

namespace RenderTesting
{
    namespace
    {
        // Section names match the sprite files named in the header, so data/small.cel reads
        // [small]; flat, wide and tall give frame sides of 0 and 40000, which the export tests use
        // as sizes outside 1 to 32767.
        const char* const celIni = "[pillars]\nwidth = 32\nheight = 32\n"
                                   "[small]\nwidth = 3\nheight = 2\n"
                                   "[cursor]\nwidth = 29\nheight = 29\n"
                                   "[tiny]\nwidth = 2\nheight = 1\n"
                                   "[noise]\nwidth = 300\nheight = 200\n"
                                   "[flat]\nwidth = 0\nheight = 4\n"
                                   "[wide]\nwidth = 40000\nheight = 1\n"
                                   "[tall]\nwidth = 1\nheight = 40000\n";

        // Returns int16_t so -1 can mark a transparent pixel beside indices 0 to 35; 'c' gives 2 +
        // 10 = 12, and upper-case or any other character throws.
        int16_t indexOf(char c)
        {
            if (c == '.')
                return -1;
            if (c >= '0' && c <= '9')
                return int16_t(c - '0');
            if (c >= 'a' && c <= 'z')
                return int16_t(c - 'a' + 10);
            throw std::invalid_argument(std::string("no palette index for ") + c);
        }
    }

    void useResources()
    {
        // A function-local static is initialised once per process, even when several tests call
        // in, so the files are written only on the first call.
        static const bool made = []
        {
            const Fixtures::TestResources& resources = Fixtures::processResources();
            resources.write("cel.ini", celIni);
            resources.write("cl2.ini", "");
            resources.copyShaders(OMBREVEL_SHIPPED_RESOURCES);
            return true;
        }();
        (void)made;
    }

    Fixtures::PaletteBuilder palette()
    {
        // paletteColour and fromPaletteRows build this same palette again on each call, so
        // expected colours always follow whatever this returns.
        return Fixtures::PaletteBuilder::distinct(7);
    }

    Fixtures::IndexedFrame frameFromRows(const std::vector<std::string>& rows)
    {
        Fixtures::IndexedFrame frame;
        frame.height = int32_t(rows.size());
        frame.width = rows.empty() ? 0 : int32_t(rows[0].size());
        // Rows are walked last to first, so pixels hold the bottom row first: {"12", "3."} gives
        // 3, -1, 1, 2. The width comes from the first row alone.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            for (char c : *row)
                frame.pixels.push_back(indexOf(c));
        return frame;
    }

    Fixtures::IndexedFrame solidFrame(int32_t width, int32_t height, uint8_t index)
    {
        Fixtures::IndexedFrame frame;
        frame.width = width;
        frame.height = height;
        // A width or height of 0 gives an empty pixel list, as flatCel's 0 x 4 frame uses.
        frame.pixels.assign(size_t(width) * size_t(height), int16_t(index));
        return frame;
    }

    std::string celFile(const std::vector<Fixtures::IndexedFrame>& frames)
    {
        std::vector<std::string> encoded;
        for (const auto& frame : frames)
            encoded.push_back(Fixtures::CelEncoder::encode(frame, Fixtures::CelEncoder::Encoding::runLength));
        return Fixtures::CelEncoder::plain(encoded);
    }

    Archive::Archive(const std::map<std::string, std::string>& files) : Archive(files, palette()) {}

    Archive::Archive(const std::map<std::string, std::string>& files, const Fixtures::PaletteBuilder& townPalette)
    {
        Fixtures::MpqBuilder builder;
        // The palette goes in under its backslash archive path; the given "/" separated names are
        // converted by getStormLibPath.
        builder.add("levels\\towndata\\town.pal", townPalette.bytes());
        for (const auto& [name, contents] : files)
            builder.add(KzIO::getStormLibPath(name), contents);
        builder.write(mDir.file("data.mpq"));
        // If the archive does not open, the constructor throws, so ~Archive and its KzIO::quit do
        // not run; mDir is still destroyed.
        if (!KzIO::init(mDir.file("data.mpq"), ""))
            throw std::runtime_error("the test archive does not open");
    }

    Archive::~Archive()
    {
        KzIO::quit();
    }

    uint32_t paletteColour(uint8_t index)
    {
        // Alpha is always 255, so this never yields 0, the value fromPaletteRows gives '.'.
        Fixtures::PaletteBuilder colours = palette();
        return rgba(colours.red(index), colours.green(index), colours.blue(index), 255);
    }

    Picture Picture::fromRows(const std::vector<std::string>& rows, const std::map<char, uint32_t>& legend)
    {
        Picture picture;
        picture.height = int32_t(rows.size());
        picture.width = rows.empty() ? 0 : int32_t(rows[0].size());
        for (const std::string& row : rows)
        {
            // Rows stay top first here, unlike frameFromRows; a row of another length throws, and
            // a character absent from the legend makes legend.at throw std::out_of_range.
            if (int32_t(row.size()) != picture.width)
                throw std::invalid_argument("picture rows differ in length");
            for (char c : row)
                picture.pixels.push_back(legend.at(c));
        }
        return picture;
    }

    Picture Picture::fromPaletteRows(const std::vector<std::string>& rows)
    {
        std::map<char, uint32_t> legend = {{'.', 0}};
        for (const std::string& row : rows)
            for (char c : row)
                if (c != '.')
                    legend[c] = paletteColour(uint8_t(indexOf(c)));
        return fromRows(rows, legend);
    }

    std::ostream& operator<<(std::ostream& out, const Picture& picture)
    {
        // gtest prints a Picture through this when an equality check fails: the size, then one
        // line per row of eight-digit hex words, switching back to decimal after each.
        out << picture.width << " x " << picture.height << ":";
        for (int32_t y = 0; y < picture.height; y++)
        {
            out << "\n ";
            for (int32_t x = 0; x < picture.width; x++)
                out << " " << std::hex << std::setw(8) << std::setfill('0') << picture.at(x, y) << std::dec;
        }
        return out;
    }

    Picture pictureOf(const SDL_Surface& surface)
    {
        Picture picture;
        picture.width = surface.w;
        picture.height = surface.h;
        const int bytes = surface.format->BytesPerPixel;
        for (int32_t y = 0; y < surface.h; y++)
            for (int32_t x = 0; x < surface.w; x++)
            {
                // Rows are reached through pitch, which can exceed width times BytesPerPixel.
                const uint8_t* pixel =
                    static_cast<const uint8_t*>(surface.pixels) + ptrdiff_t(y) * surface.pitch + ptrdiff_t(x) * bytes;
                uint32_t value = 0;
                // The lowest address goes into the low byte for any width of 1 to 4 bytes;
                // SDL_GetRGBA then splits the value by the surface's own format, so pictures from
                // surfaces of different formats compare alike.
                for (int i = 0; i < bytes; i++)
                    value |= uint32_t(pixel[i]) << (8 * i);
                uint8_t r = 0;
                uint8_t g = 0;
                uint8_t b = 0;
                uint8_t a = 0;
                SDL_GetRGBA(value, surface.format, &r, &g, &b, &a);
                picture.pixels.push_back(rgba(r, g, b, a));
            }
        return picture;
    }

    Render::SurfacePtr surfaceOf(const Picture& picture)
    {
        Render::SurfacePtr surface(
            SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_RGBA32));
        if (!surface)
            throw std::runtime_error(SDL_GetError());
        for (int32_t y = 0; y < picture.height; y++)
        {
            // Each row starts at its pitch offset, since SDL may pad rows.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int32_t x = 0; x < picture.width; x++)
                row[x] = picture.at(x, y);
        }
        return surface;
    }

    void writePng(const Picture& picture, const std::string& path)
    {
        Render::SurfacePtr surface = surfaceOf(picture);
        if (IMG_SavePNG(surface.get(), path.c_str()) != 0)
            throw std::runtime_error(IMG_GetError());
    }

    bool pressGuiButton(const Fixtures::DesktopProgram& program, int left, int middle, const std::string& scratchPng)
    {
        // A fresh ImGuiStyle holds the library's default colours, so this matches only a button
        // drawn without style changes.
        const ImU32 active = ImGui::ColorConvertFloat4ToU32(ImGuiStyle().Colors[ImGuiCol_ButtonActive]);
        // ImU32 keeps red in its low byte, then green and blue; Rgb has three channels, so alpha
        // is dropped.
        const Fixtures::Rgb pressed{uint8_t(active), uint8_t(active >> 8), uint8_t(active >> 16)};
        return program.pressUntilShown(left + 4, middle, pressed, scratchPng);
    }
}
