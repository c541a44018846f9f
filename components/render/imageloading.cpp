/*
 * Finds a path's extension, tells CEL and CL2 sprites apart from other images, and reads other
 * images through the file layer into SDL2_image surfaces. A colour key can be applied as an extra
 * step. getImageInfo answers with frame sizes, taken from the CEL decoder for sprites or from a
 * full decode for any other image.
 */
#include <components/render/imageloading.h>

#include <components/cel/celfile.h>
#include <components/io/kzfileobject.h>
#include <components/level/filebytes.h>
#include <components/render/surface.h>

#include <SDL_image.h>

#include <algorithm>
#include <cctype>

namespace Render
{
    std::string getImageExtension(const std::string& path)
    {
        // The loop below starts at size - 1 and stops at 1, which needs two characters.
        if (path.size() < 2)
            return std::string();
        // Stopping at 1 keeps the unsigned index from wrapping below zero; index 0 is never read,
        // so ".png" falls through to substr(1) and still gives "png".
        for (size_t i = path.size() - 1; i >= 1; i--)
        {
            if (path[i] == '.')
                return path.substr(i + 1);
        }
        return path.substr(1);
    }

    bool isCelSprite(const std::string& path)
    {
        std::string extension = getImageExtension(path);
        // Through unsigned char: std::tolower of a negative char is undefined.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return extension == "cel" || extension == "cl2";
    }

    SurfacePtr loadNonCelImage(const std::string& path, const std::string& extension)
    {
        KzIO::KzFileObject file(path);
        if (!file.isValid())
            return nullptr;
        // Capped like every whole-file reader: a save or a peer may name a huge file.
        std::vector<uint8_t> bytes = Level::readFileBytes(file, file.wholeFileSize());
        // An empty read gives no surface, without calling the decoder.
        if (bytes.empty())
            return nullptr;
        // SDL_RWFromConstMem takes an int size, hence the clamp.
        SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)));
        // The decoder closes the stream, also when it fails.
        return SurfacePtr(IMG_LoadTyped_RW(stream, 1, extension.c_str()));
    }

    SurfacePtr loadNonCelImageTrans(const std::string& path, const std::string& extension, bool hasTrans, size_t r,
                                    size_t g, size_t b)
    {
        SurfacePtr image = loadNonCelImage(path, extension);
        // Without a key the decoded surface is handed back as it is.
        if (!image || !hasTrans)
            return image;
        return applyColourKey(*image, r, g, b);
    }

    bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                      int32_t& animLength)
    {
        if (isCelSprite(path))
        {
            Cel::CelFile cel(path);
            // A negative animation length is clamped to 0 and gives empty lists.
            const auto length = size_t(std::max(cel.animLength(), 0));
            widths.assign(length, 0);
            heights.assign(length, 0);
            // Slots past the file's frame count stay 0 x 0.
            for (size_t i = 0; i < length && i < cel.numFrames(); i++)
            {
                const Cel::CelFrame& frame = cel[int32_t(i)];
                widths[i] = frame.width;
                heights[i] = frame.height;
            }
            animLength = cel.animLength();
            return true;
        }
        SurfacePtr image = loadNonCelImage(path, getImageExtension(path));
        if (!image)
            return false;
        // An image is one frame: each list gets a single element.
        widths = {image->w};
        heights = {image->h};
        animLength = 1;
        return true;
    }
}
