#pragma once

#include <components/input/inputmanager.h>

#include <memory>
#include <string>
#include <vector>

namespace InputTests
{
    /// A device manager whose seven callbacks each log one line per call, such
    /// as "keyPress 97", "mouseClick 10 20 400 double" or "mouseMove -5 -7 -3 2"
    /// (positions turned back into signed numbers). Unless `modifiers` is
    /// none, each line ends with the modifiers the manager reported during the
    /// call, as " [ctrl alt shift]" with the held ones only. Written on the
    /// delivering thread, read once it is done.
    class DeviceLog
    {
    public:
        enum class Modifiers
        {
            none,
            endOfPoll, ///< getModifiers
            ofEvent,   ///< eventModifiers
        };

        explicit DeviceLog(Modifiers modifiers = Modifiers::none);

        Input::InputManager& manager() { return *mManager; }
        const std::vector<std::string>& lines() const { return mLines; }
        void clear() { mLines.clear(); }

    private:
        void log(std::string line);

        Modifiers mModifiers;
        std::vector<std::string> mLines;
        std::unique_ptr<Input::InputManager> mManager;
    };

    /// processInput on a thread of its own, as the game delivers; its result.
    bool deliverOnAnotherThread(Input::InputManager& manager);
}
