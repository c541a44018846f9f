#pragma once

// The sprite exporter's own GIF89a writer. Each frame gets an exact colour
// table built from its own pixels, with the caller's key colour at index 0 as
// the transparent colour; nothing is quantised. Image data is compressed with
// GIF's variable-width LZW (9 to 12 bit codes, a clear code when the
// dictionary is full).
//
// Messages go to standard output, one line each: a file that cannot be
// written, an image size GIF cannot hold, and every pixel whose colour has no
// entry in its table (that pixel falls back to the transparent index 0).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Render
{
    struct GifFileCloser
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    /// One GIF file being written: made by gif_start, fed by gif_frame,
    /// finished by gif_end. It owns its open file, which gif_end closes (or
    /// the destructor, without the trailer, when the writer is dropped early).
    /// A writer belongs to one export; any thread may use it, one at a time.
    struct gif_writer_t // NOLINT(readability-identifier-naming): the writer's interface keeps C-style names
    {
        /// Null when the file could not be opened or the image was refused;
        /// every later call then does nothing.
        std::unique_ptr<std::FILE, GifFileCloser> file;
        uint8_t palette[256 * 3] = {}; ///< the global colour table (R, G, B), built from frame 0
        int16_t width = 0;             ///< in pixels, 1 to 32767
        int16_t height = 0;            ///< in pixels, 1 to 32767
        int16_t repeat = 0;            ///< NETSCAPE2.0 loop count (0: forever); negative writes no loop extension
        int32_t numColors = 0;         ///< colours a table may take besides the transparent one, 2 to 255
        int32_t palSize = 0;           ///< floor(log2(numColors)); a table holds 2^(palSize + 1) entries
        int32_t frame = 0;             ///< frames written so far
        std::string path;              ///< named in the message when writing fails
    };

    /// Largest width or height of a GIF image: the fields are 16-bit, and
    /// the writer keeps them as signed values.
    constexpr int32_t gifMaxSide = 32767;

    /// Starts a GIF of width x height pixels (the size of the first frame;
    /// later frames must have the same size). numColors is clamped to
    /// [2, 255]. Opens `path` for binary writing and writes the header and the
    /// logical screen. A side outside [1, gifMaxSide] is refused with one line
    /// naming the path and the size, and no file is created; a file that
    /// cannot be opened gives "Error: Could not WriteGif to <path>". Either
    /// way the returned writer has no file.
    gif_writer_t gif_start(const char* path, int32_t width, int32_t height, int16_t repeat, int32_t numColors);

    /// Writes one frame of width x height RGBA pixels (4 bytes each, rows top
    /// first). The first frame builds the global table; a later frame builds a
    /// table of its own when `localPalette` is set, else reuses the global
    /// one. Pixels with alpha 0, and visible pixels of exactly the key colour,
    /// become transparent. `delay` is in hundredths of a second.
    void gif_frame(gif_writer_t* gif, const uint8_t* rgba, int16_t delay, bool localPalette, uint8_t keyR, uint8_t keyG,
                   uint8_t keyB);

    /// Writes the trailer and closes the file. When any write failed (a full
    /// disk, say) it says so with "Error: Could not WriteGif to <path>".
    void gif_end(gif_writer_t* gif);

    /// The LZW data of `count` colour indices (count >= 1) in sub-blocks of
    /// at most 255 bytes, without the leading code size byte and the closing
    /// empty block.
    void gif_lzw_encode(const uint8_t* indices, int32_t count, std::FILE* file);

    /// Whether `rgb` equals one of the first `count` entries of `palette`.
    bool in_palette(const uint8_t* palette, int32_t count, const uint8_t* rgb);

    /// The first of the first `count` entries of `palette` equal to `rgb`;
    /// when none is, the two fallback lines and 0, the transparent index.
    int32_t get_index(const uint8_t* palette, int32_t count, const uint8_t* rgb);
}
