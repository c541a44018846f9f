/*
 * Turns CEL files, decoded images, image bands, resized or tiled compositions and raw RGBA pixels
 * into sprite groups, whose frames are GL texture names widened to handles. Every loader reports a
 * failure on standard error and returns an empty group, never null. When a later frame fails, the
 * textures already uploaded are deleted, so a failed group holds none. A group given a maker
 * starts with null frames, and placedFrame makes each one the first time it is asked for. The GL
 * calls need the context current on the calling thread.
 */
#include <components/render/spritegroup.h>

#include <components/cel/celfile.h>
#include <components/render/glfunctions.h>
#include <components/render/imageloading.h>
#include <components/render/render.h>
#include <components/render/surface.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace Render
{
    namespace
    {
        void reportFailure(const std::string& path, const char* reason)
        {
            std::fprintf(stderr, "Could not load the sprite \"%s\": %s\n", path.c_str(), reason);
        }

        // Callers always get an object: a default group with no frames stands for the failure.
        std::unique_ptr<SpriteGroup> failed(const std::string& path, const char* reason)
        {
            reportFailure(path, reason);
            return std::make_unique<SpriteGroup>();
        }

        // Reads tightly packed 8-bit RGBA rows (4 bytes a pixel keep every row aligned for GL's
        // default unpack alignment of 4). The new texture is left bound to GL_TEXTURE_2D and
        // samples linearly both ways.
        uint32_t uploadRgba(const void* pixels, int32_t width, int32_t height)
        {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            return texture;
        }

        // Handles of 0 are skipped, which is what a maker group's frames hold until they are made.
        void deleteTextures(const std::vector<void*>& frames)
        {
            for (void* const& frame : frames)
            {
                GLuint texture = toTexture(frame);
                if (texture != 0)
                    glDeleteTextures(1, &texture);
            }
        }

        /// Collects one texture per surface a composition hands over; a
        /// surface that cannot be uploaded spoils the whole group.
        class FrameCollector
        {
        public:
            // After a failure later surfaces are still uploaded; finish deletes all of them
            // together.
            void operator()(SDL_Surface& surface)
            {
                uint32_t texture = getGLTexFromSurface(surface);
                if (texture == 0)
                    mSpoilt = true;
                else
                    mFrames.push_back(toSpriteHandle(texture));
            }

            /// The group of every frame, or an empty group after a failure.
            std::unique_ptr<SpriteGroup> finish(const std::string& path, bool composed)
            {
                // composed is false when the composition itself gave up part way; the textures
                // already uploaded are deleted in either case.
                if (!composed || mSpoilt)
                {
                    deleteTextures(mFrames);
                    return failed(path, "a surface could not be made");
                }
                // The size is read before the call because the same call moves mFrames, and
                // argument evaluation order is unspecified.
                size_t count = mFrames.size();
                return std::make_unique<SpriteGroup>(std::move(mFrames), count);
            }

        private:
            std::vector<void*> mFrames;
            bool mSpoilt = false;
        };

        /// One frame of a composed surface, or an empty group without one.
        std::unique_ptr<SpriteGroup> singleFrame(const std::string& path, SurfacePtr surface)
        {
            FrameCollector collector;
            if (surface)
                collector(*surface);
            // A null surface uploads nothing and passes composed false, so finish reports the
            // failure.
            return collector.finish(path, surface != nullptr);
        }
    }

    // On an empty path or a file with no frames the group stays empty, with no textures.
    SpriteGroup::SpriteGroup(const std::string& celPath)
    {
        if (celPath.empty())
        {
            reportFailure(celPath, "the path is empty");
            return;
        }
        Cel::CelFile cel(celPath);
        if (cel.numFrames() == 0)
        {
            reportFailure(celPath, "no frames");
            return;
        }
        std::vector<void*> frames;
        for (uint64_t i = 0; i < cel.numFrames(); i++)
        {
            // Each frame gets its own transparent surface of that frame's size, but the group's
            // width and height come from frame 0 alone.
            const Cel::CelFrame& frame = cel[int32_t(i)];
            SurfacePtr surface = createTransparentSurface(size_t(frame.width), size_t(frame.height));
            uint32_t texture = 0;
            if (surface)
            {
                drawFrame(*surface, 0, 0, frame);
                texture = getGLTexFromSurface(*surface);
            }
            // 0 means either the surface or the upload failed; mFrames is not assigned yet, so the
            // group stays empty.
            if (texture == 0)
            {
                deleteTextures(frames);
                reportFailure(celPath, "a surface could not be made");
                return;
            }
            frames.push_back(toSpriteHandle(texture));
        }
        mFrames = std::move(frames);
        mWidth = cel[0].width;
        mHeight = cel[0].height;
        // A negative animation length becomes 0.
        mAnimLength = size_t(std::max(cel.animLength(), 0));
    }

    SpriteGroup::SpriteGroup(std::vector<void*> frames, size_t animLength)
        : mFrames(std::move(frames)), mAnimLength(animLength)
    {
    }

    // The animation length is the frame count, and the offsets are padded or cut to that count so
    // every frame index has one.
    SpriteGroup::SpriteGroup(std::vector<void*> frames, std::vector<FrameOffset> offsets,
                             std::shared_ptr<FrameMaker> maker)
        : mFrames(std::move(frames)), mAnimLength(mFrames.size()), mOffsets(std::move(offsets)),
          mMaker(std::move(maker))
    {
        mOffsets.resize(mFrames.size());
        if (mMaker)
        {
            // With a maker the given handles are replaced by nulls; each frame is made on first
            // use.
            std::fill(mFrames.begin(), mFrames.end(), nullptr);
            mMade.assign(mFrames.size(), false);
        }
    }

    void* SpriteGroup::placedFrame(size_t frame, FrameOffset& offset)
    {
        // frame must be below the frame count; nothing checks it. mMade is set before make runs,
        // so make is tried at most once per frame even if it yields nothing.
        if (mMaker && !mMade[frame])
        {
            mMade[frame] = true;
            mMaker->make(frame, mFrames[frame], mOffsets[frame]);
        }
        // Groups from the other constructors have no offsets and give a default FrameOffset.
        offset = mOffsets.empty() ? FrameOffset() : mOffsets[frame];
        return mFrames[frame];
    }

    void SpriteGroup::destroy()
    {
        // A group without textures makes none afterwards.
        mMaker.reset();
        deleteTextures(mFrames);
    }

    uint32_t getGLTexFromSurface(SDL_Surface& surface)
    {
        // These masks with a pitch of 4 × width mean, on a little-endian machine, bytes R, G, B, A
        // with rows back to back: what GL_RGBA/GL_UNSIGNED_BYTE reads, so no copy is made. A
        // 10-pixel-wide surface needs a pitch of 40.
        const SDL_PixelFormat& format = *surface.format;
        if (format.BitsPerPixel == 32 && format.Rmask == 0xFF && format.Gmask == 0xFF00 && format.Bmask == 0xFF0000 &&
            format.Amask == 0xFF000000u && surface.pitch == 4 * surface.w)
            return uploadRgba(surface.pixels, surface.w, surface.h);

        // Any other layout is converted to ABGR8888 (R, G, B, A bytes on little-endian); the copy
        // is freed when converted goes.
        SurfacePtr converted(SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_ABGR8888, 0));
        if (!converted)
            return 0;
        return uploadRgba(converted->pixels, converted->w, converted->h);
    }

    std::unique_ptr<SpriteGroup> loadSprite(const std::string& path, bool hasTrans, size_t r, size_t g, size_t b)
    {
        // CEL paths go to the CEL constructor, which ignores hasTrans and the colour key.
        if (isCelSprite(path))
            return std::make_unique<SpriteGroup>(path);
        SurfacePtr image = loadNonCelImageTrans(path, getImageExtension(path), hasTrans, r, g, b);
        if (!image)
            return failed(path, "the image cannot be read or decoded");
        return singleFrame(path, std::move(image));
    }

    std::unique_ptr<SpriteGroup> loadNonCelSprite(const std::string& path)
    {
        SurfacePtr image = loadNonCelImage(path, getImageExtension(path));
        if (!image)
            return failed(path, "the image cannot be read or decoded");
        return singleFrame(path, std::move(image));
    }

    std::unique_ptr<SpriteGroup> loadSprite(const uint8_t* rgba, size_t width, size_t height)
    {
        // GL takes int sides, so a side above INT_MAX is refused before the cast.
        if (width > size_t(INT_MAX) || height > size_t(INT_MAX))
            return failed("raw pixels", "too large");
        std::vector<void*> frames = {toSpriteHandle(uploadRgba(rgba, int32_t(width), int32_t(height)))};
        return std::make_unique<SpriteGroup>(std::move(frames), 1);
    }

    std::unique_ptr<SpriteGroup> loadVanimSprite(const std::string& path, size_t animHeight, bool hasTrans, size_t r,
                                                 size_t g, size_t b)
    {
        // A band height of 0 is refused before the file is read.
        if (animHeight == 0)
            return failed(path, "the band height is 0");
        SurfacePtr image = loadNonCelImageTrans(path, getImageExtension(path), hasTrans, r, g, b);
        if (!image)
            return failed(path, "the image cannot be read or decoded");
        FrameCollector collector;
        // composeBands hands each band to the collector in turn; finish then sees whether every
        // band went through.
        bool composed = composeBands(*image, animHeight, [&collector](SDL_Surface& band) { collector(band); });
        return collector.finish(path, composed);
    }

    std::unique_ptr<SpriteGroup> loadResizedSprite(const std::string& path, size_t width, size_t height,
                                                   size_t tileWidth, size_t tileHeight, bool hasTrans, size_t r,
                                                   size_t g, size_t b)
    {
        // A zero tile side is refused before the file is read.
        if (tileWidth == 0 || tileHeight == 0)
            return failed(path, "a tile side is 0");
        SurfacePtr image = loadNonCelImageTrans(path, getImageExtension(path), hasTrans, r, g, b);
        if (!image)
            return failed(path, "the image cannot be read or decoded");
        return singleFrame(path, composeResized(*image, width, height, tileWidth, tileHeight));
    }

    std::unique_ptr<SpriteGroup> loadTiledTexture(const std::string& path, size_t width, size_t height, bool hasTrans,
                                                  size_t r, size_t g, size_t b)
    {
        SurfacePtr image = loadNonCelImageTrans(path, getImageExtension(path), hasTrans, r, g, b);
        if (!image)
            return failed(path, "the image cannot be read or decoded");
        // An image with no pixels cannot be repeated, so it is refused before tiling.
        if (image->w <= 0 || image->h <= 0)
            return failed(path, "the image has no pixels");
        return singleFrame(path, composeTiled(*image, width, height));
    }

    std::unique_ptr<SpriteGroup> loadCelToSingleTexture(const std::string& celPath)
    {
        if (celPath.empty())
            return failed(celPath, "the path is empty");
        Cel::CelFile cel(celPath);
        if (cel.numFrames() == 0)
            return failed(celPath, "no frames");
        // All frames are laid side by side in one texture, so the group has one frame and an
        // animation length of 1.
        return singleFrame(celPath, composeSideBySide(cel));
    }
}
