/*
 * Turns each observer and GUI callback into one text line and appends it to a log vector held by
 * reference, so observers that share one vector leave a single ordered trace. Helpers in the
 * anonymous namespace turn mouse actions, keys and coordinates into text. modifiersText is used by
 * both the mouse line and the GUI keyboard line. Keyboard and mouse lines start with the
 * observer's name, and GUI lines start with "gui".
 */
#include <tests/apps/ombrevel/engine/loggingobservers.h>

#include <apps/ombrevel/engine/engineinputmanager.h>

namespace EngineTests
{
    namespace
    {
        // The switch has no default, so a value outside the listed enumerators falls through to
        // "unknown mouse action".
        const char* mouseActionName(Engine::MouseInputAction action)
        {
            switch (action)
            {
                case Engine::MouseInputAction::LeftButtonReleased: return "LeftButtonReleased";
                case Engine::MouseInputAction::LeftButtonPressed: return "LeftButtonPressed";
                case Engine::MouseInputAction::RightButtonReleased: return "RightButtonReleased";
                case Engine::MouseInputAction::RightButtonPressed: return "RightButtonPressed";
                case Engine::MouseInputAction::MouseMoved: return "MouseMoved";
            }
            return "unknown mouse action";
        }

        std::string number(Input::Key key)
        {
            // Keys are logged as their integer value, such as "97", not as a key name.
            return std::to_string(static_cast<int32_t>(key));
        }

        std::string position(int32_t x, int32_t y)
        {
            return std::to_string(x) + " " + std::to_string(y);
        }
    }

    std::string modifiersText(const Input::KeyboardModifiers& modifiers)
    {
        std::string held;
        // The order is always ctrl, alt, shift. With ctrl and shift held, held becomes "ctrl",
        // then "ctrl shift", and the result is " [ctrl shift]".
        for (auto [isHeld, name] :
             {std::pair{modifiers.ctrl, "ctrl"}, std::pair{modifiers.alt, "alt"}, std::pair{modifiers.shift, "shift"}})
            if (isHeld)
                held += held.empty() ? name : std::string(" ") + name;
        // Returns nothing when no modifier is held, so such lines end with no trailing space or
        // brackets.
        return held.empty() ? "" : " [" + held + "]";
    }

    void LoggingKeyboardObserver::notify(Engine::KeyboardInputAction action)
    {
        mLog.push_back(mName + " " + Engine::EngineInputManager::keyboardActionToString(action));
    }

    void LoggingKeyboardObserver::keyPress(const Input::Hotkey& hotkey)
    {
        // The flags are appended here in the order shift, ctrl, alt, each as its own word with no
        // brackets, unlike modifiersText.
        std::string line = mName + " keyPress " + std::to_string(hotkey.key);
        if (hotkey.shift)
            line += " shift";
        if (hotkey.ctrl)
            line += " ctrl";
        if (hotkey.alt)
            line += " alt";
        mLog.push_back(line);
    }

    void LoggingMouseObserver::notify(Engine::MouseInputAction action, Vec2<int> at, bool mouseDown,
                                      const Input::KeyboardModifiers& modifiers)
    {
        // For example, LeftButtonPressed at (10, 20) with the button down and ctrl held gives
        // "<name> LeftButtonPressed 10 20 down [ctrl]".
        mLog.push_back(mName + " " + mouseActionName(action) + " " + position(at.x, at.y) +
                       (mouseDown ? " down" : " up") + modifiersText(modifiers));
    }

    void LoggingGuiInput::beginInput()
    {
        mLog.push_back("gui begin");
    }

    void LoggingGuiInput::endInput()
    {
        mLog.push_back("gui end");
    }

    void LoggingGuiInput::handleGuiMouseEvent(int32_t x, int32_t y, Input::Key button, bool isDown, bool isDoubleClick)
    {
        // The position comes first, then the button's number, and " double" is added only for
        // double clicks.
        mLog.push_back(std::string("gui ") + (isDown ? "mouseDown " : "mouseUp ") + position(x, y) + " " +
                       number(button) + (isDoubleClick ? " double" : ""));
    }

    void LoggingGuiInput::handleGuiMouseMoveEvent(int32_t x, int32_t y, int32_t xrel, int32_t yrel)
    {
        // The absolute position is followed by the relative motion.
        mLog.push_back("gui move " + position(x, y) + " " + position(xrel, yrel));
    }

    void LoggingGuiInput::handleGuiMouseWheelEvent(int32_t x, int32_t y)
    {
        mLog.push_back("gui wheel " + position(x, y));
    }

    void LoggingGuiInput::handleGuiKeyboardEvent(bool isDown, Input::Key key, Input::KeyboardModifiers modifiers)
    {
        mLog.push_back(std::string("gui ") + (isDown ? "keyDown " : "keyUp ") + number(key) + modifiersText(modifiers));
    }

    void LoggingGuiInput::handleGuiTextInputEvent(const std::string& text)
    {
        mLog.push_back("gui text " + text);
    }
}
