#pragma once

// Sprites as GL textures: the frames of one sprite file or image, one
// texture per frame, composed on surfaces (surface.h) and uploaded.
//
// Every loader runs on the thread that owns the GL context and hands its
// caller a new group. A loader that cannot make its textures (an image that
// cannot be read or decoded, a CEL or MIN file that cannot be opened or has
// nothing in it, a surface SDL cannot make, a band height or tile side of 0,
// a source without pixels) prints one line naming the path on standard error
// and returns an empty group: callers check size() before they read a frame.

#include <components/render/sdlhandles.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Render
{
    /// The frames of one sprite as sprite handles (GL texture names, see
    /// render.h). The textures are released only by destroy(), never by the
    /// destructor: the owner (the sprite cache, a tool's GUI host) calls
    /// destroy() while the GL context exists and then drops the group. GL
    /// thread for the constructors and destroy(); the accessors read plain
    /// values.
    class SpriteGroup
    {
    public:
        SpriteGroup() = default;
        /// Every frame of the CEL or CL2 file, each on a texture of its own
        /// size. The width and height are frame 0's, the animation length is
        /// the file's (one direction's run in a grouped CL2).
        explicit SpriteGroup(const std::string& celPath);
        SpriteGroup(std::vector<void*> frames, size_t animLength);

        /// No bounds check: frame must be below size().
        void*& operator[](size_t frame) { return mFrames[frame]; }
        void* const& operator[](size_t frame) const { return mFrames[frame]; }
        size_t size() const { return mFrames.size(); }
        size_t animLength() const { return mAnimLength; }
        /// Frame 0's size for a group made from a CEL file; 0 otherwise.
        int32_t getWidth() const { return mWidth; }
        int32_t getHeight() const { return mHeight; }

        /// Deletes every frame's texture; the handles stay in the group.
        void destroy();

        /// Writes the CEL or CL2 file as an animated GIF of frame 0's size that
        /// loops forever: one image per frame, 10 hundredths of a second each,
        /// each with an exact colour table of its own, the part of a larger
        /// frame beyond frame 0's size cut off. Nothing is written for a file
        /// without frames. A frame 0 with a side of 0 or above 32767, or a file
        /// that cannot be written, gives the GIF writer's line on standard
        /// output (gifwriter.h); a picture SDL cannot make, one line on
        /// standard error. Decodes the file itself: any thread, no GL.
        static void toGif(const std::string& celPath, const std::string& gifPath);
        /// Writes every frame of the CEL or CL2 file side by side, top-aligned,
        /// as one PNG with an alpha channel, replacing the file. A sprite with
        /// no pixels, a picture SDL cannot make or a file that cannot be
        /// written gives one line on standard error naming the path and the
        /// reason. Any thread, no GL.
        static void toPng(const std::string& celPath, const std::string& pngPath);

    private:
        std::vector<void*> mFrames;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
        size_t mAnimLength = 0;
    };

    /// Uploads the surface as a new texture (GL_RGBA, linear filters) and
    /// returns its name: directly when its bytes are already red, green, blue,
    /// alpha with no row padding, else through a converted copy. The caller
    /// keeps its surface. 0 when the copy cannot be made.
    uint32_t getGLTexFromSurface(SDL_Surface& surface);

    /// A CEL or CL2 file (by extension) through the CEL constructor, the key
    /// ignored; else one texture of the image, keyed with (r, g, b) when
    /// hasTrans (imageloading.h).
    std::unique_ptr<SpriteGroup> loadSprite(const std::string& path, bool hasTrans, size_t r, size_t g, size_t b);
    /// One texture of the image, whatever its extension, without key.
    std::unique_ptr<SpriteGroup> loadNonCelSprite(const std::string& path);
    /// One texture of width x height pixels of 4 bytes (red first), rows top
    /// first and back to back. The pixels are only read.
    std::unique_ptr<SpriteGroup> loadSprite(const uint8_t* rgba, size_t width, size_t height);
    /// The image cut into bands of animHeight rows, one frame each, the last
    /// padded with transparent rows; the animation length is the band count.
    std::unique_ptr<SpriteGroup> loadVanimSprite(const std::string& path, size_t animHeight, bool hasTrans, size_t r,
                                                 size_t g, size_t b);
    /// The image's tiles of tileWidth x tileHeight re-flowed into one
    /// width x height texture (composeResized).
    std::unique_ptr<SpriteGroup> loadResizedSprite(const std::string& path, size_t width, size_t height,
                                                   size_t tileWidth, size_t tileHeight, bool hasTrans, size_t r,
                                                   size_t g, size_t b);
    /// The image repeated over one width x height texture.
    std::unique_ptr<SpriteGroup> loadTiledTexture(const std::string& path, size_t width, size_t height, bool hasTrans,
                                                  size_t r, size_t g, size_t b);
    /// Every frame of the CEL file side by side in one texture, top-aligned.
    std::unique_ptr<SpriteGroup> loadCelToSingleTexture(const std::string& celPath);
    /// One 64 x 256 texture per MIN pillar but the last (drawMinPillar), its
    /// top or its bottom part: pillar p of a level is frame p.
    std::unique_ptr<SpriteGroup> loadTilesetSprite(const std::string& celPath, const std::string& minPath, bool top);
}
