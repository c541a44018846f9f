/*
 * Draws decoded CEL frames, MIN pillars and image pixels onto SDL surfaces, and builds the band,
 * re-flow, tiling and side-by-side layouts from them. Every block write first goes through clip,
 * which turns an origin and a length into the offsets that land inside a surface, so drawFrame and
 * copyPixels need no per-pixel bounds test. Surfaces in SDL_PIXELFORMAT_RGBA32 take a fast path
 * that handles each pixel as one 32-bit value. Any other format goes through readValue, writeValue
 * and SDL's map and get calls. Alpha is reduced to two states throughout: 255 stays opaque and
 * anything lower becomes 0.
 */
#include <components/render/surface.h>

#include <algorithm>
#include <climits>

namespace Render
{
    namespace
    {
        bool isRgba32(const SDL_Surface& surface)
        {
            // Selects the fast paths of drawFrame and copyPixels, which treat every pixel as one
            // 32-bit value and skip SDL's mapping calls.
            return surface.format->format == SDL_PIXELFORMAT_RGBA32;
        }

        bool contains(const SDL_Surface& surface, int64_t x, int64_t y)
        {
            return x >= 0 && y >= 0 && x < surface.w && y < surface.h;
        }

        // Multiplies in ptrdiff_t so that y times the pitch cannot overflow int on a tall surface.
        // No bounds check: callers clip or test contains first.
        uint8_t* pixelAt(SDL_Surface& surface, int32_t x, int32_t y)
        {
            return static_cast<uint8_t*>(surface.pixels) + ptrdiff_t(y) * surface.pitch +
                   ptrdiff_t(x) * surface.format->BytesPerPixel;
        }
        const uint8_t* pixelAt(const SDL_Surface& surface, int32_t x, int32_t y)
        {
            return static_cast<const uint8_t*>(surface.pixels) + ptrdiff_t(y) * surface.pitch +
                   ptrdiff_t(x) * surface.format->BytesPerPixel;
        }

        /// A pixel value in the surface's pixel size, little-endian.
        uint32_t readValue(const SDL_Surface& surface, int32_t x, int32_t y)
        {
            const uint8_t* pixel = pixelAt(surface, x, y);
            // Reads only BytesPerPixel bytes, with the lowest address in the lowest bits;
            // writeValue splits a value back the same way.
            uint32_t value = 0;
            for (int i = 0; i < surface.format->BytesPerPixel; i++)
                value |= uint32_t(pixel[i]) << (8 * i);
            return value;
        }
        void writeValue(SDL_Surface& surface, int32_t x, int32_t y, uint32_t value)
        {
            uint8_t* pixel = pixelAt(surface, x, y);
            for (int i = 0; i < surface.format->BytesPerPixel; i++)
                pixel[i] = uint8_t(value >> (8 * i));
        }

        uint32_t* rgba32Row(SDL_Surface& surface, int32_t y)
        {
            return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface.pixels) + ptrdiff_t(y) * surface.pitch);
        }
        const uint32_t* rgba32Row(const SDL_Surface& surface, int32_t y)
        {
            return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface.pixels) +
                                                     ptrdiff_t(y) * surface.pitch);
        }

        /// An opaque colour as an SDL_PIXELFORMAT_RGBA32 value: red in the
        /// first byte in memory.
        uint32_t opaqueRgba32(const Cel::Colour& c)
        {
            // Example: (r 0x10, g 0x20, b 0x30) packs to 0xFF302010, whose lowest byte is red.
            return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | 0xFF000000u;
        }

        /// [begin, end) of offsets i in [0, length) with origin + i in [0, limit).
        struct Span
        {
            int32_t begin;
            int32_t end;
        };
        // Example: origin -3, length 10 and limit 5 give begin 3 (offsets 0 to 2 fall left of the
        // edge) and end 8 (offset 8 would land at 5), so offsets 3 to 7 are kept. An origin at or
        // past the limit, or a negative length, gives begin equal to end and an empty loop. Both
        // results stay within [0, length], so the int32 narrowing holds for int32 lengths.
        Span clip(int64_t origin, int64_t length, int64_t limit)
        {
            length = std::max<int64_t>(length, 0);
            int64_t begin = std::clamp<int64_t>(-origin, 0, length);
            int64_t end = std::clamp<int64_t>(limit - origin, begin, length);
            return Span{int32_t(begin), int32_t(end)};
        }

        /// Entry to CEL frame index: -1 for an empty half.
        int16_t frameOfEntry(int16_t entry)
        {
            // Only the low 12 bits count. Example: 0x3005 gives frame 4, and an entry of 0 gives
            // -1, which drawMinTile skips.
            return int16_t((uint16_t(entry) & 0xFFF) - 1);
        }

        bool fitsInt(size_t value)
        {
            return value <= size_t(INT_MAX);
        }
    }

    SurfacePtr createTransparentSurface(size_t width, size_t height)
    {
        // Sizes above INT_MAX would wrap when cast to int, so they give null, like any size SDL
        // refuses.
        if (!fitsInt(width) || !fitsInt(height))
            return nullptr;
        // SDL zero-fills new surfaces: (0, 0, 0, 0) already.
        return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 32, SDL_PIXELFORMAT_RGBA32));
    }

    void clearTransparentSurface(SDL_Surface& surface)
    {
        SDL_FillRect(&surface, nullptr, SDL_MapRGBA(surface.format, 0, 0, 0, 0));
    }

    void setpixel(SDL_Surface& surface, int32_t x, int32_t y, Cel::Colour c)
    {
        if (!contains(surface, x, y))
            return;
        writeValue(surface, x, y, SDL_MapRGBA(surface.format, c.r, c.g, c.b, c.visible ? 255 : 0));
    }

    Cel::Colour getPixel(const SDL_Surface& surface, int32_t x, int32_t y)
    {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;
        // No bounds check, unlike setpixel: readValue reads wherever (x, y) points.
        SDL_GetRGBA(readValue(surface, x, y), surface.format, &r, &g, &b, &a);
        return Cel::Colour(r, g, b, a == 255);
    }

    void drawFrame(SDL_Surface& surface, int32_t x, int32_t y, const Cel::CelFrame& frame)
    {
        // A frame whose pixel count disagrees with its width times its height is skipped whole, so
        // the row indexing below never reads past frame.pixels.
        if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != size_t(frame.width) * size_t(frame.height))
            return;
        const Span columns = clip(x, frame.width, surface.w);
        const Span rows = clip(y, frame.height, surface.h);
        const bool direct = isRgba32(surface);
        for (int32_t j = rows.begin; j < rows.end; j++)
        {
            // Surface row j reads frame row height - 1 - j. With height 4, j = 0 reads stored row
            // 3.
            const Cel::Colour* source = &frame.pixels[size_t(frame.height - 1 - j) * size_t(frame.width)];
            uint32_t* target = direct ? rgba32Row(surface, y + j) : nullptr;
            for (int32_t i = columns.begin; i < columns.end; i++)
            {
                const Cel::Colour& c = source[i];
                // Invisible pixels keep what the surface already holds, so frames drawn later
                // layer over earlier ones.
                if (!c.visible)
                    continue;
                if (direct)
                    target[x + i] = opaqueRgba32(c);
                else
                    setpixel(surface, x + i, y + j, c);
            }
        }
    }

    void drawMinTile(SDL_Surface& surface, Cel::CelFile& cel, int32_t x, int32_t y, int16_t left, int16_t right)
    {
        for (auto [frame, frameX] : {std::pair{left, x}, std::pair{right, x + 32}})
        {
            // Both -1 (an empty half) and an index the file lacks are skipped, so a MIN entry that
            // names a missing frame draws nothing.
            if (frame >= 0 && uint64_t(frame) < cel.numFrames())
                drawFrame(surface, frameX, y, cel[frame]);
        }
    }

    void drawMinPillar(SDL_Surface& surface, int32_t x, int32_t y, std::span<const int16_t> pillar, Cel::CelFile& cel,
                       bool top)
    {
        const size_t entries = pillar.size();
        if (entries < 2)
            return;
        // Top takes every pair before the last one, the base only the last pair. For 16 entries
        // that is pairs starting at 0 to 12, then the pair at 14.
        const size_t first = top ? 0 : entries - 2;
        const size_t end = top ? entries - 2 : entries;
        // For 16 entries the base row starts at 14 * 16 = 224 and ends at 256. For 10 entries it
        // starts at 96 + 8 * 16 = 224, and the top starts at 96. Other entry counts get no shift.
        int32_t rowY = y + (entries == 10 ? 96 : 0) + (top ? 0 : int32_t(entries - 2) * 16);
        // The test e + 2 <= end keeps both entries of a pair inside the span, so an odd entry
        // count never reads past the pillar.
        for (size_t e = first; e + 2 <= end; e += 2)
        {
            drawMinTile(surface, cel, x, rowY, frameOfEntry(pillar[e]), frameOfEntry(pillar[e + 1]));
            // Each pair is one block row 32 pixels high, which is why the base offset is (entries
            // - 2) * 16.
            rowY += 32;
        }
    }

    void drawMinPillarTop(SDL_Surface& surface, int32_t x, int32_t y, std::span<const int16_t> pillar,
                          Cel::CelFile& cel)
    {
        drawMinPillar(surface, x, y, pillar, cel, true);
    }

    void drawMinPillarBase(SDL_Surface& surface, int32_t x, int32_t y, std::span<const int16_t> pillar,
                           Cel::CelFile& cel)
    {
        drawMinPillar(surface, x, y, pillar, cel, false);
    }

    void copyPixels(const SDL_Surface& source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                    SDL_Surface& target, int32_t targetX, int32_t targetY)
    {
        // Offsets (i, j) of the block whose pixels exist in both surfaces.
        Span columns = clip(sourceX, width, source.w);
        Span rows = clip(sourceY, height, source.h);
        const Span targetColumns = clip(targetX, width, target.w);
        const Span targetRows = clip(targetY, height, target.h);
        // Keeps only the offsets valid in both surfaces. Example: sourceX -2 and width 10 on a
        // 20-wide source give [2, 10), and targetX 15 on a 20-wide target gives [0, 5), so offsets
        // 2 to 4 are copied. Disjoint ranges leave begin above end, and the loops do not run.
        columns = Span{std::max(columns.begin, targetColumns.begin), std::min(columns.end, targetColumns.end)};
        rows = Span{std::max(rows.begin, targetRows.begin), std::min(rows.end, targetRows.end)};

        const bool direct = isRgba32(source) && isRgba32(target);
        for (int32_t j = rows.begin; j < rows.end; j++)
        {
            if (direct)
            {
                const uint32_t* from = rgba32Row(source, sourceY + j) + sourceX;
                uint32_t* to = rgba32Row(target, targetY + j) + targetX;
                for (int32_t i = columns.begin; i < columns.end; i++)
                    to[i] = from[i] >= 0xFF000000u ? from[i] : from[i] & 0x00FFFFFFu;
                continue;
            }
            for (int32_t i = columns.begin; i < columns.end; i++)
            {
                uint8_t r = 0;
                uint8_t g = 0;
                uint8_t b = 0;
                uint8_t a = 0;
                SDL_GetRGBA(readValue(source, sourceX + i, sourceY + j), source.format, &r, &g, &b, &a);
                writeValue(target, targetX + i, targetY + j, SDL_MapRGBA(target.format, r, g, b, a == 255 ? 255 : 0));
            }
        }
    }

    SurfacePtr applyColourKey(const SDL_Surface& source, size_t r, size_t g, size_t b)
    {
        // The new surface starts as (0, 0, 0, 0), so a keyed pixel needs no write and is simply
        // skipped.
        SurfacePtr target = createTransparentSurface(size_t(source.w), size_t(source.h));
        if (!target)
            return nullptr;
        for (int32_t y = 0; y < source.h; y++)
            for (int32_t x = 0; x < source.w; x++)
            {
                uint8_t red = 0;
                uint8_t green = 0;
                uint8_t blue = 0;
                uint8_t alpha = 0;
                SDL_GetRGBA(readValue(source, x, y), source.format, &red, &green, &blue, &alpha);
                // The key is compared as size_t against 8-bit components, so a key component above
                // 255 never matches and no pixel is keyed.
                if (red == r && green == g && blue == b)
                    continue;
                writeValue(*target, x, y, SDL_MapRGBA(target->format, red, green, blue, alpha == 255 ? 255 : 0));
            }
        return target;
    }

    bool composeBands(const SDL_Surface& source, size_t bandHeight, const SurfaceSink& band)
    {
        if (bandHeight == 0)
            return false;
        // One band surface is reused for every band, so the sink must take what it needs before it
        // returns.
        SurfacePtr surface = createTransparentSurface(size_t(source.w), bandHeight);
        if (!surface)
            return false;
        // Example: a 100-row source in 32-row bands gives offsets 0, 32, 64 and 96. That is four
        // bands, the last with 4 source rows and 28 transparent ones. A source of height 0 gives
        // no band and still returns true.
        for (size_t offset = 0; offset < size_t(source.h); offset += bandHeight)
        {
            copyPixels(source, 0, int32_t(offset), source.w, surface->h, *surface, 0, 0);
            band(*surface);
            // The first band needs no clearing because a new surface is already transparent; each
            // later band starts from this clear.
            clearTransparentSurface(*surface);
        }
        return true;
    }

    SurfacePtr composeResized(const SDL_Surface& source, size_t width, size_t height, size_t tileWidth,
                              size_t tileHeight)
    {
        // A zero tile side would never move the cursors below, so it is refused.
        if (tileWidth == 0 || tileHeight == 0)
            return nullptr;
        SurfacePtr target = createTransparentSurface(width, height);
        if (!target)
            return nullptr;
        // A tile as wide as the wider surface already steps past either edge
        // at once, as any wider one does: the clamp keeps the sums in range.
        const int64_t tw = int64_t(std::min<size_t>(tileWidth, size_t(std::max({source.w, target->w, 1}))));
        const int64_t th = int64_t(std::min<size_t>(tileHeight, size_t(std::max({source.h, target->h, 1}))));
        int64_t sx = 0;
        int64_t sy = 0;
        int64_t tx = 0;
        int64_t ty = 0;
        // Two cursors walk in step, (sx, sy) over the source and (tx, ty) over the target, each
        // wrapping to its next tile row at its own width. The loop stops when the source runs out
        // or the target is full. Example: a 64 x 32 source, 32 x 32 tiles and a 32 x 64 target
        // copy source (0, 0) to (0, 0), then source (32, 0) to (0, 32), then stop as sy reaches
        // 32.
        while (true)
        {
            copyPixels(source, int32_t(sx), int32_t(sy), int32_t(tw), int32_t(th), *target, int32_t(tx), int32_t(ty));
            sx += tw;
            if (sx >= source.w)
            {
                sy += th;
                sx = 0;
            }
            if (sy >= source.h)
                break;
            tx += tw;
            if (tx >= target->w)
            {
                ty += th;
                if (ty >= target->h)
                    break;
                tx = 0;
            }
        }
        return target;
    }

    SurfacePtr composeTiled(const SDL_Surface& source, size_t width, size_t height)
    {
        // The loops step by the source's sides, so a side of 0 would never advance them.
        if (source.w <= 0 || source.h <= 0)
            return nullptr;
        SurfacePtr target = createTransparentSurface(width, height);
        if (!target)
            return nullptr;
        for (int64_t oy = 0; oy < target->h; oy += source.h)
            for (int64_t ox = 0; ox < target->w; ox += source.w)
                copyPixels(source, 0, 0, source.w, source.h, *target, int32_t(ox), int32_t(oy));
        return target;
    }

    SurfacePtr composeSideBySide(Cel::CelFile& cel)
    {
        size_t width = 0;
        size_t height = 0;
        // Negative sides count as 0. Testing after each addition keeps width at most INT_MAX
        // before the next one adds at most INT_MAX more, so the size_t sum cannot wrap.
        for (uint64_t i = 0; i < cel.numFrames(); i++)
        {
            const Cel::CelFrame& frame = cel[int32_t(i)];
            width += size_t(std::max(frame.width, 0));
            height = std::max(height, size_t(std::max(frame.height, 0)));
            if (!fitsInt(width))
                return nullptr;
        }
        SurfacePtr surface = createTransparentSurface(width, height);
        if (!surface)
            return nullptr;
        int32_t x = 0;
        // Steps x by the same widths as the sizing pass. A frame that drawFrame rejects still
        // takes up its width.
        for (uint64_t i = 0; i < cel.numFrames(); i++)
        {
            const Cel::CelFrame& frame = cel[int32_t(i)];
            drawFrame(*surface, x, 0, frame);
            x += std::max(frame.width, 0);
        }
        return surface;
    }

    bool composePillars(Cel::CelFile& cel, const Level::Min& min, bool top, const SurfaceSink& pillar)
    {
        SurfacePtr surface = createTransparentSurface(64, 256);
        if (!surface)
            return false;
        // Skips the last pillar. Written as i + 1 < size, the test cannot underflow for an empty
        // table.
        for (size_t i = 0; i + 1 < min.size(); i++)
        {
            // Cleared before each draw because drawMinPillar writes only visible pixels.
            clearTransparentSurface(*surface);
            drawMinPillar(*surface, 0, 0, min[i], cel, top);
            pillar(*surface);
        }
        return true;
    }
}
