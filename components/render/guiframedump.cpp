/*
 * Copies one built GUI frame into the dump's own vectors, so another thread can draw it without
 * reading the GUI library's memory. The static asserts pin the layout that the byte copies rely
 * on. fill lays every draw list's vertices and indices end to end in list order. It then moves
 * each kept command's offsets by the sizes of the lists before it.
 */
#include <components/render/guiframedump.h>

#include <imgui.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Render
{
    // The vertices are copied as bytes: both layouts must be the same.
    static_assert(sizeof(GuiVertex) == sizeof(ImDrawVert) && sizeof(GuiVertex) == 20);
    // Position, texture coordinate and colour must sit at the same offsets for the memcpy of whole
    // vertices to carry each field across.
    static_assert(offsetof(GuiVertex, x) == offsetof(ImDrawVert, pos));
    static_assert(offsetof(GuiVertex, u) == offsetof(ImDrawVert, uv));
    static_assert(offsetof(GuiVertex, colour) == offsetof(ImDrawVert, col));
    static_assert(std::is_trivially_copyable_v<ImDrawVert> && std::is_trivial_v<GuiVertex>);
    static_assert(sizeof(ImDrawIdx) == sizeof(uint16_t), "the GUI draws 16-bit indices");
    // The texture id is widened to 64 bits for GuiDrawCommand::textureId, so it must fit.
    static_assert(sizeof(ImTextureID) <= sizeof(uint64_t));

    void GuiFrameDump::fill(const ImDrawData* drawData)
    {
        // Cleared before the null check, so an invalid frame leaves no commands and empty()
        // reports true.
        mCommands.clear();
        if (drawData == nullptr || !drawData->Valid)
        {
            mVertices.clear();
            mIndices.clear();
            return;
        }

        // Resized rather than cleared and grown: elements that stay are not
        // zeroed first, and the storage never shrinks.
        mVertices.resize(size_t(drawData->TotalVtxCount));
        mIndices.resize(size_t(drawData->TotalIdxCount));

        // Running starts of the current list: with lists of 100 and 50 vertices, a command of the
        // second list with VtxOffset 0 gets vertexOffset 100.
        size_t vertexBase = 0;
        size_t indexBase = 0;
        for (int listIndex = 0; listIndex < drawData->CmdListsCount; listIndex++)
        {
            const ImDrawList& list = *drawData->CmdLists[listIndex];
            const size_t vertexCount = size_t(list.VtxBuffer.Size);
            const size_t indexCount = size_t(list.IdxBuffer.Size);
            // A list with no vertices is skipped, so &mVertices[vertexBase] is never taken one
            // past the end.
            if (vertexCount > 0)
                std::memcpy(&mVertices[vertexBase], list.VtxBuffer.Data, vertexCount * sizeof(GuiVertex));
            if (indexCount > 0)
                std::memcpy(&mIndices[indexBase], list.IdxBuffer.Data, indexCount * sizeof(uint16_t));

            for (const ImDrawCmd& command : list.CmdBuffer)
            {
                // A callback command carries no geometry, and one of no elements would draw
                // nothing; skipping them keeps every elementCount above zero.
                if (command.UserCallback != nullptr || command.ElemCount == 0)
                    continue;
                mCommands.push_back(GuiDrawCommand{
                    .clipX1 = command.ClipRect.x,
                    .clipY1 = command.ClipRect.y,
                    .clipX2 = command.ClipRect.z,
                    .clipY2 = command.ClipRect.w,
                    .textureId = uint64_t(reinterpret_cast<uintptr_t>(command.TextureId)),
                    .elementCount = command.ElemCount,
                    .indexOffset = uint32_t(indexBase + command.IdxOffset),
                    .vertexOffset = uint32_t(vertexBase + command.VtxOffset),
                });
            }
            // Advanced only after the commands, whose own offsets count from this list's start.
            vertexBase += vertexCount;
            indexBase += indexCount;
        }
    }
}
