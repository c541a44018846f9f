#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace DiabloExe
{
    /// One bitmap font: a character's frame is fontIndexToFrame[charToFontIndex[c]]
    /// and its width frameToWidth[frame]. A plain value, read-only once the
    /// tables are built; the renderer reads it on the main thread.
    struct FontData
    {
        std::array<uint8_t, 256> charToFontIndex{};
        std::array<uint8_t, 128> fontIndexToFrame{};
        /// Widths in pixels of frames 0 to frameCount; empty when the table
        /// could not be read (a negative count, or one beyond the image).
        /// Readers must not index it past its size.
        std::vector<uint8_t> frameToWidth;
        /// Frames in the font's sprite, as the INI file gives it.
        int32_t frameCount = 0;
    };
}
