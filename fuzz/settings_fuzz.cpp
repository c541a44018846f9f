// Arbitrary bytes as hand-edited settings files: the input up to the first
// NUL byte is the defaults file, the rest the user file. Loading, every
// query and a save must either work or report failure, never crash.

#include <components/settings/settings.h>
#include <fuzz/fuzzscratch.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& scratch = Fuzz::quietScratchDirectory("settings-fuzz-XXXXXX");
    const std::string defaults = scratch + "/settings-default.ini";
    const std::string user = scratch + "/settings-user.ini";

    size_t split = 0;
    while (split < size && data[split] != 0)
        split++;
    Fuzz::writeInput(defaults, data, split);
    Fuzz::writeInput(user, data + std::min(split + 1, size), size - std::min(split + 1, size));

    Settings::Settings settings(defaults, user);
    if (!settings.loadUserSettings())
        return 0;

    for (const std::string& section : settings.getSections())
    {
        if (!settings.isSectionExists(section))
            std::abort();
        for (const std::string& key : settings.getPropertiesInSection(section))
        {
            std::string text = settings.get<std::string>(section, key, "");
            (void)settings.get<bool>(section, key, false);
            (void)settings.getChecked<int>(section, key, 1);
            (void)settings.getChecked<unsigned char>(section, key, 2);
            (void)settings.getChecked<double>(section, key, 0.5);
            try
            {
                (void)settings.get<long long>(section, key, 3);
            }
            catch (const std::invalid_argument&)
            {
            }
            catch (const std::out_of_range&)
            {
            }
            settings.set<std::string>(section, key, text + "x");
        }
    }
    settings.set<int>("fuzz", "written", 1);
    // A save syncs to disk, which is slow: one input in eight takes that path.
    if (size % 8 == 0 && !settings.save())
        std::abort();
    return 0;
}
