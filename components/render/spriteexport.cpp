#include <components/render/spritegroup.h>

#include <components/cel/celfile.h>
#include <components/render/gifwriter.h>
#include <components/render/surface.h>

#include <SDL_image.h>

#include <cstdio>

namespace Render
{
    namespace
    {
        // Pure green never occurs in the game's sprites, so it can stand for
        // the transparent table entry.
        constexpr uint8_t keyR = 0;
        constexpr uint8_t keyG = 255;
        constexpr uint8_t keyB = 0;
        constexpr int16_t frameDelay = 10; // hundredths of a second
    }

    void SpriteGroup::toGif(const std::string& celPath, const std::string& gifPath)
    {
        Cel::CelFile cel(celPath);
        if (cel.numFrames() == 0)
            return;
        const int32_t width = cel[0].width;
        const int32_t height = cel[0].height;

        // The writer refuses sides GIF cannot hold before it creates the file,
        // so no picture is made for them.
        SurfacePtr surface;
        if (width >= 1 && width <= gifMaxSide && height >= 1 && height <= gifMaxSide)
        {
            surface = createTransparentSurface(size_t(width), size_t(height));
            if (!surface)
            {
                std::fprintf(stderr, "Could not export \"%s\" to %s: %s\n", celPath.c_str(), gifPath.c_str(),
                             SDL_GetError());
                return;
            }
        }

        gif_writer_t gif = gif_start(gifPath.c_str(), width, height, 0, 256);
        if (!gif.file)
            return;
        for (uint64_t i = 0; i < cel.numFrames(); i++)
        {
            clearTransparentSurface(*surface);
            drawFrame(*surface, 0, 0, cel[int32_t(i)]);
            // Rows are back to back: 4 bytes a pixel keep every row aligned.
            gif_frame(&gif, static_cast<const uint8_t*>(surface->pixels), frameDelay, true, keyR, keyG, keyB);
        }
        gif_end(&gif);
    }

    void SpriteGroup::toPng(const std::string& celPath, const std::string& pngPath)
    {
        Cel::CelFile cel(celPath);
        SurfacePtr surface = composeSideBySide(cel);
        if (!surface)
        {
            std::fprintf(stderr, "Could not write %s: the picture of all frames cannot be made (%s)\n", pngPath.c_str(),
                         SDL_GetError());
            return;
        }
        if (surface->w == 0 || surface->h == 0)
        {
            std::fprintf(stderr, "Could not write %s: \"%s\" has no pixels\n", pngPath.c_str(), celPath.c_str());
            return;
        }

        SDL_RWops* file = SDL_RWFromFile(pngPath.c_str(), "wb");
        if (file == nullptr)
        {
            std::fprintf(stderr, "Could not write %s: %s\n", pngPath.c_str(), SDL_GetError());
            return;
        }
        // The writer closes the stream (last argument) whether it succeeds or not.
        if (IMG_SavePNG_RW(surface.get(), file, 1) != 0)
            std::fprintf(stderr, "Could not write %s: %s\n", pngPath.c_str(), SDL_GetError());
    }
}
