/*
 * Maps SDL2 keycodes and mouse button numbers onto the Key numbering kept in the hotkey file.
 * Character codes that both numberings share pass through unchanged, and every other keycode goes
 * through an explicit table. A keycode found in neither, or any button other than SDL's first
 * three, becomes Key::undefined, which the input manager never delivers as a press or release.
 */
#include <components/input/keys.h>

#include <SDL_keycode.h>
#include <SDL_mouse.h>

namespace Input
{
    namespace
    {
        /// SDL2 gives a character key its character's code, as the old
        /// numbering did; these are the codes both share.
        constexpr bool isSharedCharacterCode(int code)
        {
            // Worked cases: 'a' (97) lies in 91 to 122, so it is kept. 'A' (65) lies in neither 38
            // to 64 nor 91 to 122, so it falls to the switch and comes out as Key::undefined; code
            // 37 is left out the same way.
            return code == 8 || code == 9 || code == 13 || code == 27 || (code >= 32 && code <= 36) ||
                   (code >= 38 && code <= 64) || (code >= 91 && code <= 122) || code == 127;
        }
    }

    Key getKey(int sdlKeycode)
    {
        // Checked before the switch, so the table below needs to list only the keys whose numbers
        // differ between SDL2 and the Key numbering.
        if (isSharedCharacterCode(sdlKeycode))
            return Key{sdlKeycode};

        switch (sdlKeycode)
        {
            // Each case renumbers: for example, SDLK_F1 becomes Key::f1, 282, the value a hotkey
            // file stores for it.
            case SDLK_CAPSLOCK: return Key::capsLock;
            case SDLK_F1: return Key::f1;
            case SDLK_F2: return Key::f2;
            case SDLK_F3: return Key::f3;
            case SDLK_F4: return Key::f4;
            case SDLK_F5: return Key::f5;
            case SDLK_F6: return Key::f6;
            case SDLK_F7: return Key::f7;
            case SDLK_F8: return Key::f8;
            case SDLK_F9: return Key::f9;
            case SDLK_F10: return Key::f10;
            case SDLK_F11: return Key::f11;
            case SDLK_F12: return Key::f12;
            case SDLK_PRINTSCREEN: return Key::printScreen;
            case SDLK_SCROLLLOCK: return Key::scrollLock;
            case SDLK_PAUSE: return Key::pause;
            case SDLK_INSERT: return Key::insert;
            case SDLK_HOME: return Key::home;
            case SDLK_PAGEUP: return Key::pageUp;
            case SDLK_END: return Key::end;
            case SDLK_PAGEDOWN: return Key::pageDown;
            case SDLK_RIGHT: return Key::right;
            case SDLK_LEFT: return Key::left;
            case SDLK_DOWN: return Key::down;
            case SDLK_UP: return Key::up;
            case SDLK_NUMLOCKCLEAR: return Key::numLock;
            case SDLK_KP_DIVIDE: return Key::keypadDivide;
            case SDLK_KP_MULTIPLY: return Key::keypadMultiply;
            case SDLK_KP_MINUS: return Key::keypadMinus;
            case SDLK_KP_PLUS: return Key::keypadPlus;
            case SDLK_KP_ENTER: return Key::keypadEnter;
            case SDLK_KP_1: return Key::keypad1;
            case SDLK_KP_2: return Key::keypad2;
            case SDLK_KP_3: return Key::keypad3;
            case SDLK_KP_4: return Key::keypad4;
            case SDLK_KP_5: return Key::keypad5;
            case SDLK_KP_6: return Key::keypad6;
            case SDLK_KP_7: return Key::keypad7;
            case SDLK_KP_8: return Key::keypad8;
            case SDLK_KP_9: return Key::keypad9;
            case SDLK_KP_0: return Key::keypad0;
            case SDLK_KP_PERIOD: return Key::keypadPeriod;
            case SDLK_POWER: return Key::power;
            case SDLK_KP_EQUALS: return Key::keypadEquals;
            case SDLK_F13: return Key::f13;
            case SDLK_F14: return Key::f14;
            case SDLK_F15: return Key::f15;
            case SDLK_MENU: return Key::menu;
            case SDLK_UNDO: return Key::undo;
            case SDLK_CLEAR: return Key::clear;
            case SDLK_LCTRL: return Key::leftCtrl;
            case SDLK_LSHIFT: return Key::leftShift;
            case SDLK_LALT: return Key::leftAlt;
            case SDLK_LGUI: return Key::leftSuper;
            case SDLK_RCTRL: return Key::rightCtrl;
            case SDLK_RSHIFT: return Key::rightShift;
            case SDLK_RALT: return Key::rightAlt;
            case SDLK_RGUI: return Key::rightSuper;
            case SDLK_MODE: return Key::modeSwitch;
            // Keys found neither here nor in the shared ranges, such as the upper-case letter
            // codes, end up here.
            default: return Key::undefined;
        }
    }

    // A switch and not an offset: SDL numbers left, middle and right as 1, 2 and 3, while Key has
    // mouseLeft 400, mouseRight 401 and mouseMiddle 402, so middle and right swap places.
    Key getMouseKey(int sdlButton)
    {
        switch (sdlButton)
        {
            case SDL_BUTTON_LEFT: return Key::mouseLeft;
            case SDL_BUTTON_MIDDLE: return Key::mouseMiddle;
            case SDL_BUTTON_RIGHT: return Key::mouseRight;
            default: return Key::undefined;
        }
    }
}
