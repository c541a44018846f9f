/*
 * Turns the game's CEL and PCX fonts into one GUI-library font atlas. loadFonts decodes each font
 * image to RGBA through generateCelFont or generateFont, which also fill per-character widths and
 * source positions. buildFontAtlas then reserves a rectangle for each glyph, builds the atlas, and
 * copies the pixels into the rectangles. loadFonts finally hands the atlas texture to the sprite
 * manager and keeps only its texture id. beginGuiFontAtlas and endGuiFontAtlas bracket the rebuild
 * of an atlas passed in from outside and register its texture the same way.
 */
#include <apps/ombrevel/kzrender/fonts.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/spritemanager.h>
#include <components/cel/celfile.h>
#include <components/diabloexe/diabloexe.h>
#include <components/diabloexe/fontdata.h>
#include <components/io/kzfileobject.h>
#include <components/level/filebytes.h>
#include <components/render/guiimage.h>
#include <components/render/imageloading.h>
#include <components/render/surface.h>

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace KzRender
{
    namespace
    {
        /// Glyphs are at most this many rows: a PCX font's cells cannot be
        /// taller (its image has at most 65,535 rows), and taller glyphs would
        /// ask the GUI library for rectangles and an atlas it refuses.
        constexpr int32_t maxFontHeight = 256;

        /// The glyphs of all fonts together take at most this many pixels of
        /// the atlas, padding included: ten times what the game's fonts need.
        /// More would make an atlas the GUI library cannot lay out (it stops
        /// the program) or the GPU cannot hold.
        constexpr int64_t maxAtlasPixels = int64_t(16) << 20;

        /// The replacement character: what the GUI library shows for every
        /// code point without a glyph, and for those 16 bits cannot hold.
        constexpr ImWchar replacementCharacter = 0xFFFD;

        // Rounds toward negative infinity, where C++ division truncates toward zero. For -5 / 3,
        // C++ gives -1 with remainder -2; the signs differ, so the result becomes -2. The
        // denominator must not be zero.
        int64_t floorDivide(int64_t numerator, int64_t denominator)
        {
            int64_t quotient = numerator / denominator;
            if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0))
                quotient--;
            return quotient;
        }

        /// The pixels of a surface of any format as RGBA; empty when it has none.
        FontImage imageOf(SDL_Surface* surface)
        {
            FontImage image;
            // A surface with no rows or columns gives the empty image, which callers treat as a
            // font that cannot be read.
            if (surface == nullptr || surface->w <= 0 || surface->h <= 0)
                return image;
            Render::SurfacePtr rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
            if (!rgba)
                return image;
            image.width = rgba->w;
            image.height = rgba->h;
            // Each element holds the four bytes of one pixel. Rows are copied one by one because
            // the converted surface's pitch may be wider than width * 4.
            image.pixels.resize(size_t(image.width) * size_t(image.height));
            for (int32_t y = 0; y < image.height; y++)
                std::memcpy(&image.pixels[size_t(y) * size_t(image.width)],
                            static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                            size_t(image.width) * 4);
            return image;
        }

        /// Every character width 0 and without pixels.
        void blankAll(FontGlyphs& glyphs)
        {
            glyphs.charWidths.fill(0);
            glyphs.blank.fill(true);
        }

        /// What made characters unusable, as one line for the font.
        class FontReport
        {
        public:
            void add(const std::string& reason)
            {
                // Empty reasons are skipped, so callers can pass the init functions' results,
                // which are empty when nothing went wrong. Reasons are joined with "; ".
                if (!reason.empty())
                    mReasons += (mReasons.empty() ? "" : "; ") + reason;
            }
            void print(const std::string& path) const
            {
                if (!mReasons.empty())
                    std::cerr << "Font " << path << ": " << mReasons << std::endl;
            }

        private:
            std::string mReasons;
        };

        std::string countOf(int32_t count, const char* what)
        {
            // countOf(1, "x") gives "1 character has x"; countOf(3, "x") gives "3 characters have
            // x".
            return std::to_string(count) + (count == 1 ? " character has " : " characters have ") + what;
        }
    }

    float FontGlyphs::getWidth(std::string_view text) const
    {
        int64_t width = 0;
        // Spacing is added after every character, the last one included. Widths 5 and 6 with
        // spacing 1 give 13 for "ab".
        for (char c : text)
            width += charWidths[uint8_t(c)] + spacing;
        return float(width);
    }

    std::string CelFontInfo::initByFontData(const DiabloExe::FontData& data, int32_t textureWidth, int32_t newSpacing)
    {
        spacing = newSpacing;
        // Every character starts blank with width 0, so characters skipped by the checks below
        // stay invisible.
        blankAll(*this);
        sourceX.fill(0);
        sourceY.fill(0);
        // The count is checked here because it is the divisor below; zero or a negative count
        // leaves every character empty.
        if (data.frameCount <= 0)
            return "a frame count of " + std::to_string(data.frameCount) + ": every character has width 0";

        int32_t indexPast = 0;
        int32_t framePast = 0;
        for (size_t c = 0; c < 256; c++)
        {
            // Each character goes from character, to font index, to frame, to width. An index or
            // frame past the end of its table counts toward the report instead of being read.
            const uint8_t index = data.charToFontIndex[c];
            if (index >= data.fontIndexToFrame.size())
            {
                indexPast++;
                continue;
            }
            const uint8_t frame = data.fontIndexToFrame[index];
            if (frame >= data.frameToWidth.size())
            {
                framePast++;
                continue;
            }
            charWidths[c] = data.frameToWidth[frame];
            // Frame f of the tables is the sprite's frame f - 1, all of them
            // sharing the image's width; the space shows no pixels at all.
            sourceX[c] = int32_t(std::clamp<int64_t>(floorDivide((int64_t(frame) - 1) * textureWidth, data.frameCount),
                                                     INT32_MIN, INT32_MAX));
            // Only the space is marked blank. Every other character with a valid frame shows
            // pixels, and sourceY stays 0.
            blank[c] = c == ' ';
        }

        std::string text;
        if (indexPast > 0)
            text = countOf(indexPast, "a font index past 127 and width 0");
        if (framePast > 0)
            text += (text.empty() ? "" : "; ") + countOf(framePast, "a frame past the width table and width 0");
        return text;
    }

    std::string PcxFontInfo::initWidths(const std::vector<uint8_t>& table, int32_t imageHeight)
    {
        spacing = 0;
        // The PCX image holds 256 cells stacked vertically. An image 4096 rows high gives cells of
        // 16 rows, and character 65 starts at y = 1040.
        height = std::max(imageHeight, 0) / 256;
        for (size_t c = 0; c < 256; c++)
        {
            // Byte 2 + c of the table is character c's width; characters past the table's end get
            // width 0.
            charWidths[c] = 2 + c < table.size() ? table[2 + c] : 0;
            sourceX[c] = 0;
            sourceY[c] = int32_t(int64_t(c) * std::max(imageHeight, 0) / 256);
            blank[c] = false;
        }
        // Byte 0 holds the space's width, which overrides the value read from the table above.
        charWidths[' '] = table.empty() ? 0 : table[0];
        if (table.size() >= 258)
            return "";
        return "the width table has " + std::to_string(table.size()) +
               " of 258 bytes: the characters it lacks have width 0";
    }

    // Bytes from 0x80 up are encoded as two-byte UTF-8 for the code point of the same value: 0xE9
    // becomes 0xC3 0xA9. This lets game byte c reach the atlas glyph added with code c. The output
    // is cleared first, so the buffer can be reused.
    void gameTextToUtf8(std::string_view text, std::string& out)
    {
        out.clear();
        for (char c : text)
        {
            const auto byte = uint8_t(c);
            if (byte < 0x80)
            {
                out.push_back(c);
                continue;
            }
            out.push_back(char(0xC0 | byte >> 6));
            out.push_back(char(0x80 | (byte & 0x3F)));
        }
    }

    std::string gameTextToUtf8(std::string_view text)
    {
        std::string out;
        gameTextToUtf8(text, out);
        return out;
    }

    void AtlasDeleter::operator()(ImFontAtlas* atlas) const
    {
        // Pairs with the IM_NEW in buildFontAtlas, so the atlas is freed by the GUI library's own
        // allocator.
        IM_DELETE(atlas);
    }

    // Works in two passes around the atlas build: first it creates the fonts and reserves the
    // rectangles, then it fills the rectangles and adds the glyphs. fonts[f] belongs to
    // sources[f], and every font is owned by the returned atlas.
    FontAtlasPtr buildFontAtlas(const std::vector<FontSource>& sources, std::vector<ImFont*>& fonts)
    {
        FontAtlasPtr atlas(IM_NEW(ImFontAtlas)());
        fonts.clear();

        // A rectangle for every glyph with pixels; the others are glyphs of
        // no size, added after the build. The GUI library refuses empty
        // rectangles, and builds the glyphs of rectangles tied to a font only
        // for codes from 1 on.
        std::vector<std::array<int, 256>> rects(sources.size());
        int64_t pixels = 0;
        int32_t noRoom = 0;
        for (size_t f = 0; f < sources.size(); f++)
        {
            const FontGlyphs& glyphs = *sources[f].glyphs;
            ImFont* font = IM_NEW(ImFont)();
            // The size is at least 1 even for a font whose height is 0; Ascent equals it, so
            // glyphs placed at offset 0 hang from the top of the line.
            font->FontSize = float(std::max(glyphs.height, 1));
            font->Ascent = font->FontSize;
            font->Descent = 0;
            font->ContainerAtlas = atlas.get();
            atlas->Fonts.push_back(font);
            fonts.push_back(font);
            for (size_t c = 0; c < 256; c++)
            {
                // Glyphs that are blank, empty, of zero or excessive height, or whose image cannot
                // be read get no rectangle.
                const bool hasPixels = !glyphs.blank[c] && glyphs.charWidths[c] > 0 && glyphs.height > 0 &&
                                       glyphs.height <= maxFontHeight && !sources[f].image->empty();
                const int32_t width = glyphs.charWidths[c] + glyphs.spacing;
                // The rectangle includes the spacing columns. With width 7, spacing 2, height 16
                // and a padding of 1, it is 9 x 16 and counts (9 + 1) * (16 + 1) = 170 pixels.
                const int64_t area = int64_t(width + atlas->TexGlyphPadding) * (glyphs.height + atlas->TexGlyphPadding);
                // The budget is tested per glyph, so once a large glyph is refused, later smaller
                // ones may still fit.
                const bool fits = hasPixels && pixels + area <= maxAtlasPixels;
                if (hasPixels && !fits)
                    noRoom++;
                pixels += fits ? area : 0;
                // -1 marks a glyph without a rectangle for the second pass.
                rects[f][c] = fits ? atlas->AddCustomRectRegular(width, glyphs.height) : -1;
            }
        }
        // Also adds and builds the library's own default font: harmless.
        atlas->Build();

        unsigned char* texture = nullptr;
        int atlasWidth = 0;
        int atlasHeight = 0;
        // Returns the library's own pixel buffer; the copies below write into it directly.
        atlas->GetTexDataAsRGBA32(&texture, &atlasWidth, &atlasHeight);
        for (size_t f = 0; f < sources.size(); f++)
        {
            const FontGlyphs& glyphs = *sources[f].glyphs;
            const FontImage& image = *sources[f].image;
            ImFont* font = fonts[f];
            for (size_t c = 0; c < 256; c++)
            {
                const auto advance = float(glyphs.charWidths[c] + glyphs.spacing);
                const ImFontAtlasCustomRect* rect =
                    rects[f][c] >= 0 ? atlas->GetCustomRectByIndex(rects[f][c]) : nullptr;
                // A rectangle the packer could not place is treated like one refused for room.
                if (rect != nullptr && !rect->IsPacked())
                {
                    noRoom++;
                    rect = nullptr;
                }
                if (rect == nullptr)
                {
                    // A glyph with no pixels keeps its advance, so text still leaves its space.
                    font->AddGlyph(nullptr, ImWchar(c), 0, 0, 0, 0, 0, 0, 0, 0, advance);
                    continue;
                }
                // Texels outside the image and the spacing columns stay transparent.
                for (int32_t y = 0; y < rect->Height; y++)
                {
                    for (int32_t x = 0; x < rect->Width; x++)
                    {
                        // Columns at or past the character's width are the spacing columns and get
                        // the value 0.
                        const uint32_t texel = x < glyphs.charWidths[c] ? image.at(int64_t(glyphs.sourceX[c]) + x,
                                                                                   int64_t(glyphs.sourceY[c]) + y)
                                                                        : 0;
                        // Byte offset of texel (x, y) of the rectangle in the RGBA texture: 4
                        // bytes per texel, atlasWidth texels per row.
                        std::memcpy(texture + (size_t(rect->Y + y) * size_t(atlasWidth) + size_t(rect->X + x)) * 4,
                                    &texel, 4);
                    }
                }
                ImVec2 uv0;
                ImVec2 uv1;
                atlas->CalcCustomRectUV(rect, &uv0, &uv1);
                font->AddGlyph(nullptr, ImWchar(c), 0, 0, float(rect->Width), float(rect->Height), uv0.x, uv0.y, uv1.x,
                               uv1.y, advance);
            }
            // The replacement character is added as a glyph with no size and no advance, so code
            // points without a glyph take no room.
            font->AddGlyph(nullptr, replacementCharacter, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            font->FallbackChar = replacementCharacter;
            // The lookup table must be built after every AddGlyph, and before the ellipsis is
            // overridden on the next line.
            font->BuildLookupTable();
            // The lookup picks code 0x85 as the ellipsis when a font has it:
            // in game text that is a glyph of its own. Three dots instead.
            font->EllipsisChar = ImWchar(-1);
        }
        // This total includes glyphs refused by the budget in the first pass and glyphs left
        // unpacked in the second.
        if (noRoom > 0)
            std::cerr << "Fonts: the atlas has no room for " << noRoom << " glyphs; they show nothing" << std::endl;
        return atlas;
    }

    GameFonts::GameFonts() = default;
    GameFonts::~GameFonts() = default;

    std::unique_ptr<CelFontInfo> GameFonts::generateCelFont(const std::string& celPath, const DiabloExe::FontData& data,
                                                            int32_t spacing, FontImage& image)
    {
        // Decoded here, on the game thread: the atlas needs the pixels, not a sprite.
        Cel::CelFile cel(celPath);
        // The frames are laid side by side, which is the layout initByFontData's sourceX assumes;
        // height is the image's height.
        Render::SurfacePtr surface = Render::composeSideBySide(cel);
        image = imageOf(surface.get());

        auto font = std::make_unique<CelFontInfo>();
        FontReport report;
        report.add(font->initByFontData(data, image.width, spacing));
        // Set after initByFontData, because that function does not touch height.
        font->height = image.height;
        if (image.empty())
        {
            // The report keeps the width problems found above and adds this one.
            blankAll(*font);
            report.add("the image cannot be read: every character has width 0");
        }
        else if (image.height > maxFontHeight)
        {
            blankAll(*font);
            report.add("frames of " + std::to_string(image.height) + " rows, more than " +
                       std::to_string(maxFontHeight) + ": every character has width 0");
        }
        report.print(celPath);
        return font;
    }

    std::unique_ptr<PcxFontInfo> GameFonts::generateFont(const std::string& imagePath, const std::string& widthsPath,
                                                         FontImage& image)
    {
        Render::SurfacePtr surface =
            Render::loadNonCelImageTrans(imagePath, Render::getImageExtension(imagePath), true, 0, 255, 0);
        image = imageOf(surface.get());

        std::vector<uint8_t> table;
        // A missing or invalid width file leaves the table empty, so every character gets width 0
        // and the report says so.
        if (KzIO::KzFileObject::exists(widthsPath))
        {
            KzIO::KzFileObject file(widthsPath);
            if (file.isValid())
                table = Level::readFileBytes(file, file.Kzsize());
        }

        auto font = std::make_unique<PcxFontInfo>();
        FontReport report;
        report.add(font->initWidths(table, image.height));
        if (image.empty())
        {
            blankAll(*font);
            report.add("the image cannot be read: every character has width 0");
        }
        else if (font->height == 0)
        {
            report.add("an image of " + std::to_string(image.height) + " rows, fewer than 256: no glyph shows");
        }
        else if (font->height > maxFontHeight)
        {
            blankAll(*font);
            report.add("cells of " + std::to_string(font->height) + " rows, more than " +
                       std::to_string(maxFontHeight) + ": every character has width 0");
        }
        report.print(imagePath);
        return font;
    }

    void GameFonts::loadFonts(const DiabloExe::DiabloExe& exe, SpriteManager& sprites)
    {
        constexpr size_t fontCount = 2 + 2 * pcxSizes.size();
        // The images are sized up front and never resized, so the pointers stored in sources stay
        // valid through buildFontAtlas.
        std::vector<FontImage> images(fontCount);
        std::vector<FontSource> sources;
        mSmallFont = generateCelFont("ctrlpan/smaltext.cel", exe.getFontData("smaltext"), 1, images[0]);
        sources.push_back(FontSource{mSmallFont.get(), &images[0]});
        mBigTGoldFont = generateCelFont("data/bigtgold.cel", exe.getFontData("bigtgold"), 2, images[1]);
        sources.push_back(FontSource{mBigTGoldFont.get(), &images[1]});
        size_t next = 2;
        for (int32_t size : pcxSizes)
        {
            const std::string stem = "ui_art/font" + std::to_string(size);
            const std::string widthsPath = stem + ".bin";
            mGoldFonts[size] = generateFont(stem + "g.pcx", widthsPath, images[next]);
            sources.push_back(FontSource{mGoldFonts[size].get(), &images[next++]});
            mSilverFonts[size] = generateFont(stem + "s.pcx", widthsPath, images[next]);
            sources.push_back(FontSource{mSilverFonts[size].get(), &images[next++]});
        }

        std::vector<ImFont*> fonts;
        mAtlas = buildFontAtlas(sources, fonts);
        // fonts comes back in the order sources was filled: small font, big gold font, then a gold
        // and a silver font for each PCX size.
        mSmallFont->font = fonts[0];
        mBigTGoldFont->font = fonts[1];
        next = 2;
        for (int32_t size : pcxSizes)
        {
            mGoldFonts[size]->font = fonts[next++];
            mSilverFonts[size]->font = fonts[next++];
        }

        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        mAtlas->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The sprite index goes into the atlas texture id, so the GUI draws the atlas through the
        // sprite manager.
        KzSpriteGroup* group = sprites.getFromRaw(pixels, uint32_t(width), uint32_t(height));
        mAtlasSpriteIndex = group->spriteCacheIndex;
        mAtlas->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(Render::packGuiImageId(mAtlasSpriteIndex, 0))));
        // The sprite manager has its own copy; the fonts need only the texture id.
        mAtlas->ClearTexData();
    }

    void beginGuiFontAtlas(ImFontAtlas& atlas)
    {
        // Empties the atlas so the caller can add fonts again before endGuiFontAtlas.
        atlas.Clear();
    }

    uint32_t endGuiFontAtlas(SpriteManager& manager, ImFontAtlas& atlas)
    {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        const uint32_t index = manager.getFromRaw(pixels, uint32_t(width), uint32_t(height))->spriteCacheIndex;
        // Marked immortal, so the sprite manager keeps the texture while the atlas refers to it by
        // index.
        manager.setImmortal(index, true);
        // Uploaded just now: the game thread has nothing of it to preload.
        std::vector<uint32_t> loaded;
        // Drains the preload list that the upload just filled.
        manager.getAndClearSpritesNeedingPreloading(loaded);
        atlas.SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(Render::packGuiImageId(index, 0))));
        atlas.ClearTexData();
        return index;
    }
}
