#pragma once

// Owning handles for the SDL objects of this component: each frees its
// object with the matching SDL call when it goes.

#include <SDL.h>

#include <memory>

namespace Render
{
    struct SurfaceDeleter
    {
        void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    };
    /// A software surface; any thread may use the one it holds.
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

    struct WindowDeleter
    {
        void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    };
    using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

    struct GlContextDeleter
    {
        void operator()(void* context) const { SDL_GL_DeleteContext(context); }
    };
    /// SDL_GLContext is an untyped pointer.
    using GlContextPtr = std::unique_ptr<void, GlContextDeleter>;

    struct CursorDeleter
    {
        void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
    };
    using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;
}
