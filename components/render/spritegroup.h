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
    /// Where a frame's texture lies inside the larger picture it was cut from:
    /// the texture's top-left pixel in that picture's coordinates.
    struct FrameOffset
    {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const FrameOffset&) const = default;
    };

    /// Makes the frames of a group on their first use (tile sets: the
    /// textures of the pillars a level draws, not of every pillar of its MIN
    /// file). Owned by its group; GL thread.
    class FrameMaker
    {
    public:
        virtual ~FrameMaker() = default;
        /// Called once per frame, on the frame's first use: sets the frame's
        /// handle (left null when it has nothing to draw) and its offset.
        virtual void make(size_t frame, void*& handle, FrameOffset& offset) = 0;

    protected:
        FrameMaker() = default;
        FrameMaker(const FrameMaker&) = default;
        FrameMaker& operator=(const FrameMaker&) = default;
    };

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
        /// Frames cut from a larger picture, each texture at its offset in it
        /// (one offset per frame); with a maker, every frame starts null and
        /// unmade and is made by placedFrame on its first use.
        SpriteGroup(std::vector<void*> frames, std::vector<FrameOffset> offsets, std::shared_ptr<FrameMaker> maker);

        /// No bounds check: frame must be below size().
        void*& operator[](size_t frame) { return mFrames[frame]; }
        void* const& operator[](size_t frame) const { return mFrames[frame]; }
        size_t size() const { return mFrames.size(); }
        size_t animLength() const { return mAnimLength; }
        /// The frame's handle, null when it has nothing to draw, and where its
        /// texture lies in the picture it was cut from ((0, 0) for a group
        /// without offsets). Makes the frame first when the group has a maker
        /// and the frame is not made yet: GL thread. frame must be below size().
        void* placedFrame(size_t frame, FrameOffset& offset);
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
        std::vector<FrameOffset> mOffsets;
        /// Shared by copies of the group, as its textures are.
        std::shared_ptr<FrameMaker> mMaker;
        std::vector<bool> mMade;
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
    /// The textures one tile set's pillars may make together, in bytes: 128
    /// MiB, the cost of 2,048 whole 64 x 256 pillars, many times what the
    /// pillars a level shows take once cropped. Past it a hostile level or
    /// MIN file (a saved or peer level may name any file as its MIN, with
    /// about 2^20 tiles each naming another opaque pillar) draws nothing more
    /// instead of exhausting memory.
    constexpr uint64_t tilesetByteCeiling = uint64_t(128) << 20;

    /// The top or bottom part (drawMinPillar) of every MIN pillar but the
    /// last: pillar p of a level is frame p, placed by placedFrame at its
    /// offset in the 64 x 256 pillar. Each texture holds only the pillar's
    /// visible rectangle and is made on the pillar's first use; a pillar with
    /// no visible pixel has none. Once the textures made reach byteCeiling,
    /// one line on standard error names the MIN file and every pillar not yet
    /// made draws nothing.
    std::unique_ptr<SpriteGroup> loadTilesetSprite(const std::string& celPath, const std::string& minPath, bool top,
                                                   uint64_t byteCeiling = tilesetByteCeiling);
}
