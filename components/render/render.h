#pragma once

// The window of the process with its OpenGL 3.2 core context, the sprite
// program and its unit quad, one textured quad per sprite at a window pixel,
// clearing and presenting frames, and cursors made from sprite frames.
//
// A process has exactly one window, so the state is namespace-level. Every
// operation runs on the thread that called init (the game's main thread, the
// tools' only thread), between init and quit; WIDTH and HEIGHT alone may also
// be read on other threads.

#include <components/cel/celframe.h>
#include <components/cel/colour.h>
#include <components/fixedpoint/vec2.h>
#include <components/render/sdlhandles.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ImGuiContext;

namespace Render
{
    struct GuiGraphicsContext;

    /// The window asked for; a plain value.
    struct RenderSettings
    {
        int32_t windowWidth = 0;  ///< pixels of the drawable area
        int32_t windowHeight = 0; ///< pixels
        bool fullscreen = false;  ///< otherwise a resizable window
    };

    /// Size of the drawable area in pixels: written on the main thread (init,
    /// resize), read also on the game thread. 1280 x 960 before init.
    extern std::atomic<int32_t> WIDTH;
    extern std::atomic<int32_t> HEIGHT;
    extern WindowPtr screen;
    extern GlContextPtr glContext;
    /// The title given to init; the caption may differ (setWindowTitle).
    extern std::string windowTitle;
    /// The sprite program; 0 until the first draw links it, and for good when
    /// that fails (sprites then draw nothing visible).
    extern uint32_t shader_programme;
    /// Vertex array of the unit quad; 0 until the first draw.
    extern uint32_t vao;
    /// The first draw's one-time set-up has run (or was tried).
    extern bool once;

    /// A sprite handle is a GL texture name widened to a pointer.
    inline void* toSpriteHandle(uint32_t texture)
    {
        return reinterpret_cast<void*>(uintptr_t(texture));
    }
    inline uint32_t toTexture(void* const& sprite)
    {
        return uint32_t(reinterpret_cast<uintptr_t>(sprite));
    }

    /// Creates the window and its context and looks up the GL entry points.
    /// False, with the reason on standard output, when the window, the
    /// context or any entry point is missing: no GL call may follow then.
    /// False too, with "No display could be opened: " and the reason on
    /// standard error, when SDL's video cannot start or SDL fell back to its
    /// "offscreen" or "dummy" driver without SDL_VIDEODRIVER naming it.
    bool init(const std::string& title, const RenderSettings& settings);
    /// The same, then, when `gui` is not null, the GUI's GL device in `graphics`
    /// (gui_gl3.h), and `gui` told that its frames are drawn with vertex
    /// offsets (so a draw list may pass 65,536 vertices). The caller makes the
    /// GUI context before and bakes its font atlas after; the device is not
    /// made when the window or context could not be.
    bool init(const std::string& title, const RenderSettings& settings, GuiGraphicsContext& graphics,
              ImGuiContext* gui);
    /// Deletes the context, destroys the window and shuts SDL down.
    void quit();

    /// Asks for a new drawable size; WIDTH and HEIGHT follow through the
    /// resize event (resize).
    void setWindowSize(const RenderSettings& settings);
    const std::string& getWindowTitle();
    /// Changes the caption only: getWindowTitle keeps the title of init.
    void setWindowTitle(const std::string& title);
    /// Records the drawable size of a resize event; the viewport is the GUI
    /// frame's to set.
    void resize(size_t width, size_t height);
    /// {WIDTH, HEIGHT, fullscreen false}.
    RenderSettings getWindowSize();

    /// Clears the colour buffer to (r, g, b) / 255, opaque.
    void clear(int r, int g, int b);
    /// Presents the frame. The first call also enables blending and builds the
    /// quad and the sprite program from the resources' shaders/basic.vert and
    /// shaders/basic.frag; when they do not compile or link the log goes to
    /// standard output and that frame is not presented.
    void draw();

    /// Draws the texture unscaled with its top-left texel on window pixel
    /// (x, y), y down; with a highlight, transparent texels next to coloured
    /// opaque ones take its colour (an outline).
    void drawSprite(uint32_t texture, int32_t x, int32_t y, std::optional<Cel::Colour> highlight);
    void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight);
    /// drawSprite with the sprite's bottom centre 32 pixels below the top
    /// corner of the tile diamond at tileTop (spriteWidth / 2 truncates).
    void drawAtTile(void* const& sprite, const Vec2<int32_t>& tileTop, int32_t spriteWidth, int32_t spriteHeight,
                    std::optional<Cel::Colour> highlight);
    /// The texture's level 0 size, read from GL (the texture stays bound).
    void spriteSize(void* const& sprite, int32_t& width, int32_t& height);

    /// A colour cursor showing the frame with its hot spot at (hotX, hotY);
    /// null when SDL cannot make it (no cursor support, no memory).
    CursorPtr createCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY);
    /// Makes the cursor current, or the system's default one for null, and
    /// shows it. The caller keeps the cursor alive while it is current.
    void drawCursor(SDL_Cursor* cursor);

    /// Takes every pending window-system event and discards it.
    void handleEvents();
}
