#pragma once

// One built GUI frame as plain copies: vertices, 16-bit indices and draw
// commands. The thread that builds the GUI fills it; the thread that owns the
// GL context draws it later (renderGuiDump in gui_gl3.h), so nothing here may
// point into the GUI library. Free of GL, SDL and GUI library headers: the
// game's render states embed one.

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace Render
{
    struct GuiGlDevice;

    /// One vertex as the GUI library lays it out: position and texture
    /// coordinate in pixels and UV, then red, green, blue, alpha bytes (red
    /// first in memory). 20 bytes, copied as bytes: a trivial type.
    struct GuiVertex
    {
        float x;
        float y;
        float u;
        float v;
        uint32_t colour;
    };

    /// One draw call: `elementCount` indices from `indexOffset` of the dump's
    /// index list, each added to `vertexOffset` to find its vertex in the
    /// dump's vertex list; drawn with the texture `textureId` names (a packed
    /// GUI image id, guiimage.h) inside the clip rectangle.
    struct GuiDrawCommand
    {
        /// Corners in window pixels, y down: (x1, y1) top left, (x2, y2) bottom right.
        float clipX1 = 0;
        float clipY1 = 0;
        float clipX2 = 0;
        float clipY2 = 0;
        uint64_t textureId = 0;
        uint32_t elementCount = 0; ///< > 0
        uint32_t indexOffset = 0;  ///< in indices
        uint32_t vertexOffset = 0; ///< in vertices
    };

    /// The frame dump. Filled by one thread and drawn by another, never at
    /// the same time (the game's render-state hand-off orders them); its
    /// storage is kept from frame to frame, so filling a frame no larger than
    /// an earlier one allocates nothing. It does not own the device it names.
    class GuiFrameDump
    {
    public:
        /// A dump with no device draws nothing until init.
        GuiFrameDump() = default;
        explicit GuiFrameDump(GuiGlDevice& device) : mDevice(&device) {}

        /// Names the device that draws this dump (the owner's, once it exists).
        void init(GuiGlDevice& device) { mDevice = &device; }
        GuiGlDevice* getDevice() const { return mDevice; }

        /// Copies the frame the GUI library just built (ImGui::GetDrawData after
        /// ImGui::Render): every draw list's vertices and indices, one after the
        /// other, and each command with its offsets made relative to the whole
        /// dump. Callback commands and commands of no elements are left out.
        /// Null or not yet rendered draw data gives the empty dump. GUI thread.
        void fill(const ImDrawData* drawData);

        const std::vector<GuiVertex>& getVertices() const { return mVertices; }
        const std::vector<uint16_t>& getIndices() const { return mIndices; }
        const std::vector<GuiDrawCommand>& getCommands() const { return mCommands; }
        bool empty() const { return mCommands.empty(); }

    private:
        std::vector<GuiVertex> mVertices;
        std::vector<uint16_t> mIndices;
        std::vector<GuiDrawCommand> mCommands;
        GuiGlDevice* mDevice = nullptr;
    };
}
