#pragma once

// Composition of sprite pictures on SDL surfaces, before they become
// textures: blitting decoded frames, copying image pixels, the MIN pillar
// layout and the band, re-flow and tiling layouts of the image loaders. No
// GL: any thread may compose on surfaces it owns. Surfaces are software
// surfaces that need no locking (those of this component and of SDL2_image).
//
// Every write lands inside its surface: blits and copies skip the pixels
// that would fall outside, and a MIN entry naming a frame its CEL file does
// not have draws nothing.

#include <components/cel/celfile.h>
#include <components/cel/celframe.h>
#include <components/cel/colour.h>
#include <components/level/min.h>
#include <components/render/sdlhandles.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace Render
{
    /// Receives each surface a composition makes in turn; the surface is
    /// reused for the next one after the call returns.
    using SurfaceSink = std::function<void(SDL_Surface&)>;

    /// A new RGBA surface (bytes red, green, blue, alpha in memory) filled with
    /// (0, 0, 0, 0); null when SDL cannot make one of that size.
    SurfacePtr createTransparentSurface(size_t width, size_t height);
    /// Fills the whole surface with (0, 0, 0, 0) mapped to its format.
    void clearTransparentSurface(SDL_Surface& surface);
    /// Writes (c.r, c.g, c.b) with alpha 255 when c.visible, else 0; nothing
    /// outside the surface.
    void setpixel(SDL_Surface& surface, int32_t x, int32_t y, Cel::Colour c);
    /// {red, green, blue, visible = alpha 255}; (x, y) must lie inside.
    Cel::Colour getPixel(const SDL_Surface& surface, int32_t x, int32_t y);

    /// Blits a decoded frame with its top-left pixel at (x, y): the visible
    /// pixels opaque, the invisible ones not written. Decoded frames hold
    /// their bottom row first; the surface gets the top row at y.
    void drawFrame(SDL_Surface& surface, int32_t x, int32_t y, const Cel::CelFrame& frame);
    /// Frame `left` at (x, y) and frame `right` at (x + 32, y); -1 is none.
    void drawMinTile(SDL_Surface& surface, Cel::CelFile& cel, int32_t x, int32_t y, int16_t left, int16_t right);
    /// One MIN pillar (pairs of entries, left then right, from the top block
    /// row down; entry & 0xFFF is the CEL frame plus one, 0 for none) in the
    /// 64 x 256 pillar layout at (x, y): a 10-entry pillar starts 96 pixels
    /// down, so that every pillar's last row ends at the bottom. `top` draws
    /// every block row but the last, otherwise the last row alone, each at its
    /// own place.
    void drawMinPillar(SDL_Surface& surface, int32_t x, int32_t y, std::span<const int16_t> pillar, Cel::CelFile& cel,
                       bool top);
    void drawMinPillarTop(SDL_Surface& surface, int32_t x, int32_t y, std::span<const int16_t> pillar,
                          Cel::CelFile& cel);
    void drawMinPillarBase(SDL_Surface& surface, int32_t x, int32_t y, std::span<const int16_t> pillar,
                           Cel::CelFile& cel);

    /// Copies the width x height block at (sourceX, sourceY) of `source` to
    /// (targetX, targetY) of `target`: same red, green and blue, alpha 255
    /// where the source's is 255 and 0 elsewhere.
    void copyPixels(const SDL_Surface& source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                    SDL_Surface& target, int32_t targetX, int32_t targetY);

    /// A new RGBA copy of the source in which every pixel whose red, green
    /// and blue equal the key is (0, 0, 0, 0) and every other is copied as by
    /// copyPixels. Null when SDL cannot make it.
    SurfacePtr applyColourKey(const SDL_Surface& source, size_t r, size_t g, size_t b);

    /// Bands of `bandHeight` rows of the source, top first, each on a
    /// surface of the source's width and that height (rows past the source's
    /// last row stay transparent): ceil(source height / bandHeight) of them.
    /// False, with nothing made, for a band height of 0 or a band surface SDL
    /// cannot make.
    bool composeBands(const SDL_Surface& source, size_t bandHeight, const SurfaceSink& band);
    /// The source's tiles of tileWidth x tileHeight, read row by row, laid
    /// out row by row on a width x height surface. Null for a tile side of 0
    /// or a surface SDL cannot make.
    SurfacePtr composeResized(const SDL_Surface& source, size_t width, size_t height, size_t tileWidth,
                              size_t tileHeight);
    /// The source repeated from the top-left corner over a width x height
    /// surface. Null for a source without pixels or a surface SDL cannot make.
    SurfacePtr composeTiled(const SDL_Surface& source, size_t width, size_t height);
    /// Every frame of the file side by side, top-aligned, on one surface as
    /// wide as all frames together and as high as the highest. Null when SDL
    /// cannot make it.
    SurfacePtr composeSideBySide(Cel::CelFile& cel);
    /// The top or bottom part of every MIN pillar but the last, in order, each
    /// on a 64 x 256 surface. False when SDL cannot make the surface.
    bool composePillars(Cel::CelFile& cel, const Level::Min& min, bool top, const SurfaceSink& pillar);
}
