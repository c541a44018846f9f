#pragma once

// Keys and mouse buttons in the one numbering that the programs and the
// hotkey file share, and the modifier state held with them.

#include <cstdint>

namespace Input
{
    /// A key or mouse button. The numbers are those of the old SDL 1.2 key
    /// symbols and are stored as they are in hotkeys.ini, so they never change.
    /// Printable keys are their ASCII code (lower-case letters only), for
    /// example Key{'a'} or Key{'5'}; only the others have names here.
    enum class Key : int32_t
    {
        backspace = 8,
        tab = 9,
        clear = 12,
        returnKey = 13,
        pause = 19,
        escape = 27,
        space = 32,
        deleteKey = 127,

        keypad0 = 256,
        keypad1 = 257,
        keypad2 = 258,
        keypad3 = 259,
        keypad4 = 260,
        keypad5 = 261,
        keypad6 = 262,
        keypad7 = 263,
        keypad8 = 264,
        keypad9 = 265,
        keypadPeriod = 266,
        keypadDivide = 267,
        keypadMultiply = 268,
        keypadMinus = 269,
        keypadPlus = 270,
        keypadEnter = 271,
        keypadEquals = 272,

        up = 273,
        down = 274,
        right = 275,
        left = 276,
        insert = 277,
        home = 278,
        end = 279,
        pageUp = 280,
        pageDown = 281,

        f1 = 282,
        f2 = 283,
        f3 = 284,
        f4 = 285,
        f5 = 286,
        f6 = 287,
        f7 = 288,
        f8 = 289,
        f9 = 290,
        f10 = 291,
        f11 = 292,
        f12 = 293,
        f13 = 294,
        f14 = 295,
        f15 = 296,

        numLock = 300,
        capsLock = 301,
        scrollLock = 302,
        rightShift = 303,
        leftShift = 304,
        rightCtrl = 305,
        leftCtrl = 306,
        rightAlt = 307,
        leftAlt = 308,
        leftSuper = 311,
        rightSuper = 312,
        modeSwitch = 313,
        printScreen = 316,
        menu = 319,
        power = 320,
        undo = 322,
        /// A key that has no number of its own: never delivered as a press or release.
        undefined = 324,

        mouseLeft = 400,
        mouseRight = 401,
        mouseMiddle = 402,
    };

    /// Each flag is set while either key of its pair is down.
    struct KeyboardModifiers
    {
        bool ctrl = false;
        bool alt = false;
        bool shift = false;

        bool operator==(const KeyboardModifiers&) const = default;
    };

    /// The key of an SDL2 keycode; Key::undefined for a code this numbering
    /// lacks (the upper-case letter codes among them).
    Key getKey(int sdlKeycode);
    /// SDL2's buttons 1, 2 and 3 are left, middle and right; any other is Key::undefined.
    Key getMouseKey(int sdlButton);
}
