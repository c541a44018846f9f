#pragma once

#include <cstdint>

namespace Cel
{
    /// One pixel of a decoded sprite frame. A plain value, any thread.
    /// A default Colour is opaque black, so pixels that no frame data reaches
    /// come out the same on every run; a transparent pixel is all zero.
    struct Colour
    {
        constexpr Colour() = default;
        constexpr Colour(uint8_t red, uint8_t green, uint8_t blue, bool isVisible)
            : r(red), g(green), b(blue), visible(isVisible)
        {
        }

        static constexpr Colour transparent() { return Colour(0, 0, 0, false); }

        bool operator==(const Colour&) const = default;

        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        bool visible = true;
    };
}
