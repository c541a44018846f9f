/*
 * Builds a sprite decoder from a path and hands out its frames decoded on demand. The constructor
 * works out the lower-case file name, looks up sizes and a per-frame header size in cel.ini or
 * cl2.ini, picks a palette from the path, then reads the file and splits it into raw frames.
 * operator[] decodes a frame into its cache slot the first time that index is asked for. The
 * encoding comes from the name, size and content of the frame, and the frame size comes from the
 * settings or from per-index tables.
 */
#include <components/cel/celdecoder.h>

#include <components/io/kzfileobject.h>
#include <components/misc/assert.h>
#include <components/misc/programlocation.h>
#include <components/misc/stringutils.h>
#include <components/settings/settings.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace Cel
{
    // Shared by every decoder on every thread; set once inside readConfiguration's call_once and
    // only read after that.
    std::unique_ptr<Settings::Settings> CelDecoder::mSettingsCel;
    std::unique_ptr<Settings::Settings> CelDecoder::mSettingsCl2;

    namespace
    {
        using Misc::StringUtils;

        // Files are read in pieces, so that an entry whose recorded size is
        // larger than its data costs no more memory than the data.
        constexpr size_t readChunk = size_t(1) << 20;

        // Reads until the reported size is reached or a read comes up short, so a file shorter
        // than its reported size gives fewer bytes rather than a zero-filled tail.
        std::vector<uint8_t> readWholeFile(KzIO::KzFileObject& file)
        {
            size_t size = file.wholeFileSize();
            std::vector<uint8_t> bytes;
            while (bytes.size() < size)
            {
                size_t offset = bytes.size();
                size_t wanted = std::min(readChunk, size - offset);
                bytes.resize(offset + wanted);
                size_t read = file.Kzfread(bytes.data() + offset, 1, wanted);
                // Kzfread may return fewer bytes than asked; the shrink drops the unread part of
                // this chunk.
                bytes.resize(offset + std::min(read, wanted));
                if (read < wanted)
                    break;
            }
            return bytes;
        }

        /// A little-endian value at `pos`; bytes past the end of the file read as 0.
        uint32_t read32At(std::span<const uint8_t> file, uint64_t pos)
        {
            uint32_t value = 0;
            for (uint64_t i = 0; i < 4; i++)
                if (pos + i < file.size())
                    value |= uint32_t(file[pos + i]) << (8 * i);
            return value;
        }
    }

    CelDecoder::CelDecoder(const std::string& path) : mPath(path)
    {
        // The order matters: readConfiguration looks up mName, and getFrames splits the file using
        // the mHeaderSize that readConfiguration sets.
        readCelName();
        readConfiguration();
        readPalette();
        getFrames();
    }

    CelFrame& CelDecoder::operator[](int32_t index)
    {
        release_assert(index >= 0 && size_t(index) < numFrames());
        // The slot already exists because getFrames sizes mCache with the frames; emplace builds
        // the frame in place inside a vector that is never resized again.
        auto& cached = mCache[size_t(index)];
        if (!cached)
        {
            cached.emplace();
            decodeFrame(index, mFrames[size_t(index)], *cached);
        }
        return *cached;
    }

    void CelDecoder::decode()
    {
        for (size_t i = 0; i < numFrames(); i++)
            (*this)[int32_t(i)];
    }

    void CelDecoder::decodeFrame(int32_t index, std::span<const uint8_t> raw, CelFrame& frame)
    {
        FrameDecoder decoder = getFrameDecoder(mName, raw, index);
        // These calls overwrite mWidth and mHeight before the frame is sized, so each frame of
        // these two files gets the size for its own index.
        if (mIsObjcursCel)
            setObjcursCelDimensions(index);
        else if (mIsCharbutCel)
            setCharbutCelDimensions(index);
        // A negative size from the settings is clamped to 0, which gives an empty pixel buffer
        // that the bounded decoders write nothing into.
        frame.width = std::max(mWidth, 0);
        frame.height = std::max(mHeight, 0);
        frame.pixels.assign(size_t(frame.width) * size_t(frame.height), Colour());
        decoder(raw, mPalette, frame);
    }

    RawFrames CelDecoder::splitFrames(std::span<const uint8_t> file, int32_t headerSize)
    {
        // A negative header size counts as no header.
        const uint64_t header = uint64_t(std::max(headerSize, 0));
        const uint64_t fileSize = file.size();
        RawFrames result;

        // A first word of 32 marks a grouped file: a table of eight 4-byte group offsets, 32 bytes
        // in all, comes before the groups; otherwise the file is one group at offset 0.
        const bool grouped = read32At(file, 0) == 32;
        const uint32_t groups = grouped ? 8 : 1;
        std::vector<uint32_t> offsets;
        for (uint32_t group = 0; group < groups; group++)
        {
            uint64_t base = grouped ? read32At(file, 4 * uint64_t(group)) : 0;
            uint64_t count = read32At(file, base);
            uint64_t tableStart = base + 4;
            // A table the file cannot hold ends the frame list, as does an
            // offset past its end: no size read from the file is trusted to
            // allocate more than the file holds.
            if (tableStart + 4 * (count + 1) > fileSize)
                return result;
            // offsets holds count + 1 entries, relative to base; frame i runs from offsets[i] to
            // offsets[i + 1].
            offsets.resize(count + 1);
            for (uint64_t i = 0; i <= count; i++)
                offsets[i] = read32At(file, tableStart + 4 * i);
            if (base + offsets[0] > fileSize)
                return result;

            // Frames are taken back to back; the offsets only give their sizes
            // (and, in a group, where its first frame starts).
            uint64_t pos = grouped ? base + offsets[0] : tableStart + 4 * (count + 1);
            for (uint64_t i = 0; i < count; i++)
            {
                // Example: offsets of 40 and 100 with a header of 10 give a payload of 50, and pos
                // then moves 10 + 50 = 60, the whole gap. Signed arithmetic makes a header larger
                // than the gap negative instead of wrapping.
                int64_t payload = int64_t(offsets[i + 1]) - int64_t(header) - int64_t(offsets[i]);
                if (payload < 0 || base + offsets[i + 1] > fileSize)
                    return result;
                pos += header;
                size_t begin = result.bytes.size();
                // Payload bytes past the end of the file stay zero; only what the file holds is
                // copied.
                result.bytes.resize(begin + size_t(payload), 0);
                if (pos < fileSize)
                {
                    uint64_t available = std::min(uint64_t(payload), fileSize - pos);
                    std::copy_n(file.begin() + std::ptrdiff_t(pos), available,
                                result.bytes.begin() + std::ptrdiff_t(begin));
                }
                pos += uint64_t(payload);
                result.ends.push_back(result.bytes.size());
            }
            // Frames of all groups go into the one result, one after another, while this value is
            // replaced by each group in turn.
            result.animationLength = int32_t(count);
        }
        return result;
    }

    void CelDecoder::readCelName()
    {
        if (mPath.empty())
            throw std::invalid_argument("Cel path is empty");
        // A path that holds any '/' is split on '/', otherwise on '\\'; for
        // "data\\inv\\objcurs.cel" the last part, lower-cased, is "objcurs.cel".
        char separator = mPath.find('/') != std::string::npos ? '/' : '\\';
        std::vector<std::string> parts = StringUtils::split(mPath, separator, StringUtils::KeepEmpty);
        mName = parts.empty() ? std::string() : StringUtils::lowerCase(parts.back());
    }

    void CelDecoder::readConfiguration()
    {
        // Loaded by whichever thread makes the first decoder; read-only afterwards.
        static std::once_flag isConfigurationRead;
        // call_once makes concurrent first constructions load each file exactly once, and lets
        // later callers see the finished pointers.
        std::call_once(isConfigurationRead,
                       []
                       {
                           std::string resources = Misc::getResourcesPath().str(filesystem::path::posix);
                           mSettingsCel = std::make_unique<Settings::Settings>();
                           mSettingsCel->loadFromFile(resources + "/cel.ini");
                           mSettingsCl2 = std::make_unique<Settings::Settings>();
                           mSettingsCl2->loadFromFile(resources + "/cl2.ini");
                       });

        // Any path whose lower-cased form ends in "cl2" uses cl2.ini; every other path uses
        // cel.ini.
        std::string extension = StringUtils::endsWith(StringUtils::lowerCase(mPath), "cl2") ? "cl2" : "cel";
        const Settings::Settings& settings = extension == "cl2" ? *mSettingsCl2 : *mSettingsCel;

        size_t last = mName.find_last_of(extension);
        std::string section = last == std::string::npos || last < 3 ? mName : mName.substr(0, last - 3);
        // People add entries by hand: a value that is no number is named in one
        // line and the default taken.
        if (settings.getChecked<int>(section, "image_count", 0) > 0)
            section += "0";
        // When the section declares an image_count above 0, the sizes come from the section named
        // with a trailing "0". A missing key gives 0.
        mWidth = settings.getChecked<int>(section, "width", 0);
        mHeight = settings.getChecked<int>(section, "height", 0);
        mHeaderSize = settings.getChecked<int>(section, "header_size", 0);

        // The two names with per-index sizes are matched exactly on the lower-cased file name.
        mIsObjcursCel = mName == "objcurs.cel";
        mIsCharbutCel = mName == "charbut.cel";
    }

    void CelDecoder::readPalette()
    {
        struct LevelPalette
        {
            const char* ending;
            const char* palette;
        };
        static constexpr LevelPalette levelPalettes[] = {
            {"l1.cel", "l1.pal"},  {"l1s.cel", "l1.pal"}, {"l2.cel", "l2.pal"},
            {"l2s.cel", "l2.pal"}, {"l3.cel", "l3.pal"},  {"l4.cel", "l4_1.pal"},
        };

        // This is the palette for any path that matches neither rule below.
        std::string palette = "levels/towndata/town.pal";
        bool found = false;
        // Level paths are matched case-sensitively on their start and their ending; the first
        // entry in levelPalettes whose ending matches decides the palette.
        if (StringUtils::startsWith(mPath, "levels"))
        {
            for (const auto& level : levelPalettes)
            {
                if (StringUtils::endsWith(mPath, level.ending))
                {
                    palette = StringUtils::replaceEnd(level.ending, level.palette, mPath);
                    found = true;
                    break;
                }
            }
        }
        // Any other path that starts with "gendata", in any case, takes a palette of the same
        // name: the last four characters are replaced, so "gendata/x.cel" gives "gendata/x.pal".
        if (!found && StringUtils::startsWith(StringUtils::lowerCase(mPath), "gendata"))
            palette = mPath.substr(0, mPath.size() - 4) + ".pal";
        mPalette = Pal(palette);
    }

    void CelDecoder::getFrames()
    {
        KzIO::KzFileObject file(mPath);
        // A file that cannot be opened leaves mFrames and mCache empty, so numFrames() is 0.
        if (!file.isValid())
            return;
        std::vector<uint8_t> bytes = readWholeFile(file);
        mFrames = splitFrames(bytes, mHeaderSize);
        // mCache is sized here and nowhere else, which keeps the frame references already handed
        // out valid.
        mCache.resize(mFrames.size());
    }

    void CelDecoder::setObjcursCelDimensions(int32_t index)
    {
        struct Size
        {
            int32_t lastIndex;
            int32_t width;
            int32_t height;
        };
        // Cursors, then inventory item images by their size in grid cells.
        static constexpr Size sizes[] = {
            {0, 33, 29}, {9, 32, 32}, {10, 23, 35}, {60, 28, 28}, {66, 28, 56}, {85, 28, 84}, {110, 56, 56},
        };
        // This fallback size is kept for a negative index or for one past the table's last entry.
        mWidth = 56;
        mHeight = 84;
        if (index < 0)
            return;
        // The first entry whose lastIndex is at least the index wins. Index 0 gives 33 x 29, index
        // 5 gives 32 x 32, index 61 gives 28 x 56, and index 111 keeps 56 x 84.
        for (const auto& size : sizes)
        {
            if (index <= size.lastIndex)
            {
                mWidth = size.width;
                mHeight = size.height;
                return;
            }
        }
    }

    void CelDecoder::setCharbutCelDimensions(int32_t index)
    {
        // Only the width depends on the index: 95 for frame 0 and 41 for any other. The height
        // stays as read from the settings.
        mWidth = index == 0 ? 95 : 41;
    }
}
