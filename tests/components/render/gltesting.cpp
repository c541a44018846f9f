/*
 * Test-only GL helpers that read GL state back for comparison: texture texels, window pixels,
 * uniform values, pending errors, capabilities and the viewport. They also provide a fixture that
 * opens a 64 x 48 window for each test and a builder for reference pillar sprites. Every helper
 * looks its GL entry point up through SDL on each call, so it needs the GL context that
 * GlTest::SetUp creates. readWindow turns GL's bottom-up rows into the top-first rows that Picture
 * compares.
 */
#include <tests/components/render/gltesting.h>

#include <components/cel/celfile.h>
#include <components/level/min.h>
#include <components/render/glfunctions.h>
#include <components/render/surface.h>

#include <SDL.h>

namespace GlTesting
{
    namespace
    {
        // Asking SDL on each call ties the function to whichever GL context is current. A name SDL
        // can't find throws a runtime_error naming it, rather than returning a null pointer to
        // call.
        template <typename Function> Function lookUp(const char* name)
        {
            auto function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
            if (function == nullptr)
                throw std::runtime_error(std::string("no GL function ") + name);
            return function;
        }
    }

    RenderTesting::Picture readTexture(void* const& sprite)
    {
        int32_t width = 0;
        int32_t height = 0;
        Render::spriteSize(sprite, width, height);
        RenderTesting::Picture picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
        // RGBA texels are 4 bytes each, so every row is already a multiple of 4 bytes. With this
        // alignment GL adds no row padding, and width * height uint32_t slots hold the whole
        // level.
        lookUp<PFNGLPIXELSTOREIPROC>("glPixelStorei")(GL_PACK_ALIGNMENT, 4);
        // Reads level 0 of the texture bound to GL_TEXTURE_2D when this runs, one uint32_t per
        // texel in R, G, B, A byte order.
        lookUp<PFNGLGETTEXIMAGEPROC>("glGetTexImage")(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                                      picture.pixels.data());
        return picture;
    }

    RenderTesting::Picture readWindow(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        // Rows count from the bottom of the real window, whatever size is recorded.
        int windowHeight = 0;
        SDL_GetWindowSize(Render::screen.get(), nullptr, &windowHeight);
        std::vector<uint32_t> bottomUp(size_t(width) * size_t(height));
        // GL counts rows up from the bottom. In a 48-row window, a 4-row block asked for at y = 10
        // starts at GL row 48 - 10 - 4 = 34.
        lookUp<PFNGLREADPIXELSPROC>("glReadPixels")(x, windowHeight - y - height, width, height, GL_RGBA,
                                                    GL_UNSIGNED_BYTE, bottomUp.data());
        RenderTesting::Picture picture{width, height, {}};
        // Appends the rows read, last first, so the bottom-up block becomes rows top first.
        for (int32_t row = height - 1; row >= 0; row--)
            picture.pixels.insert(picture.pixels.end(), bottomUp.begin() + ptrdiff_t(row) * width,
                                  bottomUp.begin() + ptrdiff_t(row + 1) * width);
        return picture;
    }

    float spriteUniform(const char* name)
    {
        // Stays -1 when GL writes nothing, as when it reports an error for the call.
        float value = -1;
        GLint location = Render::glGetUniformLocation(Render::shader_programme, name);
        lookUp<PFNGLGETUNIFORMFVPROC>("glGetUniformfv")(Render::shader_programme, location, &value);
        return value;
    }

    bool isTexture(uint32_t texture)
    {
        return lookUp<PFNGLISTEXTUREPROC>("glIsTexture")(texture) == GL_TRUE;
    }

    bool isEnabled(uint32_t capability)
    {
        return lookUp<PFNGLISENABLEDPROC>("glIsEnabled")(capability) == GL_TRUE;
    }

    // glGetError also clears the flag it returns, so each call takes one error and a test can
    // check that none are left.
    uint32_t takeGlError()
    {
        return lookUp<PFNGLGETERRORPROC>("glGetError")();
    }

    std::array<int32_t, 4> viewport()
    {
        std::array<GLint, 4> values{};
        lookUp<PFNGLGETINTEGERVPROC>("glGetIntegerv")(GL_VIEWPORT, values.data());
        return {values[0], values[1], values[2], values[3]};
    }

    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        lookUp<PFNGLVIEWPORTPROC>("glViewport")(x, y, width, height);
    }

    void GlTest::SetUp()
    {
        RenderTesting::useResources();
        // A failed ASSERT here stops the test before its body; gtest still runs TearDown.
        ASSERT_TRUE(Render::init("render test", Render::RenderSettings{width, height, false}));
        // One presented frame builds the sprite program, which the next check and spriteUniform
        // rely on.
        Render::draw();
        ASSERT_NE(Render::shader_programme, 0u);
    }

    void GlTest::TearDown()
    {
        Render::quit();
    }

    std::unique_ptr<Render::SpriteGroup> wholePillars(const std::string& celPath, const std::string& minPath, bool top)
    {
        Cel::CelFile cel(celPath);
        Level::Min min(minPath);
        std::vector<void*> frames;
        // Each pillar surface handed to the callback becomes a GL texture, stored as a sprite
        // handle in the order received.
        Render::composePillars(cel, min, top,
                               [&frames](SDL_Surface& pillar)
                               { frames.push_back(Render::toSpriteHandle(Render::getGLTexFromSurface(pillar))); });
        // Counted before the move, so the count doesn't depend on the order in which the
        // constructor's arguments are evaluated.
        const size_t count = frames.size();
        return std::make_unique<Render::SpriteGroup>(std::move(frames), count);
    }
}
