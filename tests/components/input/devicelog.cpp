/*
 * Builds DeviceLog, an InputManager whose callbacks each append one text line to a list, and a
 * helper that delivers input on a separate thread. Positions, relative moves and keys are printed
 * as numbers. The modifiers setting chooses whether each line ends with the manager's modifiers,
 * read from the end of the poll or from the event.
 */
#include <tests/components/input/devicelog.h>

#include <thread>

namespace InputTests
{
    namespace
    {
        // Reads the unsigned value back as a 32-bit signed number, so 4294967291 prints as -5.
        std::string signedText(unsigned value)
        {
            return std::to_string(static_cast<int32_t>(value));
        }

        std::string keyText(Input::Key key)
        {
            return std::to_string(static_cast<int32_t>(key));
        }
    }

    DeviceLog::DeviceLog(Modifiers modifiers) : mModifiers(modifiers)
    {
        // The callbacks, in order, handle key press, key release, mouse click, mouse release,
        // mouse move, wheel and text. They capture `this`, and mManager is declared last, so it is
        // destroyed before the lines it writes to.
        mManager = std::make_unique<Input::InputManager>(
            [this](Input::Key key) { log("keyPress " + keyText(key)); },
            [this](Input::Key key) { log("keyRelease " + keyText(key)); },
            [this](unsigned x, unsigned y, Input::Key button, bool doubleClick) {
                log("mouseClick " + signedText(x) + " " + signedText(y) + " " + keyText(button) +
                    (doubleClick ? " double" : ""));
            },
            [this](unsigned x, unsigned y, Input::Key button)
            { log("mouseRelease " + signedText(x) + " " + signedText(y) + " " + keyText(button)); },
            [this](unsigned x, unsigned y, unsigned xrel, unsigned yrel) {
                log("mouseMove " + signedText(x) + " " + signedText(y) + " " + signedText(xrel) + " " +
                    signedText(yrel));
            },
            [this](int x, int y) { log("mouseWheel " + std::to_string(x) + " " + std::to_string(y)); },
            [this](std::string text) { log("textInput " + text); });
    }

    void DeviceLog::log(std::string line)
    {
        if (mModifiers != Modifiers::none)
        {
            // endOfPoll asks getModifiers and ofEvent asks eventModifiers.
            Input::KeyboardModifiers modifiers =
                mModifiers == Modifiers::endOfPoll ? mManager->getModifiers() : mManager->eventModifiers();
            std::string held;
            // Held names come in the order ctrl, alt, shift, separated by single spaces; with none
            // held the suffix is " []".
            for (auto [isHeld, name] :
                 {std::pair{modifiers.ctrl, "ctrl"}, {modifiers.alt, "alt"}, {modifiers.shift, "shift"}})
                if (isHeld)
                    held += held.empty() ? name : std::string(" ") + name;
            line += " [" + held + "]";
        }
        mLines.push_back(std::move(line));
    }

    bool deliverOnAnotherThread(Input::InputManager& manager)
    {
        bool closeRequested = false;
        // The thread is joined before the result is read, so the log and closeRequested are
        // complete when the function returns.
        std::thread consumer([&] { closeRequested = manager.processInput(); });
        consumer.join();
        return closeRequested;
    }
}
