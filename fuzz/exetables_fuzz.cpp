// Arbitrary bytes as the game executable, loaded under a fixed per-version
// INI file (the compact fake table set's). Text after the marker "%%INI%%" is
// appended to that INI file, so its later keys override the fixed ones and
// counts, offsets and row sizes get fuzzed too. Every table must load or stay
// empty: no crash, no hang, no allocation beyond what the image can back.

#include <components/diabloexe/diabloexe.h>
#include <components/settings/settings.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/tempdir.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{
    struct FixedIni
    {
        Fixtures::TempDir dir;
        std::string text = Fixtures::compactExe().build().versionIni.str();
        std::string path = dir.write("fixed.ini", text);
        std::string fuzzedPath = dir.file("fuzzed.ini");
        std::unique_ptr<Settings::Settings> settings = load(path);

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

    void query(const DiabloExe::DiabloExe& exe)
    {
        exe.isLoaded();
        for (uint64_t level = 0; level <= 17; ++level)
            exe.getMonstersInLevel(level);
        for (const DiabloExe::Npc* npc : exe.getNpcs())
            if (npc->animationSequenceId)
                exe.getTownerAnimation().at(size_t(*npc->animationSequenceId));
        try
        {
            exe.dump();
        }
        catch (const std::out_of_range&)
        {
            // Only when a bad INI value left no tables at all.
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr std::string_view marker = "%%INI%%";
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find(marker);
    std::span<const uint8_t> image(data, split == std::string_view::npos ? size : split);

    const FixedIni& fixed = fixedIni();
    if (split == std::string_view::npos)
    {
        DiabloExe::DiabloExe exe(image, *fixed.settings);
        query(exe);
        return 0;
    }

    Fixtures::writeFile(fixed.fuzzedPath, fixed.text + "\n" + std::string(input.substr(split + marker.size())));
    auto settings = fixed.load(fixed.fuzzedPath);
    DiabloExe::DiabloExe exe(image, *settings);
    query(exe);
    return 0;
}
