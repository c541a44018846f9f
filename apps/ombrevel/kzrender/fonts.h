#pragma once

// The interface's bitmap fonts, read from the game's data: two CEL fonts
// whose glyph frames the executable's font tables pick and measure, and PCX
// fonts of 256 stacked glyph cells measured by a width table. All of them are
// fonts of one GUI font atlas, built once on the game thread; its pixels go to
// the main thread as one raw sprite, whose packed image id is the atlas's
// texture id. Game text is 8-bit: byte b is code point b (gameTextToUtf8).
//
// Data that cannot be read in full (a font index or a frame outside the
// tables, a frame count of 0, an image that does not decode, a width table
// shorter than 258 bytes) never reads out of range: each character it
// touches gets width 0 and no pixels, and the font reports what was wrong in
// one line on standard error.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace DiabloExe
{
    class DiabloExe;
    struct FontData;
}

namespace KzRender
{
    class SpriteManager;

    /// A font's image: width x height RGBA pixels (red in the low byte), rows
    /// top first. No pixels when the image could not be read.
    struct FontImage
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;

        bool empty() const { return pixels.empty(); }
        /// The pixel, or transparent outside the image.
        uint32_t at(int64_t x, int64_t y) const
        {
            return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[size_t(x) + size_t(y) * size_t(width)];
        }
    };

    /// Where each character's glyph lies in its font's image and how wide it
    /// is: what a font puts into the atlas. A glyph is `width` + `spacing`
    /// pixels wide (the spacing columns transparent) and the font's height
    /// high, read from (`sourceX`, `sourceY`) on; pixels outside the image are
    /// transparent. A character with no pixels (`blank`) still advances.
    struct FontGlyphs
    {
        std::array<int32_t, 256> charWidths{}; ///< pixels
        std::array<int32_t, 256> sourceX{};
        std::array<int32_t, 256> sourceY{};
        std::array<bool, 256> blank{};
        int32_t spacing = 0; ///< pixels after every character
        int32_t height = 0;  ///< pixels of every glyph and of a line

        /// The sum of the characters' widths and spacings, the spacing also
        /// after the last one; bytes are character codes.
        float getWidth(std::string_view text) const;
    };

    /// A CEL font: the frames of one CEL file side by side in one image, a
    /// character's frame picked through the executable's font tables.
    struct CelFontInfo : FontGlyphs
    {
        /// Fills the glyph tables for an image `textureWidth` wide holding the
        /// font's frameCount frames. The text says what of `data` could not be
        /// used; empty when all could.
        std::string initByFontData(const DiabloExe::FontData& data, int32_t textureWidth, int32_t spacing);

        ImFont* font = nullptr; ///< in the atlas; null before it is built
    };

    /// A PCX font: 256 glyph cells stacked in the image, code 0 at the top.
    struct PcxFontInfo : FontGlyphs
    {
        /// Fills the widths from a width table (byte 0 the space's width, byte
        /// 2 + c that of code c) for an image `imageHeight` rows high. The text
        /// says what the table lacked; empty when nothing.
        std::string initWidths(const std::vector<uint8_t>& table, int32_t imageHeight);

        ImFont* font = nullptr; ///< in the atlas; null before it is built
    };

    /// Game text (one byte per character) as UTF-8 for the GUI library:
    /// bytes below 0x80 stay, the others become two bytes. `out` is replaced.
    void gameTextToUtf8(std::string_view text, std::string& out);
    std::string gameTextToUtf8(std::string_view text);

    /// One font ready to go into the atlas: its glyph tables and its image.
    struct FontSource
    {
        const FontGlyphs* glyphs = nullptr;
        const FontImage* image = nullptr;
    };
    struct AtlasDeleter
    {
        void operator()(ImFontAtlas* atlas) const;
    };
    using FontAtlasPtr = std::unique_ptr<ImFontAtlas, AtlasDeleter>;
    /// A built atlas with one font per source, in order (the atlas owns them;
    /// `fonts` receives them): every character 0 to 255 a glyph of its tables,
    /// code points above 255 (and those 16 bits cannot hold) a blank glyph of
    /// no width. The atlas's RGBA pixels hold every glyph. No texture id yet.
    FontAtlasPtr buildFontAtlas(const std::vector<FontSource>& sources, std::vector<ImFont*>& fonts);

    /// Starts the GUI library's own atlas empty, for the renderer: with no font
    /// added, ending it bakes the library's default font.
    void beginGuiFontAtlas(ImFontAtlas& atlas);
    /// Bakes the atlas, uploads its pixels as a sprite of the manager that is
    /// pinned at once, and makes that sprite the atlas's texture; returns the
    /// sprite's cache index. The atlas keeps no pixels. Main thread, before
    /// the first GUI frame: the texture never changes afterwards.
    uint32_t endGuiFontAtlas(SpriteManager& manager, ImFontAtlas& atlas);

    /// The game's ten fonts. Built by loadFonts on the game thread, after the
    /// executable's tables and before the first interface; read-only then.
    /// Owns the atlas and the font tables. Game thread only.
    class GameFonts
    {
    public:
        static constexpr std::array<int32_t, 4> pcxSizes = {16, 24, 30, 42};

        GameFonts();
        ~GameFonts();
        GameFonts(const GameFonts&) = delete;
        GameFonts& operator=(const GameFonts&) = delete;

        /// Reads every font and hands the atlas's pixels to `sprites`; once.
        void loadFonts(const DiabloExe::DiabloExe& exe, SpriteManager& sprites);

        /// Null before loadFonts.
        ImFont* smallFont() const { return mSmallFont ? mSmallFont->font : nullptr; }
        ImFont* bigTGoldFont() const { return mBigTGoldFont ? mBigTGoldFont->font : nullptr; }
        /// std::out_of_range ("map::at") for a size other than 16, 24, 30 and
        /// 42, and for every size before loadFonts.
        ImFont* goldFont(int32_t size) const { return mGoldFonts.at(size)->font; }
        ImFont* silverFont(int32_t size) const { return mSilverFonts.at(size)->font; }

        /// The tables behind the fonts, as above.
        const CelFontInfo* smallFontInfo() const { return mSmallFont.get(); }
        const CelFontInfo* bigTGoldFontInfo() const { return mBigTGoldFont.get(); }
        const PcxFontInfo& goldFontInfo(int32_t size) const { return *mGoldFonts.at(size); }
        const PcxFontInfo& silverFontInfo(int32_t size) const { return *mSilverFonts.at(size); }

        /// The atlas's raw sprite cache index; 0 before loadFonts.
        uint32_t getAtlasSpriteIndex() const { return mAtlasSpriteIndex; }

    private:
        std::unique_ptr<CelFontInfo> generateCelFont(const std::string& celPath, const DiabloExe::FontData& data,
                                                     int32_t spacing, FontImage& image);
        std::unique_ptr<PcxFontInfo> generateFont(const std::string& imagePath, const std::string& widthsPath,
                                                  FontImage& image);

        FontAtlasPtr mAtlas;
        std::unique_ptr<CelFontInfo> mSmallFont;
        std::unique_ptr<CelFontInfo> mBigTGoldFont;
        std::map<int32_t, std::unique_ptr<PcxFontInfo>> mGoldFonts;
        std::map<int32_t, std::unique_ptr<PcxFontInfo>> mSilverFonts;
        uint32_t mAtlasSpriteIndex = 0;
    };
}
