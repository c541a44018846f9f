#pragma once

// Reading images into surfaces and asking the size of a sprite file, with no
// GL work: any thread. Images (PCX, PNG and whatever SDL2_image decodes) are
// read through the file layer, so a disk file comes before the archive entry
// of the same name; CEL and CL2 sprites go through the sprite decoder.

#include <components/render/sdlhandles.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Render
{
    /// The text after the last '.' found from the end down to index 1 (the
    /// empty text when the '.' is last); without one, the path less its first
    /// character. A path of less than two characters has the empty extension.
    std::string getImageExtension(const std::string& path);
    /// Whether the extension is "cel" or "cl2", ignoring case.
    bool isCelSprite(const std::string& path);

    /// The decoded image; null when the file layer cannot open the path or
    /// SDL2_image cannot decode its bytes. `extension` is the decoder's hint.
    SurfacePtr loadNonCelImage(const std::string& path, const std::string& extension);
    /// As loadNonCelImage; with hasTrans, an RGBA copy in which the pixels of
    /// colour (r, g, b) are transparent and every other alpha is 0 or 255
    /// (applyColourKey).
    SurfacePtr loadNonCelImageTrans(const std::string& path, const std::string& extension, bool hasTrans, size_t r,
                                    size_t g, size_t b);

    /// The frame sizes of a sprite file: for a CEL or CL2 file those of the
    /// first animation's frames, with its animation length; for an image its
    /// one size and 1. False, with the outputs untouched, for an image that
    /// cannot be read or decoded.
    bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                      int32_t& animLength);
}
