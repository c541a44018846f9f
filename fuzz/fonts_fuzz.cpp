// The interface's fonts from arbitrary data: bytes as the game executable,
// whose font tables (getFontData) make the two CEL fonts, under the compact
// fake table set's per-version INI file (text after "%%INI%%" is appended to
// it, so the tables' offsets and frame counts get fuzzed too), and the bytes
// after "%%WIDTHS%%" as a PCX font's width table. The fonts are built into a
// GUI font atlas over fixed images. Nothing may read out of range, divide by
// zero or trip an assertion of the GUI library, and the library must measure
// game text as the font tables do.

#include <apps/ombrevel/kzrender/fonts.h>
#include <components/diabloexe/diabloexe.h>
#include <components/diabloexe/fontdata.h>
#include <components/settings/settings.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/tempdir.h>

#include <imgui.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    struct FixedIni
    {
        Fixtures::TempDir dir;
        std::string text = Fixtures::compactExe().build().versionIni.str();
        std::string path = dir.write("fixed.ini", text);
        std::string fuzzedPath = dir.file("fuzzed.ini");

        std::unique_ptr<Settings::Settings> load(const std::string& iniPath) const
        {
            auto result = std::make_unique<Settings::Settings>(dir.file("default.ini"), dir.file("user.ini"));
            result->loadFromFile(iniPath);
            return result;
        }
    };

    const FixedIni& fixedIni()
    {
        static const FixedIni ini;
        return ini;
    }

    /// Every pixel opaque and different, so that glyphs copy real pixels.
    KzRender::FontImage image(int32_t width, int32_t height)
    {
        KzRender::FontImage result{width, height, {}};
        for (int32_t i = 0; i < width * height; i++)
            result.pixels.push_back(uint32_t(i) | 0xFF000000u);
        return result;
    }

    /// Nine frames of 10 x 11 side by side, and 256 cells of 16 rows.
    const KzRender::FontImage& celImage()
    {
        static const KzRender::FontImage made = image(90, 11);
        return made;
    }
    const KzRender::FontImage& pcxImage()
    {
        static const KzRender::FontImage made = image(16, 16 * 256);
        return made;
    }

    DiabloExe::FontData fontData(const DiabloExe::DiabloExe& exe, const char* name)
    {
        try
        {
            return exe.getFontData(name);
        }
        catch (const std::out_of_range&)
        {
            // No tables at all were loaded.
            return DiabloExe::FontData{};
        }
    }

    void checkMeasure(const ImFont& font, const KzRender::FontGlyphs& glyphs, std::string_view gameText)
    {
        std::string text;
        for (char c : gameText)
            if (c != '\0' && c != '\t' && c != '\n' && c != '\r')
                text.push_back(c);
        const std::string utf8 = KzRender::gameTextToUtf8(text);
        const float measured = font.CalcTextSizeA(font.FontSize, FLT_MAX, 0, utf8.data(), utf8.data() + utf8.size()).x;
        if (measured != glyphs.getWidth(text))
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr std::string_view iniMarker = "%%INI%%";
    constexpr std::string_view widthsMarker = "%%WIDTHS%%";
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view widths;
    if (size_t at = input.find(widthsMarker); at != std::string_view::npos)
    {
        widths = input.substr(at + widthsMarker.size());
        input = input.substr(0, at);
    }
    std::string_view ini;
    if (size_t at = input.find(iniMarker); at != std::string_view::npos)
    {
        ini = input.substr(at + iniMarker.size());
        input = input.substr(0, at);
    }

    const FixedIni& fixed = fixedIni();
    std::unique_ptr<Settings::Settings> settings;
    if (ini.empty())
    {
        settings = fixed.load(fixed.path);
    }
    else
    {
        Fixtures::writeFile(fixed.fuzzedPath, fixed.text + "\n" + std::string(ini));
        settings = fixed.load(fixed.fuzzedPath);
    }
    DiabloExe::DiabloExe exe(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(input.data()), input.size()),
                             *settings);

    KzRender::CelFontInfo small;
    small.initByFontData(fontData(exe, "smaltext"), celImage().width, 1);
    small.height = celImage().height;
    KzRender::CelFontInfo big;
    big.initByFontData(fontData(exe, "bigtgold"), celImage().width, 2);
    big.height = celImage().height;
    KzRender::PcxFontInfo pcx;
    pcx.initWidths(std::vector<uint8_t>(widths.begin(), widths.end()), pcxImage().height);

    std::vector<ImFont*> fonts;
    KzRender::FontAtlasPtr atlas =
        KzRender::buildFontAtlas({{&small, &celImage()}, {&big, &celImage()}, {&pcx, &pcxImage()}}, fonts);

    std::string everyByte;
    for (int c = 1; c < 256; c++)
        everyByte.push_back(char(c));
    const std::string_view sample = widths.substr(0, 64);
    const KzRender::FontGlyphs* glyphs[] = {&small, &big, &pcx};
    for (size_t f = 0; f < fonts.size(); f++)
    {
        checkMeasure(*fonts[f], *glyphs[f], everyByte);
        checkMeasure(*fonts[f], *glyphs[f], sample);
        // Code points the fonts do not have measure nothing.
        if (fonts[f]->CalcTextSizeA(fonts[f]->FontSize, FLT_MAX, 0, "\xe4\xb8\x80\xf0\x9f\x98\x80").x != 0)
            std::abort();
    }
    return 0;
}
