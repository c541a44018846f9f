/*
 * Builds a tile set's sprite group whose pillar textures are made lazily. loadTilesetSprite checks
 * the CEL and MIN files, then gives the group null frames, zero offsets and a PillarMaker. On a
 * pillar's first use, the maker draws it on one reused 64 x 256 scratch surface, finds the
 * bounding rectangle of its non-transparent pixels and uploads only that rectangle, with its
 * top-left corner as the frame offset. A running byte total is checked against the ceiling. Once a
 * pillar would pass it, a latched flag makes every later call return at once, leaving those
 * handles null.
 */
#include <components/cel/celfile.h>
#include <components/level/min.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>
#include <components/render/surface.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Render
{
    namespace
    {
        constexpr int32_t pillarWidth = 64;
        constexpr int32_t pillarHeight = 256;

        /// The smallest rectangle holding every pixel with alpha above 0.
        struct VisibleRect
        {
            // Starts inverted (left past right, top past bottom), so a surface with no visible
            // pixel gives an empty rect.
            int32_t left = pillarWidth;
            int32_t top = pillarHeight;
            int32_t right = 0;
            int32_t bottom = 0;
            bool empty() const { return left >= right || top >= bottom; }
        };

        VisibleRect visibleRect(const SDL_Surface& surface)
        {
            VisibleRect rect;
            // Reads 4 bytes per pixel, as in the RGBA32 scratch surface. Example: visible pixels
            // only in columns 10 to 20 and rows 100 to 131 give left 10, right 21, top 100 and
            // bottom 132, an 11 x 32 rect.
            const auto* pixels = static_cast<const uint8_t*>(surface.pixels);
            for (int32_t y = 0; y < surface.h; y++)
            {
                const uint8_t* row = pixels + ptrdiff_t(y) * surface.pitch;
                for (int32_t x = 0; x < surface.w; x++)
                {
                    // RGBA bytes: alpha is the fourth.
                    if (row[4 * x + 3] == 0)
                        continue;
                    rect.left = std::min(rect.left, x);
                    rect.right = std::max(rect.right, x + 1);
                    rect.top = std::min(rect.top, y);
                    rect.bottom = std::max(rect.bottom, y + 1);
                }
            }
            return rect;
        }

        /// Composes a pillar on its first use and keeps only its visible
        /// rectangle as a texture. Keeps the decoded tile file and the MIN
        /// table as long as the group lives; GL thread.
        class PillarMaker final : public FrameMaker
        {
        public:
            PillarMaker(std::unique_ptr<Cel::CelFile> cel, Level::Min min, std::string minPath, bool top,
                        uint64_t byteCeiling, SurfacePtr surface)
                : mCel(std::move(cel)), mMin(std::move(min)), mMinPath(std::move(minPath)), mTop(top),
                  mByteCeiling(byteCeiling), mSurface(std::move(surface))
            {
            }

            void make(size_t frame, void*& handle, FrameOffset& offset) override
            {
                // Latched once the ceiling is hit, so the message prints once and no later pillar
                // is drawn, even one small enough to fit.
                if (mFull)
                    return;
                // The scratch surface still holds the previous pillar, and drawMinPillar writes
                // only visible pixels.
                clearTransparentSurface(*mSurface);
                drawMinPillar(*mSurface, 0, 0, mMin[frame], *mCel, mTop);
                const VisibleRect rect = visibleRect(*mSurface);
                // With nothing visible, the handle stays null and nothing counts against the
                // ceiling.
                if (rect.empty())
                    return;

                const int32_t width = rect.right - rect.left;
                const int32_t height = rect.bottom - rect.top;
                const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
                // A whole pillar is 64 * 256 * 4 = 65,536 bytes, and mBytes never exceeds the
                // ceiling, so the sum cannot overflow.
                if (mBytes + bytes > mByteCeiling)
                {
                    mFull = true;
                    std::fprintf(stderr,
                                 "The tile set \"%s\" reached its texture limit of %llu bytes; its pillars not drawn "
                                 "yet stay empty\n",
                                 mMinPath.c_str(), static_cast<unsigned long long>(mByteCeiling));
                    return;
                }

                // The view borrows the scratch pixels from the rect's corner and keeps the scratch
                // pitch, so nothing is copied. It is freed when make returns, before the scratch
                // surface is drawn on again.
                auto* pixels = static_cast<uint8_t*>(mSurface->pixels) + ptrdiff_t(rect.top) * mSurface->pitch +
                               ptrdiff_t(rect.left) * 4;
                // With the scratch pitch, a rect narrower than 64 has padded rows, so
                // getGLTexFromSurface takes its converted-copy path.
                SurfacePtr visible(SDL_CreateRGBSurfaceFrom(pixels, width, height, 32, mSurface->pitch, 0xFF, 0xFF00,
                                                            0xFF0000, 0xFF000000u));
                // If the view or the texture cannot be made, the handle stays null and the bytes
                // are not counted.
                if (!visible)
                    return;
                const uint32_t texture = getGLTexFromSurface(*visible);
                if (texture == 0)
                    return;
                mBytes += bytes;
                handle = toSpriteHandle(texture);
                // The rect's corner in pillar coordinates, which placedFrame reports as the offset
                // of the cropped texture.
                offset = FrameOffset{rect.left, rect.top};
            }

        private:
            std::unique_ptr<Cel::CelFile> mCel;
            Level::Min mMin;
            std::string mMinPath;
            bool mTop;
            uint64_t mByteCeiling;
            SurfacePtr mSurface;
            uint64_t mBytes = 0;
            bool mFull = false;
        };
    }

    std::unique_ptr<SpriteGroup> loadTilesetSprite(const std::string& celPath, const std::string& minPath, bool top,
                                                   uint64_t byteCeiling)
    {
        // Each failure prints one line naming the path and returns an empty group, whose size() of
        // 0 is what callers check.
        auto failed = [](const std::string& path, const char* reason)
        {
            std::fprintf(stderr, "Could not load the sprite \"%s\": %s\n", path.c_str(), reason);
            return std::make_unique<SpriteGroup>();
        };
        if (celPath.empty())
            return failed(celPath, "the path is empty");
        auto cel = std::make_unique<Cel::CelFile>(celPath);
        if (cel->numFrames() == 0)
            return failed(celPath, "no frames");
        Level::Min min(minPath);
        // The last pillar gets no frame, so fewer than two pillars would leave none.
        if (min.size() < 2)
            return failed(minPath, "fewer than two pillars");
        SurfacePtr surface = createTransparentSurface(pillarWidth, pillarHeight);
        if (!surface)
            return failed(celPath, "a surface could not be made");

        // The last pillar of the file has no frame.
        const size_t frames = min.size() - 1;
        // The maker keeps the decoded CEL file, the MIN table and the scratch surface for as long
        // as the group holds it, since any frame may be made later.
        auto maker = std::make_unique<PillarMaker>(std::move(cel), std::move(min), minPath, top, byteCeiling,
                                                   std::move(surface));
        // Every frame starts null at (0, 0) and unmade, until placedFrame calls make for it.
        return std::make_unique<SpriteGroup>(std::vector<void*>(frames), std::vector<FrameOffset>(frames),
                                             std::move(maker));
    }
}
