/*
 * Checks the two lookups that turn SDL key codes and SDL mouse-button numbers into the input
 * component's Key values. Each test walks a table of inputs and expected numbers. Character keys
 * keep their code, and keys without a character get fixed numbers. Anything else gives 324, the
 * undefined key: codes the numbering lacks, zero and negative values.
 */
#include <components/input/keys.h>

#include <SDL_keycode.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    using Input::Key;

    TEST(Keys, everySdlKeycodeMapsToItsNumberAndEveryOtherToUndefined)
    {
        // Pairs an SDL key code, as an int, with the number its Key value must equal. Percent,
        // uppercase letters, braces and tilde are ASCII codes, yet they come out undefined like
        // the keys SDL2 added, such as F16 and the media keys. So keeping the code applies only to
        // the listed characters, not to every printable one. The plain ints 0 and -1 show that
        // out-of-range input maps to 324 and does not fail.
        const std::vector<std::pair<int, int>> table = {// Character keys keep their code...
                                                        {SDLK_BACKSPACE, 8},
                                                        {SDLK_TAB, 9},
                                                        {SDLK_RETURN, 13},
                                                        {SDLK_ESCAPE, 27},
                                                        {SDLK_SPACE, 32},
                                                        {SDLK_EXCLAIM, 33},
                                                        {SDLK_DOLLAR, 36},
                                                        {SDLK_AMPERSAND, 38},
                                                        {SDLK_0, 48},
                                                        {SDLK_9, 57},
                                                        {SDLK_AT, 64},
                                                        {SDLK_LEFTBRACKET, 91},
                                                        {SDLK_BACKQUOTE, 96},
                                                        {SDLK_a, 97},
                                                        {SDLK_q, 113},
                                                        {SDLK_z, 122},
                                                        {SDLK_DELETE, 127},
                                                        // ...except those the old numbering lacks.
                                                        {SDLK_PERCENT, 324},
                                                        {'A', 324},
                                                        {'Z', 324},
                                                        {'{', 324},
                                                        {'~', 324},
                                                        {0, 324},
                                                        {-1, 324},
                                                        // Keys without a character.
                                                        {SDLK_CAPSLOCK, 301},
                                                        {SDLK_F1, 282},
                                                        {SDLK_F12, 293},
                                                        {SDLK_PRINTSCREEN, 316},
                                                        {SDLK_SCROLLLOCK, 302},
                                                        {SDLK_PAUSE, 19},
                                                        {SDLK_INSERT, 277},
                                                        {SDLK_HOME, 278},
                                                        {SDLK_PAGEUP, 280},
                                                        {SDLK_END, 279},
                                                        {SDLK_PAGEDOWN, 281},
                                                        {SDLK_RIGHT, 275},
                                                        {SDLK_LEFT, 276},
                                                        {SDLK_DOWN, 274},
                                                        {SDLK_UP, 273},
                                                        {SDLK_NUMLOCKCLEAR, 300},
                                                        {SDLK_KP_DIVIDE, 267},
                                                        {SDLK_KP_MULTIPLY, 268},
                                                        {SDLK_KP_MINUS, 269},
                                                        {SDLK_KP_PLUS, 270},
                                                        {SDLK_KP_ENTER, 271},
                                                        {SDLK_KP_1, 257},
                                                        {SDLK_KP_5, 261},
                                                        {SDLK_KP_9, 265},
                                                        {SDLK_KP_0, 256},
                                                        {SDLK_KP_PERIOD, 266},
                                                        {SDLK_POWER, 320},
                                                        {SDLK_KP_EQUALS, 272},
                                                        {SDLK_F13, 294},
                                                        {SDLK_F14, 295},
                                                        {SDLK_F15, 296},
                                                        {SDLK_MENU, 319},
                                                        {SDLK_UNDO, 322},
                                                        {SDLK_CLEAR, 12},
                                                        {SDLK_LCTRL, 306},
                                                        {SDLK_LSHIFT, 304},
                                                        {SDLK_LALT, 308},
                                                        {SDLK_LGUI, 311},
                                                        {SDLK_RCTRL, 305},
                                                        {SDLK_RSHIFT, 303},
                                                        {SDLK_RALT, 307},
                                                        {SDLK_RGUI, 312},
                                                        {SDLK_MODE, 313},
                                                        // Keys SDL2 has and the old numbering does not.
                                                        {SDLK_F16, 324},
                                                        {SDLK_AUDIOPLAY, 324},
                                                        {SDLK_VOLUMEUP, 324},
                                                        {SDLK_KP_00, 324},
                                                        {SDLK_APPLICATION, 324}};
        for (const auto& [sdlKeycode, expected] : table)
            EXPECT_EQ(static_cast<int>(Input::getKey(sdlKeycode)), expected) << "SDL keycode " << sdlKeycode;
    }

    // SDL numbers buttons from 1. Only left, middle and right have Key values.
    TEST(Keys, onlyTheFirstThreeMouseButtonsHaveNumbers)
    {
        // Zero lies below the numbering, and 4 and 5 lie above it. The fourth button is the one
        // the X11 test sends as X button 8.
        const std::vector<std::pair<int, Key>> table = {{1, Key::mouseLeft},  {2, Key::mouseMiddle},
                                                        {3, Key::mouseRight}, {0, Key::undefined},
                                                        {4, Key::undefined},  {5, Key::undefined}};
        for (const auto& [button, expected] : table)
            EXPECT_EQ(Input::getMouseKey(button), expected) << "SDL button " << button;
    }
}
