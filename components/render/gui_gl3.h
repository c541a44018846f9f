#pragma once

// The GUI drawing backend: the GL objects that draw GUI frame dumps, and the
// drawing itself. A dump's texture ids are packed GUI image ids (guiimage.h):
// each command's texture is found through a sprite cache when it is drawn, so
// the thread that builds the GUI never touches GL. Every function here runs
// on the thread that owns the GL context, between Render::init and
// Render::quit.

#include <components/render/guiframedump.h>

#include <array>
#include <cstdint>
#include <optional>

struct SDL_Window;

namespace Render
{
    class SpriteCacheBase;

    /// The GL names and locations of the GUI program and its buffers; 0 and
    /// -1 until createGuiDevice.
    struct GuiGlDevice
    {
        uint32_t vertexBuffer = 0;
        uint32_t vertexArray = 0;
        uint32_t elementBuffer = 0;
        uint32_t program = 0;
        uint32_t vertexShader = 0;
        uint32_t fragmentShader = 0;

        int32_t attribPosition = -1;
        int32_t attribTexCoord = -1;
        int32_t attribColor = -1;

        int32_t uniformTexture = -1;
        int32_t uniformHighlightR = -1; ///< "h_color_r"
        int32_t uniformHighlightG = -1; ///< "h_color_g"
        int32_t uniformHighlightB = -1; ///< "h_color_b"
        int32_t uniformHighlightA = -1; ///< "h_color_a"
        int32_t uniformCheckerboarded = -1;
        int32_t uniformImgW = -1;
        int32_t uniformImgH = -1;
        int32_t uniformProjMtx = -1;
    };

    /// The GUI's GL side of one window owner (the game's renderer, a tool's
    /// GUI host): made by Render::init with a GUI context, ended by
    /// destroyGuiGraphicsContext before Render::quit. The font atlases are the
    /// GUI context's own and live with it.
    struct GuiGraphicsContext
    {
        GuiGlDevice dev;
    };

    /// Compiles and links the GUI program (GLSL 1.50 core) and makes its
    /// vertex array and buffers. The program is built in: a failure to
    /// compile prints "SHADER ERROR: << " with the log on standard output and,
    /// like a failure to link, is a fatal assertion.
    void createGuiDevice(GuiGlDevice& device);
    /// Deletes what createGuiDevice made; the device is back to its empty state.
    void destroyGuiDevice(GuiGlDevice& device);
    void destroyGuiGraphicsContext(GuiGraphicsContext& context);

    /// Draws the dump over the window's whole area. One mapped copy per
    /// buffer, then one draw per command, skipping a command whose texture
    /// the cache cannot give (no group for the index, or no such frame) and
    /// one whose clip rectangle is empty. A dump without commands or without
    /// a device, or a window of no size, changes nothing. Leaves blending and
    /// the scissor test off.
    void renderGuiDump(SpriteCacheBase& cache, const GuiFrameDump& dump, SDL_Window* window);
    /// renderGuiDump into the process's window, then blending back on for the
    /// sprites drawn after the GUI (the cursor).
    void drawGui(const GuiFrameDump& dump, SpriteCacheBase& cache);

    /// The GUI's projection for a window of width x height pixels, column by
    /// column as uploaded: GUI pixels, y down, onto clip space.
    std::array<float, 16> guiProjection(int32_t width, int32_t height);

    /// A GL scissor box: x and y of its bottom-left corner (y up), its size.
    struct ScissorBox
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;

        bool operator==(const ScissorBox&) const = default;
    };
    /// The scissor box of a command's clip rectangle in a window of that
    /// height, each float truncated toward zero; none when the box would be
    /// empty or negative (GL keeps the previous box for a negative one).
    std::optional<ScissorBox> guiScissor(const GuiDrawCommand& command, int32_t windowHeight);
}
