#include <tests/components/input/x11window.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace InputTests
{
    std::string x11WindowId(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
            return {};
        return std::to_string(info.info.x11.window);
    }
}
