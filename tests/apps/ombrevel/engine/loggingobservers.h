#pragma once

#include <apps/ombrevel/engine/guiinput.h>
#include <apps/ombrevel/engine/inputobserverinterface.h>

#include <string>
#include <vector>

namespace EngineTests
{
    // Observers and a GUI input that write every call they get as one line
    // into a log they share, so that a test sees the order across all of them.

    /// "<name> keyPress 113 ctrl" and "<name> Quit".
    class LoggingKeyboardObserver : public Engine::KeyboardInputObserverInterface
    {
    public:
        LoggingKeyboardObserver(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
        void notify(Engine::KeyboardInputAction action) override;
        void keyPress(const Input::Hotkey& hotkey) override;

    private:
        std::string mName;
        std::vector<std::string>& mLog;
    };

    /// "<name> LeftButtonPressed 10 20 down", with " [ctrl alt shift]" for held modifiers.
    class LoggingMouseObserver : public Engine::MouseInputObserverInterface
    {
    public:
        LoggingMouseObserver(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
        void notify(Engine::MouseInputAction action, Vec2<int> position, bool mouseDown,
                    const Input::KeyboardModifiers& modifiers) override;

    private:
        std::string mName;
        std::vector<std::string>& mLog;
    };

    /// "gui begin", "gui keyDown 97", "gui mouseDown 10 20 400 double", "gui move 1 2 3 4" ...
    /// A GUI item is active while the test says so.
    class LoggingGuiInput : public Engine::GuiInput
    {
    public:
        explicit LoggingGuiInput(std::vector<std::string>& log) : mLog(log) {}

        void beginInput() override;
        void endInput() override;
        void handleGuiMouseEvent(int32_t x, int32_t y, Input::Key button, bool isDown, bool isDoubleClick) override;
        void handleGuiMouseMoveEvent(int32_t x, int32_t y, int32_t xrel, int32_t yrel) override;
        void handleGuiMouseWheelEvent(int32_t x, int32_t y) override;
        void handleGuiKeyboardEvent(bool isDown, Input::Key key, Input::KeyboardModifiers modifiers) override;
        void handleGuiTextInputEvent(const std::string& text) override;
        bool isAnyItemActive() const override { return itemActive; }

        bool itemActive = false;

    private:
        std::vector<std::string>& mLog;
    };

    /// " [ctrl alt shift]" with the held ones, or nothing when none is held.
    std::string modifiersText(const Input::KeyboardModifiers& modifiers);
}
