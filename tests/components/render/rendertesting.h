#pragma once

// Shared pieces of the render suites: the resources this process reads (the
// sprite sizes and the sprite shaders), the test sprites' palette, an archive
// open for one test, pictures written as rows of characters, and a person's
// press on a GUI button of a program under test.

#include <components/cel/colour.h>
#include <components/render/sdlhandles.h>

#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/desktopprogram.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace RenderTesting
{
    /// Makes this process's resources directory, once: cel.ini with the
    /// sizes of the test sprites below, and the shipped sprite shaders.
    void useResources();

    /// Test sprites (archive paths) and their frame sizes in cel.ini.
    inline const char* const tilesCel = "data/pillars.cel"; ///< 32 x 32 frames
    inline const char* const smallCel = "data/small.cel";   ///< 3 x 2 frames
    inline const char* const cursorCel = "data/cursor.cel"; ///< 29 x 29 frames
    inline const char* const tinyCel = "data/tiny.cel";     ///< 2 x 1 frames
    inline const char* const noiseCel = "data/noise.cel";   ///< 300 x 200 frames
    inline const char* const flatCel = "data/flat.cel";     ///< 0 x 4 frames
    inline const char* const wideCel = "data/wide.cel";     ///< 40000 x 1 frames
    inline const char* const tallCel = "data/tall.cel";     ///< 1 x 40000 frames
    /// The palette of every test sprite (the town palette).
    Fixtures::PaletteBuilder palette();

    /// Frames as rows of characters, top row first: '.' is transparent, a
    /// digit or letter is that palette index ('0' to '9', then 'a' = 10 ...).
    Fixtures::IndexedFrame frameFromRows(const std::vector<std::string>& rows);
    /// A frame of one palette index.
    Fixtures::IndexedFrame solidFrame(int32_t width, int32_t height, uint8_t index);
    /// A CEL file of run-length frames.
    std::string celFile(const std::vector<Fixtures::IndexedFrame>& frames);

    /// An archive with the palette (palette() unless given) and the given
    /// files (names "/" separated), open while the object lives.
    class Archive
    {
    public:
        explicit Archive(const std::map<std::string, std::string>& files);
        Archive(const std::map<std::string, std::string>& files, const Fixtures::PaletteBuilder& townPalette);
        ~Archive();
        Archive(const Archive&) = delete;
        Archive& operator=(const Archive&) = delete;

    private:
        Fixtures::TempDir mDir;
    };

    inline std::vector<uint8_t> bytes(const std::string& text)
    {
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    /// An RGBA value as it lies in memory: red in the low byte.
    constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    /// The opaque colour of a palette index of palette().
    uint32_t paletteColour(uint8_t index);

    /// Pixels read from a surface, a texture or the window, rows top first.
    struct Picture
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;

        uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(x) + size_t(y) * size_t(width)]; }
        bool operator==(const Picture&) const = default;

        /// Rows top first; each character is looked up in the legend.
        static Picture fromRows(const std::vector<std::string>& rows, const std::map<char, uint32_t>& legend);
        /// A character per palette index of palette(), as frameFromRows reads
        /// them, opaque; '.' is (0, 0, 0, 0).
        static Picture fromPaletteRows(const std::vector<std::string>& rows);
    };
    std::ostream& operator<<(std::ostream& out, const Picture& picture);

    /// The pixels of any surface, as (r, g, b, a) of its format.
    Picture pictureOf(const SDL_Surface& surface);
    /// A new RGBA surface holding the picture.
    Render::SurfacePtr surfaceOf(const Picture& picture);
    /// Writes the picture as a PNG file with an alpha channel.
    void writePng(const Picture& picture, const std::string& path);

    /// Presses a button the GUI library draws in its default colours, whose
    /// left edge is at window x `left` and middle at window y `middle`, as a
    /// person does: the left button goes down just inside its left edge,
    /// clear of a centred label, and is let go once a screenshot shows the
    /// button's pressed colour there. Whether it showed.
    bool pressGuiButton(const Fixtures::DesktopProgram& program, int left, int middle, const std::string& scratchPng);
}
