// Arbitrary bytes as a hand-edited hotkeys.ini: every action's binding loads
// and names itself, and one input in eight rebinds an action, after which the
// file, if it was written, gives back exactly that binding. No crash, no stop.

#include <apps/ombrevel/engine/engineinputmanager.h>
#include <components/input/hotkey.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/tempdir.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    const Fixtures::TestResources& resources()
    {
        static const Fixtures::TestResources& instance = []() -> const Fixtures::TestResources&
        {
            const Fixtures::TestResources& made = Fixtures::processResources();
            // The warnings of bad values would only slow the run down.
            if (!std::freopen("/dev/null", "w", stdout))
                std::abort();
            return made;
        }();
        return instance;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = resources().write("hotkeys.ini", std::string(reinterpret_cast<const char*>(data), size));

    for (int32_t i = 0; i < Engine::keyboardInputActionCount; i++)
    {
        std::string action = Engine::EngineInputManager::keyboardActionToString(Engine::KeyboardInputAction{i});
        Input::Hotkey hotkey(action);
        if (hotkey.name().empty() || hotkey.has_modifiers() != (hotkey.shift || hotkey.ctrl || hotkey.alt))
            std::abort();
    }

    // A save syncs to disk, which is slow.
    if (size % 8 == 0)
    {
        const std::string before = Fixtures::readFile(path);
        const Input::Hotkey binding(int(size % 400), size % 3 == 0, size % 5 == 0, size % 7 == 0);
        binding.save("Quit");
        if (Fixtures::readFile(path) != before && Input::Hotkey("Quit") != binding)
            std::abort();
    }
    return 0;
}
