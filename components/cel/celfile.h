#pragma once

#include <components/cel/celdecoder.h>

#include <cstdint>
#include <string>

namespace Cel
{
    /// A sprite file as the rest of the system sees it: its frames, decoded on
    /// first use and kept while the file lives. Owns its decoder; one thread
    /// at a time.
    class CelFile
    {
    public:
        /// Throws std::invalid_argument for an empty path; a missing or oversized
        /// file has no frames.
        explicit CelFile(const std::string& path) : mDecoder(path) {}

        uint64_t numFrames() const { return mDecoder.numFrames(); }
        int32_t animLength() const { return mDecoder.animationLength(); }
        /// `index` must lie in [0, numFrames()); the frame lives as long as the file.
        CelFrame& operator[](int32_t index) { return mDecoder[index]; }

    private:
        CelDecoder mDecoder;
    };
}
