// The seven frame encodings and the choice among them. Every decoder writes
// through bounded cursors: a run is cut at the pixels left in the frame and at
// the bytes left in the data, whatever the bytes say.

#include <components/cel/celdecoder.h>

#include <components/misc/stringutils.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace Cel
{
    namespace
    {
        using DataCursor = CelDecoder::DataCursor;
        using PixelCursor = CelDecoder::PixelCursor;

        // Side of a square tile in pixels; each shaped row is padded with transparency up to this
        // width.
        constexpr int32_t tileSize = 32;

        // Writes at most the pixels left, so a run from the data that is too long ends at the end
        // of the frame.
        void fillTransparent(PixelCursor& out, size_t count)
        {
            count = std::min(count, out.left());
            std::fill_n(out.pixels.begin() + std::ptrdiff_t(out.pos), count, Colour::transparent());
            out.pos += count;
        }

        /// Copies up to `count` data bytes as palette colours; returns how many it copied.
        size_t copyData(DataCursor& data, const Pal& pal, PixelCursor& out, size_t count)
        {
            // The run is cut to the smallest of three: the count asked for, the data bytes left
            // and the pixels left. Callers that must keep rows aligned use the returned count.
            count = std::min({count, data.left(), out.left()});
            const uint8_t* from = data.data.data() + data.pos;
            Colour* to = out.pixels.data() + out.pos;
            for (size_t i = 0; i < count; i++)
                to[i] = pal[from[i]];
            data.pos += count;
            out.pos += count;
            return count;
        }

        // Never moves past the end of the data, even for a count beyond it.
        void skip(DataCursor& data, size_t count)
        {
            data.pos += std::min(count, data.left());
        }

        PixelCursor wholeFrame(CelFrame& frame)
        {
            // Every decoder starts writing at pixel 0, which is the bottom row of the image.
            return PixelCursor{std::span<Colour>(frame.pixels)};
        }

        /// Data pixels in row `row` (0 is the bottom) of the 544-byte shapes.
        int32_t rowWidth544(int32_t row)
        {
            // Rows widen by 2 up to 32 at row 15 and then narrow by 2: row 0 gives 2, row 16 gives
            // 30, row 31 gives 0. The 32 rows hold 512 data pixels, and with 2 skipped bytes on 16
            // of them that makes 544 bytes.
            return row < 16 ? 2 * (row + 1) : 62 - 2 * row;
        }

        const std::set<std::string>& levelTileFiles()
        {
            // Only these names get their encoding chosen by frame size and content.
            static const std::set<std::string> names = {"l1.cel", "l2.cel", "l3.cel", "l4.cel", "town.cel"};
            return names;
        }

        /// 1024-byte frames of the level tile files that are run-length frames.
        const std::map<std::string, std::set<int32_t>>& runLengthSquares()
        {
            // Files absent from this map, such as l3.cel, have every 1024-byte frame decoded as a
            // raw square.
            static const std::map<std::string, std::set<int32_t>> frames = {
                {"l1.cel", {148, 159, 181, 186, 188}},
                {"l2.cel", {47, 1397, 1399, 1411}},
                {"l4.cel", {336, 639}},
                {"town.cel", {2328, 2367, 2593}},
            };
            return frames;
        }

        bool allZeroAt(std::span<const uint8_t> raw, const std::array<size_t, 16>& offsets)
        {
            // raw[offset] is unchecked. getFrameDecoder calls the pattern tests only for 544- and
            // 800-byte frames, where the largest offset, 255, lies inside the frame.
            return std::all_of(offsets.begin(), offsets.end(), [&](size_t offset) { return raw[offset] == 0; });
        }
    }

    CelDecoder::FrameDecoder CelDecoder::getFrameDecoder(const std::string& name, std::span<const uint8_t> raw,
                                                         int32_t index)
    {
        if (levelTileFiles().contains(name))
        {
            switch (raw.size())
            {
                case 1024: return isType0(name, index) ? decodeFrameType0 : decodeFrameType1;
                case 544:
                    // A frame that matches both padding patterns takes the left-transparency
                    // decoder because that test comes first; a frame that matches neither is
                    // decoded as run-length.
                    if (isType2or4(raw))
                        return decodeFrameType2;
                    if (isType3or5(raw))
                        return decodeFrameType3;
                    return decodeFrameType1;
                case 800:
                    if (isType2or4(raw))
                        return decodeFrameType4;
                    if (isType3or5(raw))
                        return decodeFrameType5;
                    return decodeFrameType1;
                default: return decodeFrameType1;
            }
        }
        // Outside the level tile files the choice rests on the name alone: a name ending in "cl2"
        // decodes every frame as CL2, and any other name decodes as CEL.
        return Misc::StringUtils::endsWith(name, "cl2") ? decodeFrameType6 : decodeFrameType1;
    }

    bool CelDecoder::isType0(const std::string& name, int32_t index)
    {
        // For l1.cel, index 148 is listed, so that frame decodes as run-length; index 147 is not
        // listed, so it decodes as a raw square.
        auto found = runLengthSquares().find(name);
        return found == runLengthSquares().end() || !found->second.contains(index);
    }

    bool CelDecoder::isType2or4(std::span<const uint8_t> raw)
    {
        static constexpr std::array<size_t, 16> padding = {0,  1,  8,   9,   24,  25,  48,  49,
                                                           80, 81, 120, 121, 168, 169, 224, 225};
        return allZeroAt(raw, padding);
    }

    bool CelDecoder::isType3or5(std::span<const uint8_t> raw)
    {
        static constexpr std::array<size_t, 16> padding = {2,  3,  14,  15,  34,  35,  62,  63,
                                                           98, 99, 142, 143, 194, 195, 254, 255};
        return allZeroAt(raw, padding);
    }

    void CelDecoder::decodeLineTransparencyLeft(DataCursor& data, const Pal& pal, PixelCursor& out, int32_t n)
    {
        // Example: n = 6 writes 26 transparent pixels and then 6 palette colours. The two parts
        // always add up to 32 pixels, which keeps every row 32 pixels wide.
        fillTransparent(out, size_t(tileSize - n));
        size_t copied = copyData(data, pal, out, size_t(n));
        // Data that ends inside the row leaves the rest of it at the default,
        // so the following rows keep their place.
        out.pos += std::min(size_t(n) - copied, out.left());
    }

    void CelDecoder::decodeLineTransparencyRight(DataCursor& data, const Pal& pal, PixelCursor& out, int32_t n)
    {
        size_t copied = copyData(data, pal, out, size_t(n));
        // This follows the same gap rule as the left variant: a short data run still advances the
        // full n pixels before the transparent fill.
        out.pos += std::min(size_t(n) - copied, out.left());
        fillTransparent(out, size_t(tileSize - n));
    }

    void CelDecoder::decodeFrameType0(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        DataCursor data{raw};
        PixelCursor out = wholeFrame(frame);
        // Each byte becomes one palette colour. Bytes beyond the frame's pixels are ignored, and
        // pixels beyond the data keep their default.
        copyData(data, pal, out, raw.size());
    }

    void CelDecoder::decodeFrameType1(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        DataCursor data{raw};
        PixelCursor out = wholeFrame(frame);
        // The loop stops when either the data or the pixels run out. A control byte of 0 still
        // consumes itself, so each pass moves forward.
        while (data.left() > 0 && out.left() > 0)
        {
            // The control byte is read as signed: 0 to 127 copies that many data bytes, and -1 to
            // -128 writes that many transparent pixels, so 0x85 (-123) gives 123 transparent
            // pixels.
            auto control = int8_t(data.data[data.pos++]);
            if (control >= 0)
                copyData(data, pal, out, size_t(control));
            else
                fillTransparent(out, size_t(-int32_t(control)));
        }
    }

    void CelDecoder::decodeFrameType2or3(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame, bool left)
    {
        DataCursor data{raw};
        PixelCursor out = wholeFrame(frame);
        for (int32_t row = 0; row < tileSize; row++)
        {
            int32_t width = rowWidth544(row);
            if (left)
            {
                // Left shapes skip two bytes before each even row and right shapes before each odd
                // row, which makes 16 two-byte skips either way.
                if (row % 2 == 0)
                    skip(data, 2);
                decodeLineTransparencyLeft(data, pal, out, width);
            }
            else
            {
                if (row % 2 == 1)
                    skip(data, 2);
                decodeLineTransparencyRight(data, pal, out, width);
            }
        }
    }

    void CelDecoder::decodeFrameType4or5(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame, bool left)
    {
        constexpr size_t shapedBytes = 256;
        // The first 15 rows take 2, 4, ... 30 data pixels. That is 240 bytes, plus 2 skipped bytes
        // on the 8 even rows, which equals shapedBytes, 256.
        constexpr int32_t shapedRows = 15;

        DataCursor data{raw};
        PixelCursor out = wholeFrame(frame);
        for (int32_t row = 0; row < shapedRows; row++)
        {
            int32_t width = 2 * (row + 1);
            if (left)
            {
                if (row % 2 == 0)
                    skip(data, 2);
                decodeLineTransparencyLeft(data, pal, out, width);
            }
            else
            {
                decodeLineTransparencyRight(data, pal, out, width);
                // Right shapes skip after the even rows rather than before them.
                if (row % 2 == 0)
                    skip(data, 2);
            }
        }
        // The remaining 17 rows, 544 pixels, are plain: the tail from byte 256 follows the shaped
        // rows directly. A fresh cursor at shapedBytes starts the tail there even if the shaped
        // rows stopped early on short data.
        if (raw.size() > shapedBytes)
        {
            DataCursor rest{raw, shapedBytes};
            copyData(rest, pal, out, rest.left());
        }
    }

    void CelDecoder::decodeFrameType2(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        decodeFrameType2or3(raw, pal, frame, true);
    }

    void CelDecoder::decodeFrameType3(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        decodeFrameType2or3(raw, pal, frame, false);
    }

    void CelDecoder::decodeFrameType4(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        decodeFrameType4or5(raw, pal, frame, true);
    }

    void CelDecoder::decodeFrameType5(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        decodeFrameType4or5(raw, pal, frame, false);
    }

    void CelDecoder::decodeFrameType6(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame)
    {
        DataCursor data{raw};
        PixelCursor out = wholeFrame(frame);
        while (data.left() > 0 && out.left() > 0)
        {
            uint8_t control = data.data[data.pos++];
            if (control < 0x80)
            {
                // A control byte below 0x80 is a transparent run of that many pixels; 0 writes
                // nothing but still consumes its byte.
                fillTransparent(out, control);
            }
            else if (control < 0xBF)
            {
                // A repeat code with no colour byte after it ends the frame.
                if (data.left() == 0)
                    break;
                // 0x80 ... 0xBE repeat one colour 63 ... 1 times.
                const Colour& colour = pal[data.data[data.pos++]];
                // 0x80 gives 0xBF - 0x80 = 63 copies and 0xBE gives 1, cut to the pixels left.
                size_t count = std::min(size_t(0xBF - control), out.left());
                std::fill_n(out.pixels.begin() + std::ptrdiff_t(out.pos), count, colour);
                out.pos += count;
            }
            else
            {
                // 0xBF ... 0xFF copy 65 ... 1 literal bytes.
                copyData(data, pal, out, size_t(0x100 - control));
            }
        }
    }
}
