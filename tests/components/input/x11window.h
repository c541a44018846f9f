#pragma once

#include <string>

struct SDL_Window;

namespace InputTests
{
    /// The X window id of an SDL window, in decimal, as xdotool takes it;
    /// empty when the window is not an X window. Apart from the suites because
    /// X's headers define names that clash with GoogleTest's.
    std::string x11WindowId(SDL_Window* window);
    /// The same for the root window of its display's default screen.
    std::string x11RootWindowId(SDL_Window* window);
}
