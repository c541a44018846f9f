/*
 * Fills SDL's window-manager info for a window. On X11 it returns the X window id, or the
 * display's default root window, as decimal text; on any other subsystem or on a failed query it
 * returns an empty string.
 */
#include <tests/components/input/x11window.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace InputTests
{
    namespace
    {
        bool x11Info(SDL_Window* window, SDL_SysWMinfo& info)
        {
            // SDL_GetWindowWMInfo needs the caller's SDL version in the struct before the call.
            SDL_VERSION(&info.version);
            return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
        }
    }

    std::string x11WindowId(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        if (!x11Info(window, info))
            return {};
        return std::to_string(info.info.x11.window);
    }

    std::string x11RootWindowId(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        if (!x11Info(window, info))
            return {};
        // A macro over the display's own fields: nothing more to link.
        return std::to_string(DefaultRootWindow(info.info.x11.display));
    }
}
