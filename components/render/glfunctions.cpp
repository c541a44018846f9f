/*
 * Defines the Render GL pointers, all null at first, and fills them from SDL_GL_GetProcAddress,
 * which needs the window's context to be current.
 */
#include <components/render/glfunctions.h>

#include <SDL.h>

#include <cstdio>

namespace Render
{
#define OMBREVEL_DEFINE_GL_FUNCTION(type, name) type name = nullptr;
    OMBREVEL_GL_FUNCTIONS(OMBREVEL_DEFINE_GL_FUNCTION)
#undef OMBREVEL_DEFINE_GL_FUNCTION

    namespace
    {
        template <typename Function> bool lookUp(Function& pointer, const char* name)
        {
            // SDL returns void*, so the cast gives each entry its own pointer type.
            pointer = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
            if (pointer == nullptr)
                std::printf("Could not find the GL function %s\n", name);
            return pointer != nullptr;
        }
    }

    bool initGlFuncs()
    {
        bool found = true;
// lookUp runs before the &&, so every entry is looked up and every missing name printed, even
// after one has failed.
#define OMBREVEL_LOOK_UP_GL_FUNCTION(type, name) found = lookUp(name, #name) && found;
        OMBREVEL_GL_FUNCTIONS(OMBREVEL_LOOK_UP_GL_FUNCTION)
#undef OMBREVEL_LOOK_UP_GL_FUNCTION
        return found;
    }

    void clearGlFuncs()
    {
#define OMBREVEL_CLEAR_GL_FUNCTION(type, name) name = nullptr;
        OMBREVEL_GL_FUNCTIONS(OMBREVEL_CLEAR_GL_FUNCTION)
#undef OMBREVEL_CLEAR_GL_FUNCTION
    }
}
