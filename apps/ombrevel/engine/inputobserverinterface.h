#pragma once

// The actions that the game's keyboard and mouse input becomes, and the two
// observer interfaces through which the engine, the local input handler and
// the interface receive them from Engine::EngineInputManager.

#include <components/fixedpoint/vec2.h>
#include <components/input/hotkey.h>
#include <components/input/keys.h>

#include <cstdint>

namespace Engine
{
    /// Keyboard actions, each bound to one hotkey. The names (see
    /// EngineInputManager::keyboardActionToString) are the sections of hotkeys.ini.
    enum class KeyboardInputAction : int32_t
    {
        Pause = 0,
        Quit = 1,
        Noclip = 2,
        Changelvldwn = 3,
        Changelvlup = 4,
        ToggleConsole = 5,
        NextOption = 6,
        PrevOption = 7,
        Accept = 8,
        Reject = 9,
        ToggleInventory = 10,
        ToggleQuests = 11,
        ToggleCharacterInfo = 12,
        ToggleSpellbook = 13,
        ToggleSpellSelection = 14,
        SpellHotkeyF5 = 15,
        SpellHotkeyF6 = 16,
        SpellHotkeyF7 = 17,
        SpellHotkeyF8 = 18,
    };

    /// The number of keyboard actions; they are 0 to this minus one.
    inline constexpr int32_t keyboardInputActionCount = 19;

    enum class MouseInputAction : int32_t
    {
        LeftButtonReleased = 0,
        LeftButtonPressed = 1,
        RightButtonReleased = 2,
        RightButtonPressed = 3,
        MouseMoved = 4,
    };

    /// Receives keyboard actions. Registered with the engine input manager for
    /// the whole run, not owned by it; called on the game thread only.
    class KeyboardInputObserverInterface
    {
    public:
        virtual void notify(KeyboardInputAction action) = 0;
        virtual ~KeyboardInputObserverInterface() = default;
        /// Every key press with the modifiers held, before any action it
        /// triggers is announced. Modifier and lock keys (Caps Lock aside) never come here.
        virtual void keyPress(const Input::Hotkey& /*hotkey*/) {}
    };

    /// Receives mouse actions. Registered with the engine input manager for the
    /// whole run, not owned by it; called on the game thread only.
    class MouseInputObserverInterface
    {
    public:
        /// `position` is in window pixels and lies outside the window during a
        /// drag that leaves it. `mouseDown` is true for a press, false for a
        /// release, and for a move whether an accepted left press is held.
        virtual void notify(MouseInputAction action, Vec2<int> position, bool mouseDown,
                            const Input::KeyboardModifiers& modifiers) = 0;
        virtual ~MouseInputObserverInterface() = default;
    };
}
