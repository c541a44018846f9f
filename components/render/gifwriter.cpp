/*
 * Writes animated GIF files: gif_start writes the header, each gif_frame writes one full-canvas
 * image, and gif_end writes the trailer and closes the file. The first frame builds the global
 * colour table. Later frames reuse it or, with localPalette, build their own, and every table
 * reserves index 0 for the key colour, which each frame's control block marks transparent. Pixels
 * become table indices through a hashed colour lookup, then a variable-width LZW encoder packs
 * them into 255-byte sub-blocks. A writer whose file did not open makes every later call return at
 * once.
 */
#include <components/render/gifwriter.h>

#include <components/misc/assert.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace Render
{
    namespace
    {
        // With 8-bit indices, codes 0 to 255 stand for single indices, 256 and 257 are control
        // codes, and dictionary entries start at 258.
        constexpr int32_t clearCode = 256;
        constexpr int32_t endCode = 257;
        constexpr int32_t firstFreeCode = 258;
        constexpr int32_t codeLimit = 4096; // 12-bit codes

        using Bytes = std::vector<uint8_t>;

        void putU16(Bytes& out, int32_t value)
        {
            out.push_back(uint8_t(value & 0xFF));
            out.push_back(uint8_t((value >> 8) & 0xFF));
        }

        void printFallback(const uint8_t* rgb)
        {
            std::printf("index not found for color: %x|%x|%x\n", rgb[0], rgb[1], rgb[2]);
            std::printf("using transparent index as a fallback\n");
        }

        /// Codes packed least significant bit first and cut into sub-blocks
        /// of 255 bytes, each written as soon as it is full.
        class CodeWriter
        {
        public:
            explicit CodeWriter(Bytes& out) : mOut(out) {}

            void put(int32_t code, int32_t width)
            {
                // Before each put fewer than 8 bits are pending and a code is at most 12 bits, so
                // mBits never holds more than 19.
                mBits |= uint32_t(code) << mBitCount;
                mBitCount += width;
                while (mBitCount >= 8)
                {
                    mBlock[mBlockSize++] = uint8_t(mBits & 0xFF);
                    mBits >>= 8;
                    mBitCount -= 8;
                    // A sub-block is written as soon as it reaches 255 bytes, the most its length
                    // byte can state.
                    if (mBlockSize == mBlock.size())
                        flushBlock();
                }
            }

            /// Bits short of a whole byte are dropped: the caller pads with a
            /// zero code first.
            void finish() { flushBlock(); }

        private:
            void flushBlock()
            {
                // A zero-length block would read as the data terminator, so none is written.
                if (mBlockSize == 0)
                    return;
                mOut.push_back(uint8_t(mBlockSize));
                mOut.insert(mOut.end(), mBlock.begin(), mBlock.begin() + std::ptrdiff_t(mBlockSize));
                mBlockSize = 0;
            }

            Bytes& mOut;
            std::array<uint8_t, 255> mBlock{};
            size_t mBlockSize = 0;
            uint32_t mBits = 0;
            int32_t mBitCount = 0;
        };

        /// The (prefix code, next index) -> code table, hashed so that
        /// encoding stays linear in the pixel count. At most 3838 pairs are
        /// held between clears; 8192 slots and a multiplicative hash keep the
        /// probe runs short (the classic (c << 4) ^ prefix over 5003 slots
        /// crowds them into 4096 neighbouring slots and probes for long).
        class LzwDictionary
        {
        public:
            LzwDictionary() { clear(); }

            void clear() { mKeys.fill(freeSlot); }

            /// The slot holding (prefix, c), or the free slot where it belongs.
            uint32_t find(int32_t prefix, uint8_t c) const
            {
                const int32_t key = keyOf(prefix, c);
                // The top 13 bits of key times 2654435761 pick the first slot. Linear probing
                // wraps through the mask, which works because the slot count is a power of two.
                uint32_t slot = (uint32_t(key) * 2654435761u) >> (32 - slotBits);
                while (mKeys[slot] != freeSlot && mKeys[slot] != key)
                    slot = (slot + 1) & (slots - 1);
                return slot;
            }
            bool holds(uint32_t slot) const { return mKeys[slot] != freeSlot; }
            int32_t code(uint32_t slot) const { return mCodes[slot]; }
            void add(uint32_t slot, int32_t prefix, uint8_t c, int32_t code)
            {
                mKeys[slot] = keyOf(prefix, c);
                mCodes[slot] = int16_t(code);
            }

        private:
            static constexpr int32_t freeSlot = -1;
            static constexpr uint32_t slotBits = 13;
            static constexpr uint32_t slots = 1u << slotBits;
            static_assert(slots >= 2 * (codeLimit - firstFreeCode), "keep the table at most half full");

            // prefix is below 4096, so c * 4096 + prefix is distinct for each pair, never
            // negative, and never the free marker -1.
            static int32_t keyOf(int32_t prefix, uint8_t c) { return int32_t(c) * codeLimit + prefix; }

            std::array<int32_t, slots> mKeys;
            std::array<int16_t, slots> mCodes{};
        };

        void lzwEncode(const uint8_t* indices, int32_t count, Bytes& out)
        {
            release_assert(count >= 1);
            // 48 KiB of table: on the heap, since exports may run on small stacks.
            auto dictionary = std::make_unique<LzwDictionary>();
            CodeWriter writer(out);

            // Codes start one bit wider than the 8-bit minimum code size; largest is the biggest
            // code the current width can hold.
            int32_t width = 9;
            int32_t largest = 511;
            int32_t nextCode = firstFreeCode;
            writer.put(clearCode, width);

            // prefix is the code for the longest run matched so far; each index extends it while
            // the dictionary holds the pair.
            int32_t prefix = indices[0];
            for (int32_t i = 1; i < count; i++)
            {
                uint8_t c = indices[i];
                uint32_t slot = dictionary->find(prefix, c);
                if (dictionary->holds(slot))
                {
                    prefix = dictionary->code(slot);
                    continue;
                }
                // The run cannot grow, so its code goes out in the width currently in force,
                // before any widening below.
                writer.put(prefix, width);
                if (nextCode < codeLimit)
                {
                    // Assigning code 512 widens codes to 10 bits. At 12 bits, largest becomes 4096
                    // and nextCode stays at most 4095 here, so the width never passes 12.
                    if (nextCode > largest)
                    {
                        width++;
                        largest = width == 12 ? codeLimit : (1 << width) - 1;
                    }
                    dictionary->add(slot, prefix, c, nextCode++);
                }
                else
                {
                    // Once all 4096 codes are used, a clear code is sent in place of a new entry,
                    // and encoding restarts with 9-bit codes and an empty dictionary.
                    writer.put(clearCode, width);
                    dictionary->clear();
                    width = 9;
                    largest = 511;
                    nextCode = firstFreeCode;
                }
                // The index that broke the match starts the next run.
                prefix = c;
            }
            writer.put(prefix, width);
            writer.put(endCode, width);
            // The zero code pushes the last partial byte of real codes out before finish() drops
            // whatever bits remain.
            writer.put(0, width);
            writer.finish();
        }

        /// Colour -> first table index holding it, for tables of at most 256
        /// entries. Answers what a linear search from index 0 would.
        class ColourLookup
        {
        public:
            /// Never a 24-bit colour.
            static constexpr uint32_t noColour = 0xFFFFFFFFu;

            ColourLookup()
            {
                mKeys.fill(empty);
                mIndices.fill(-1);
            }

            // Only 24 bits are used, so noColour never equals a real key.
            static uint32_t keyOf(const uint8_t* rgb)
            {
                return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
            }

            /// The index of rgb, or -1.
            int32_t find(const uint8_t* rgb) const { return mIndices[slotOf(keyOf(rgb))]; }

            /// Enters rgb with this index unless it is already present.
            void addIfAbsent(const uint8_t* rgb, int32_t index)
            {
                uint32_t key = keyOf(rgb);
                size_t slot = slotOf(key);
                // A colour already present keeps its first index, as a linear search from index 0
                // would find.
                if (mKeys[slot] == empty)
                {
                    mKeys[slot] = key;
                    mIndices[slot] = int16_t(index);
                }
            }

        private:
            static constexpr uint32_t empty = noColour;
            static constexpr size_t slots = 1024; // a quarter full at most

            size_t slotOf(uint32_t key) const
            {
                // The top 10 bits of the 32-bit product pick one of the 1024 slots.
                size_t slot = (key * 2654435761u) >> 22;
                while (mKeys[slot] != empty && mKeys[slot] != key)
                    slot = (slot + 1) & (slots - 1);
                return slot;
            }

            std::array<uint32_t, slots> mKeys;
            std::array<int16_t, slots> mIndices;
        };

        size_t tableBytes(const gif_writer_t& gif)
        {
            // A table has 2^(palSize+1) entries of 3 bytes; palSize 7 gives 256 entries, or 768
            // bytes.
            return size_t(3) << (gif.palSize + 1);
        }

        /// Entry 0 is the key colour; then each colour of the frame not yet in
        /// the table, in scan order, transparent pixels included, while there
        /// is room for numColors of them; the rest of the table is black.
        void buildTable(const gif_writer_t& gif, const uint8_t* rgba, size_t pixels, const uint8_t key[3],
                        uint8_t* table)
        {
            std::fill(table, table + tableBytes(gif), uint8_t(0));
            ColourLookup filled;
            std::copy(key, key + 3, table);
            filled.addIfAbsent(key, 0);
            int32_t entries = 1;
            // Stops once numColors + 1 entries are filled, key included; colours met later find no
            // index when mapped and fall back to 0.
            for (size_t p = 0; p < pixels && entries < gif.numColors + 1; p++)
            {
                const uint8_t* rgb = rgba + p * 4;
                if (filled.find(rgb) >= 0)
                    continue;
                std::copy(rgb, rgb + 3, table + size_t(entries) * 3);
                filled.addIfAbsent(rgb, entries);
                entries++;
            }
        }

        Bytes mapToIndices(const gif_writer_t& gif, const uint8_t* rgba, size_t pixels, const uint8_t* table)
        {
            ColourLookup lookup;
            // Entered in index order, so each colour maps to its lowest index, the black padding
            // entries included.
            for (int32_t i = 0; i <= gif.numColors; i++)
                lookup.addIfAbsent(table + size_t(i) * 3, i);

            // Sprites come in runs of one colour: the last hit answers most pixels.
            uint32_t lastKey = ColourLookup::noColour;
            uint8_t lastIndex = 0;
            Bytes indices(pixels);
            for (size_t p = 0; p < pixels; p++)
            {
                const uint8_t* pixel = rgba + p * 4;
                // Fully transparent pixels take index 0, the transparent key, whatever their
                // colour.
                if (pixel[3] == 0)
                {
                    indices[p] = 0;
                    continue;
                }
                uint32_t key = ColourLookup::keyOf(pixel);
                // A miss is never cached, so only a found colour updates lastKey and lastIndex.
                if (key != lastKey)
                {
                    int32_t index = lookup.find(pixel);
                    if (index < 0)
                    {
                        printFallback(pixel); // for every such pixel, so never remembered
                        indices[p] = 0;
                        continue;
                    }
                    lastKey = key;
                    lastIndex = uint8_t(index);
                }
                indices[p] = lastIndex;
            }
            return indices;
        }

        void write(gif_writer_t& gif, const Bytes& bytes)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), gif.file.get());
        }
    }

    gif_writer_t gif_start(const char* path, int32_t width, int32_t height, int16_t repeat, int32_t numColors)
    {
        gif_writer_t gif;
        gif.path = path;
        gif.repeat = repeat;
        gif.numColors = std::clamp(numColors, 2, 255);
        // palSize becomes the smallest p with 2^(p+1) > numColors, leaving room for numColors + 1
        // entries. For example, 5 gives 2 (8 entries) and 255 gives 7 (256 entries).
        while ((2 << gif.palSize) <= gif.numColors)
            gif.palSize++;

        // A rejected size leaves the file unopened, so every later call on this writer does
        // nothing.
        if (width < 1 || width > gifMaxSide || height < 1 || height > gifMaxSide)
        {
            std::printf("Error: Could not WriteGif to %s: the image is %d x %d pixels, each side must be 1 to %d\n",
                        path, width, height, gifMaxSide);
            return gif;
        }
        gif.width = int16_t(width);
        gif.height = int16_t(height);

        gif.file.reset(std::fopen(path, "wb"));
        if (!gif.file)
        {
            std::printf("Error: Could not WriteGif to %s\n", path);
            return gif;
        }

        Bytes head = {'G', 'I', 'F', '8', '9', 'a'};
        putU16(head, gif.width);
        putU16(head, gif.height);
        // The high bits flag a global table and the colour resolution; the low three bits state
        // its size as 2^(palSize+1) entries.
        head.push_back(uint8_t(0xF0 + gif.palSize)); // global table, colour resolution 7
        head.push_back(0);                           // background colour index
        head.push_back(0);                           // pixel aspect ratio
        write(gif, head);
        return gif;
    }

    void gif_frame(gif_writer_t* gif, const uint8_t* rgba, int16_t delay, bool localPalette, uint8_t keyR, uint8_t keyG,
                   uint8_t keyB)
    {
        if (!gif->file)
            return;
        const size_t pixels = size_t(gif->width) * size_t(gif->height);
        const uint8_t key[3] = {keyR, keyG, keyB};
        // The first frame always fills the global table, so localPalette has no effect on it.
        const bool first = gif->frame == 0;
        const bool local = !first && localPalette;

        std::array<uint8_t, 256 * 3> localTable{};
        uint8_t* table = local ? localTable.data() : gif->palette;
        if (first || local)
            buildTable(*gif, rgba, pixels, key, table);
        Bytes indices = mapToIndices(*gif, rgba, pixels, table);

        Bytes out;
        if (first)
        {
            // The global table follows the screen descriptor written by gif_start, so it can be
            // written only now that the first frame has chosen its colours.
            out.insert(out.end(), gif->palette, gif->palette + tableBytes(*gif));
            // A negative repeat writes no looping extension; otherwise repeat is stored as the
            // extension's loop count.
            if (gif->repeat >= 0)
            {
                const char* application = "NETSCAPE2.0";
                out.insert(out.end(), {0x21, 0xFF, 0x0B});
                out.insert(out.end(), application, application + 11);
                out.insert(out.end(), {0x03, 0x01});
                putU16(out, gif->repeat);
                out.push_back(0x00);
            }
        }

        // Graphic control: disposal 2 (restore to background), transparent index 0.
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x09});
        // The delay is in hundredths of a second.
        putU16(out, delay);
        out.insert(out.end(), {0x00, 0x00});

        // Image descriptor: each frame covers the whole canvas from 0,0.
        out.push_back(0x2C);
        putU16(out, 0);
        putU16(out, 0);
        putU16(out, gif->width);
        putU16(out, gif->height);
        if (local)
        {
            // Flags a local table of the same size as the global one.
            out.push_back(uint8_t(0x80 + gif->palSize));
            out.insert(out.end(), table, table + tableBytes(*gif));
        }
        else
            out.push_back(0x00);

        out.push_back(8); // LZW minimum code size
        lzwEncode(indices.data(), int32_t(pixels), out);
        // A zero-length sub-block ends the image data.
        out.push_back(0x00);
        write(*gif, out);
        gif->frame++;
    }

    void gif_end(gif_writer_t* gif)
    {
        if (!gif->file)
            return;
        // ';' is the GIF trailer byte.
        std::fputc(';', gif->file.get());
        // Failed earlier writes show in ferror or in fclose's final flush, so both are checked.
        // release() empties the writer's pointer, so a second gif_end returns at once.
        bool failed = std::ferror(gif->file.get()) != 0;
        failed |= std::fclose(gif->file.release()) != 0;
        if (failed)
            std::printf("Error: Could not WriteGif to %s\n", gif->path.c_str());
    }

    // Writes only the packed sub-blocks, with no minimum code size byte before them and no
    // terminator after.
    void gif_lzw_encode(const uint8_t* indices, int32_t count, std::FILE* file)
    {
        Bytes out;
        lzwEncode(indices, count, out);
        std::fwrite(out.data(), 1, out.size(), file);
    }

    bool in_palette(const uint8_t* palette, int32_t count, const uint8_t* rgb)
    {
        for (int32_t i = 0; i < count; i++)
            if (std::equal(rgb, rgb + 3, palette + size_t(i) * 3))
                return true;
        return false;
    }

    int32_t get_index(const uint8_t* palette, int32_t count, const uint8_t* rgb)
    {
        for (int32_t i = 0; i < count; i++)
            if (std::equal(rgb, rgb + 3, palette + size_t(i) * 3))
                return i;
        // An unknown colour is reported and answered with 0, the transparent index.
        printFallback(rgb);
        return 0;
    }
}
