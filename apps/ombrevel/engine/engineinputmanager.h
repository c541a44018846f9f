#pragma once

#include <apps/ombrevel/engine/guiinput.h>
#include <apps/ombrevel/engine/inputobserverinterface.h>
#include <components/fixedpoint/vec2.h>
#include <components/input/hotkey.h>
#include <components/input/inputmanager.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct ImGuiContext;

namespace KzGui
{
    class GuiManager;
}

namespace Engine
{
    /// Where the game's keyboard and mouse input becomes engine actions. Owns
    /// the device manager, which the main thread polls; once per tick the game
    /// thread delivers its events here (update): each goes to the GUI first,
    /// then keys are matched against the hotkey table and announced to the
    /// keyboard observers, and clicks, releases and moves to the mouse
    /// observers unless the GUI or a dialog has the mouse. A press is
    /// announced at the end of the tick in which it came, even when its
    /// release came in the same tick (the release then follows it), and
    /// every announcement carries the modifiers that came with its event.
    ///
    /// Made on the main thread before the game thread starts; everything but
    /// the device manager's polling is game-thread only from then on. The
    /// observers and the GUI manager are borrowed, never removed.
    class EngineInputManager
    {
    public:
        /// Binds the device manager's callbacks (the wheel stays unbound: it does
        /// nothing in the game) and reads every action's binding from hotkeys.ini.
        explicit EngineInputManager(ImGuiContext* guiContext);
        /// The same over a given GUI input.
        explicit EngineInputManager(std::unique_ptr<GuiInput> guiInput);
        EngineInputManager(const EngineInputManager&) = delete;
        EngineInputManager& operator=(const EngineInputManager&) = delete;

        /// Game thread, once per tick: delivers the events queued since the last
        /// tick. While `paused`, clicks reach the GUI only.
        void update(bool paused);

        void registerKeyboardObserver(KeyboardInputObserverInterface* observer);
        void registerMouseObserver(MouseInputObserverInterface* observer);
        /// The interface asked whether a dialog is shown; until it is set, none is.
        void setGuiManager(KzGui::GuiManager* guiManager);

        /// The action's binding; an action missing from the table is added unbound.
        Input::Hotkey getHotkey(KeyboardInputAction action);
        /// The bindings in action order.
        std::vector<Input::Hotkey> getHotkeys() const;
        /// Stores the binding and writes it into hotkeys.ini.
        void setHotkey(KeyboardInputAction action, Input::Hotkey hotkey);
        /// The action's name, which is also its section in hotkeys.ini. Any value
        /// outside the enumeration is a fatal programmer error.
        static std::string keyboardActionToString(KeyboardInputAction action);

        void notifyKeyboardObservers(KeyboardInputAction action);
        void notifyMouseObservers(MouseInputAction action, Vec2<int> position, bool mouseDown,
                                  const Input::KeyboardModifiers& modifiers);

    private:
        // The device manager's callbacks, called only from inside update.
        void keyPress(Input::Key key);
        void keyRelease(Input::Key key);
        void mouseClick(int32_t x, int32_t y, Input::Key button, bool doubleClick);
        void mouseRelease(int32_t x, int32_t y, Input::Key button);
        void mouseMove(int32_t x, int32_t y, int32_t xrel, int32_t yrel);
        void textInput(const std::string& text);

        bool isModalDlgShown() const;

        /// A mouse announcement held back to the end of the tick.
        struct HeldBack
        {
            MouseInputAction action;
            Vec2<int> position;
            bool mouseDown;
            Input::KeyboardModifiers modifiers;
        };
        /// One button's accepted presses and their releases.
        struct Button
        {
            /// An accepted press not released yet.
            bool down = false;
            /// The tick's presses, each announced at the end of the tick in
            /// which it arrived, and any release that came before that end,
            /// in their order.
            std::vector<HeldBack> heldBack;
        };

        void announceHeldBack(Button& button);

        std::unique_ptr<GuiInput> mGuiInput;
        Input::InputManager mInput;
        /// Where the last click or move was, in window pixels.
        Vec2<int> mMousePosition{0, 0};
        Button mLeft;
        Button mRight;
        KzGui::GuiManager* mGuiManager = nullptr;
        bool mPaused = false;
        std::map<KeyboardInputAction, Input::Hotkey> mHotkeys;
        std::vector<KeyboardInputObserverInterface*> mKeyboardObservers;
        std::vector<MouseInputObserverInterface*> mMouseObservers;
    };
}
