#pragma once

// GUI images name their texture by a packed number, not a GL name: the
// thread that builds the GUI never touches GL, and the GL thread finds the
// texture through the sprite cache when it draws. Plain values and constant
// functions only (no SDL, GL or GUI library), so that game-side handles can
// make images without depending on the drawing code.

#include <cstdint>

namespace Render
{
    /// How the GUI shader draws one image.
    enum class ImageEffect : uint8_t
    {
        None = 0,
        Highlight = 1,    ///< an outline around the opaque texels
        Checkerboard = 2, ///< every other texel transparent
    };

    /// The packed texture number of one frame: bits 0-31 the sprite cache
    /// index, 32-55 the frame, 56-63 the effect. Frames from 2^24 up do not
    /// fit and wrap; no sprite has that many.
    constexpr uint64_t packGuiImageId(uint32_t spriteCacheIndex, uint32_t frame, ImageEffect effect = ImageEffect::None)
    {
        return uint64_t(spriteCacheIndex) | (uint64_t(frame) & 0xFFFFFF) << 32 | uint64_t(effect) << 56;
    }

    struct GuiImageId
    {
        uint32_t spriteCacheIndex = 0;
        uint32_t frame = 0;
        uint8_t effect = 0; ///< any value; the GUI draws unknown ones as None

        bool operator==(const GuiImageId&) const = default;
    };

    constexpr GuiImageId unpackGuiImageId(uint64_t id)
    {
        return GuiImageId{uint32_t(id & 0xFFFFFFFF), uint32_t(id >> 32 & 0xFFFFFF), uint8_t(id >> 56)};
    }

    /// One frame as the GUI draws it: its packed texture number and its size
    /// in pixels. The default value (index 0, size 0 x 0) names no sprite and
    /// draws nothing.
    struct GuiImage
    {
        uint64_t textureId = 0;
        int32_t width = 0;
        int32_t height = 0;

        bool operator==(const GuiImage&) const = default;
    };
}
