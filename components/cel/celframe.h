#pragma once

#include <components/cel/colour.h>

#include <cstdint>
#include <vector>

namespace Cel
{
    /// One decoded frame. A plain value owned by whoever holds it (normally a
    /// decoder's cache); any thread that owns it.
    /// Pixels run row by row from the bottom row of the image, left to right,
    /// the order of the frame data: image row y counted from the top is
    /// pixels[x + width * (height - 1 - y)].
    struct CelFrame
    {
        std::vector<Colour> pixels;
        int32_t width = 0;
        int32_t height = 0;
    };
}
