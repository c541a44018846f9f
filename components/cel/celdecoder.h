#pragma once

#include <components/cel/celframe.h>
#include <components/cel/pal.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Settings
{
    class Settings;
}

namespace Cel
{
    /// The raw frames of one sprite file: every frame's bytes (header removed)
    /// back to back in one buffer, in file order. Built by
    /// CelDecoder::splitFrames; a plain value that owns its bytes, used by the
    /// thread that holds it.
    struct RawFrames
    {
        std::vector<uint8_t> bytes;
        /// End of frame i in `bytes`; frame i starts where frame i - 1 ends.
        std::vector<size_t> ends;
        /// Frames per animation: the frame count of the last group read whole.
        int32_t animationLength = 0;

        size_t size() const { return ends.size(); }
        std::span<const uint8_t> operator[](size_t index) const
        {
            size_t begin = index == 0 ? 0 : ends[index - 1];
            return std::span<const uint8_t>(bytes).subspan(begin, ends[index] - begin);
        }
    };

    /// Reads one CEL or CL2 sprite file (frames, per-sprite sizes, palette) at
    /// construction and decodes each frame the first time it is asked for,
    /// keeping it until the decoder goes. It owns its raw frames, its decoded
    /// frames and its palette. One thread at a time; decoders on different
    /// threads share only the sprite-size settings, loaded once and then read.
    class CelDecoder
    {
    public:
        /// Fills an already sized frame from raw frame bytes through a palette.
        using FrameDecoder = void (*)(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);

        /// Reads through the file layer; never decodes a pixel. Throws
        /// std::invalid_argument("Cel path is empty") for an empty path. A
        /// file that cannot be opened, or one larger than
        /// KzIO::KzFileObject::maxWholeFileSize, gives a decoder without
        /// frames. A size in cel.ini or cl2.ini that is no number is named in
        /// one line and taken as 0.
        explicit CelDecoder(const std::string& path);
        CelDecoder(const CelDecoder&) = delete;
        CelDecoder& operator=(const CelDecoder&) = delete;

        size_t numFrames() const { return mFrames.size(); }
        int32_t animationLength() const { return mFrames.animationLength; }

        /// The frame, decoded on the first call; the reference stays valid as
        /// long as the decoder. `index` must lie in [0, numFrames()).
        CelFrame& operator[](int32_t index);
        /// Decodes every frame not decoded yet, in index order.
        void decode();
        /// Sizes `frame` for frame `index` of this file and decodes `raw` into it.
        void decodeFrame(int32_t index, std::span<const uint8_t> raw, CelFrame& frame);

        /// Splits a whole sprite file into frames (plain or grouped), dropping
        /// `headerSize` bytes at the start of each. Reading stops at the first
        /// frame that the file cannot hold: a negative payload size, a frame
        /// table or an offset that reaches past the end of the file.
        static RawFrames splitFrames(std::span<const uint8_t> file, int32_t headerSize);

        /// The encoding of a frame, inferred from the lower-case file name, the
        /// frame's size and a few of its bytes, and (for 1024-byte tiles) its index.
        static FrameDecoder getFrameDecoder(const std::string& name, std::span<const uint8_t> raw, int32_t index);
        /// A 1024-byte frame of this file at this index is a raw square.
        static bool isType0(const std::string& name, int32_t index);
        /// The zero padding of the left-transparency tile shapes is present.
        /// Reads up to offset 225: only for frames of 544 or 800 bytes.
        static bool isType2or4(std::span<const uint8_t> raw);
        /// The zero padding of the right-transparency tile shapes is present.
        /// Reads up to offset 255: only for frames of 544 or 800 bytes.
        static bool isType3or5(std::span<const uint8_t> raw);

        /// Raw 32 x 32 tile square: one byte per pixel.
        static void decodeFrameType0(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// CEL run-length frame.
        static void decodeFrameType1(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// 544-byte tile, transparent on the left.
        static void decodeFrameType2(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// 544-byte tile, transparent on the right.
        static void decodeFrameType3(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// 800-byte tile, transparent on the left in its lower half.
        static void decodeFrameType4(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// 800-byte tile, transparent on the right in its lower half.
        static void decodeFrameType5(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// CL2 run-length frame.
        static void decodeFrameType6(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame);
        /// Types 2 (left true) and 3 (left false) as one operation.
        static void decodeFrameType2or3(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame, bool left);
        /// Types 4 (left true) and 5 (left false) as one operation.
        static void decodeFrameType4or5(std::span<const uint8_t> raw, const Pal& pal, CelFrame& frame, bool left);

        /// Read position in a raw frame; reads stop at its end.
        struct DataCursor
        {
            std::span<const uint8_t> data;
            size_t pos = 0;
            size_t left() const { return data.size() - pos; }
        };
        /// Write position in a frame's pixels; writes stop at its end.
        struct PixelCursor
        {
            std::span<Colour> pixels;
            size_t pos = 0;
            size_t left() const { return pixels.size() - pos; }
        };
        /// One 32-pixel tile row: 32 - n transparent pixels, then n data pixels (n in 0 ... 32).
        static void decodeLineTransparencyLeft(DataCursor& data, const Pal& pal, PixelCursor& out, int32_t n);
        /// One 32-pixel tile row: n data pixels, then 32 - n transparent pixels (n in 0 ... 32).
        static void decodeLineTransparencyRight(DataCursor& data, const Pal& pal, PixelCursor& out, int32_t n);

    private:
        void readCelName();
        void readConfiguration();
        void readPalette();
        void getFrames();
        void setObjcursCelDimensions(int32_t index);
        void setCharbutCelDimensions(int32_t index);

        static std::unique_ptr<Settings::Settings> mSettingsCel;
        static std::unique_ptr<Settings::Settings> mSettingsCl2;

        RawFrames mFrames;
        /// Decoded frames by index, sized once at construction so that
        /// references handed out never move.
        std::vector<std::optional<CelFrame>> mCache;
        std::string mPath;
        std::string mName;
        Pal mPalette;
        bool mIsObjcursCel = false;
        bool mIsCharbutCel = false;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
        int32_t mHeaderSize = 0;
    };
}
