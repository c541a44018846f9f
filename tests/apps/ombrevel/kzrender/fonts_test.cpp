/*
 * Checks how game fonts are measured and drawn. CEL fonts get their glyphs from the executable's
 * font tables, PCX fonts from a 258-byte width table, and game text is turned into UTF-8 with one
 * code point per byte. The CEL and PCX glyph tables are checked first on their own. FontAtlasTest
 * then builds both into one ImGui atlas and compares glyph advances and pixels against the tables
 * and against tagged source images. Broken tables must give width 0 and a report instead of
 * failing. GameFontsTest loads every font from the synthetic game into a sprite manager and checks
 * the atlas sprite and the stderr line each damaged font produces.
 */
#include <apps/ombrevel/kzrender/fonts.h>

#include <apps/ombrevel/kzrender/spritemanager.h>
#include <components/diabloexe/diabloexe.h>
#include <components/diabloexe/fontdata.h>
#include <components/render/guiimage.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/workingdirectory.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    /// Four frames: 'a' is frame 1 (5 wide), 'b' frame 2 (6), 'c' frame 0
    /// (4, read from before the image), the space frame 3 (7); every other
    /// code frame 4 (8).
    DiabloExe::FontData smallTables()
    {
        // frameToWidth has one more entry than frameCount because frame 0 also has a width, 4,
        // although its pixels lie before the image.
        DiabloExe::FontData data;
        data.frameCount = 4;
        data.frameToWidth = {4, 5, 6, 7, 8};
        data.charToFontIndex.fill(4);
        data.charToFontIndex['a'] = 1;
        data.charToFontIndex['b'] = 2;
        data.charToFontIndex['c'] = 0;
        data.charToFontIndex[' '] = 3;
        // Font index i maps to frame i % 5, so every index lands inside the five-entry width
        // table.
        for (size_t i = 0; i < data.fontIndexToFrame.size(); i++)
            data.fontIndexToFrame[i] = uint8_t(i % 5);
        return data;
    }

    TEST(CelFontTest, measuresEachCharacterWithTheSpacingAfterItAndNothingForAnEmptyText)
    {
        KzRender::CelFontInfo font;
        // Four frames of 10 pixels side by side.
        EXPECT_EQ(font.initByFontData(smallTables(), 40, 1), "");
        // An empty text adds no trailing spacing either, so its width is 0 rather than one
        // spacing.
        EXPECT_EQ(font.getWidth(""), 0);
        // Each character adds its width plus the spacing of 1, trailing spacing included: 5 + 1 +
        // 6 + 1 = 13.
        EXPECT_EQ(font.getWidth("ab"), 13);
        // The space frame is 7 wide: 5 + 1 + 7 + 1 + 6 + 1 = 21.
        EXPECT_EQ(font.getWidth("a b"), 21);
        // 40 pixels over four frames gives 10 pixels per frame, and frame n starts at (n - 1) *
        // 10, so frame 1 starts at 0.
        EXPECT_EQ(font.sourceX['a'], 0);
        // Frame 2: (2 - 1) * 10 = 10.
        EXPECT_EQ(font.sourceX['b'], 10);
        // Frame 0 starts a frame's width before the image.
        EXPECT_EQ(font.sourceX['c'], -10);
        // Frame 0 still takes its width from entry 0 of the width table.
        EXPECT_EQ(font.charWidths['c'], 4);
        // The space shows nothing but still advances.
        EXPECT_TRUE(font.blank[' ']);
        EXPECT_EQ(font.charWidths[' '], 7);
        EXPECT_FALSE(font.blank['a']);
    }

    // One way of corrupting smallTables, the codes it must zero and the report initByFontData must
    // return for it.
    struct BrokenTablesCase
    {
        const char* name;
        std::function<void(DiabloExe::FontData&)> breakTables;
        std::set<uint8_t> zeroWidth; ///< codes of width 0; empty for all of them
        std::string report;
    };

    // Lets gtest print a case by its name instead of dumping the struct's bytes.
    void PrintTo(const BrokenTablesCase& brokenCase, std::ostream* out)
    {
        *out << brokenCase.name;
    }

    class BrokenCelTablesTest : public testing::TestWithParam<BrokenTablesCase>
    {
    };

    TEST_P(BrokenCelTablesTest, giveTheCharactersTheyTouchWidthZeroAndNoPixelsAndSaySo)
    {
        const BrokenTablesCase& param = GetParam();
        DiabloExe::FontData data = smallTables();
        param.breakTables(data);
        KzRender::CelFontInfo font;
        // Spacing 2 here, so the closing width check adds 2 per character.
        EXPECT_EQ(font.initByFontData(data, 40, 2), param.report);
        for (size_t c = 0; c < 256; c++)
        {
            // An empty zeroWidth set means all 256 codes are expected to be broken.
            const bool broken = param.zeroWidth.empty() || param.zeroWidth.count(uint8_t(c)) > 0;
            if (broken)
            {
                EXPECT_EQ(font.charWidths[c], 0) << c;
                EXPECT_TRUE(font.blank[c]) << c;
            }
            else
            {
                // Untouched codes keep a positive width, so a break must not spread beyond the
                // codes that use the bad index or frame.
                EXPECT_GT(font.charWidths[c], 0) << c;
            }
        }
        // The spacing still follows every character.
        EXPECT_EQ(font.getWidth("ab"), float(font.charWidths['a'] + font.charWidths['b'] + 4));
    }

    // The last argument names each instance after its case's name field.
    INSTANTIATE_TEST_SUITE_P(
        Tables, BrokenCelTablesTest,
        testing::Values(BrokenTablesCase{"fontIndexPast127",
                                         [](DiabloExe::FontData& data)
                                         {
                                             // Both 128 and 255 are past 127, and one report
                                             // counts the two characters together.
                                             data.charToFontIndex['a'] = 128;
                                             data.charToFontIndex['b'] = 255;
                                         },
                                         {'a', 'b'},
                                         "2 characters have a font index past 127 and width 0"},
                        BrokenTablesCase{"framePastTheWidthTable",
                                         [](DiabloExe::FontData& data) { data.fontIndexToFrame[1] = 5; },
                                         {'a'},
                                         "1 character has a frame past the width table and width 0"},
                        BrokenTablesCase{"widthTableThatCouldNotBeRead",
                                         [](DiabloExe::FontData& data) { data.frameToWidth.clear(); },
                                         {},
                                         "256 characters have a frame past the width table and width 0"},
                        BrokenTablesCase{"frameCountZero",
                                         [](DiabloExe::FontData& data) { data.frameCount = 0; },
                                         {},
                                         "a frame count of 0: every character has width 0"},
                        BrokenTablesCase{"negativeFrameCount",
                                         [](DiabloExe::FontData& data) { data.frameCount = -3; },
                                         {},
                                         "a frame count of -3: every character has width 0"}),
        [](const testing::TestParamInfo<BrokenTablesCase>& info) { return std::string(info.param.name); });

    /// A width table: the space 7 (byte 0), byte 34 9, code c (c % 13) + 1.
    std::vector<uint8_t> widthTable(size_t size = 258)
    {
        // Built at the full 258 bytes first and cut afterwards, so a short table keeps the same
        // leading values.
        std::vector<uint8_t> table(258);
        table[0] = 7;
        table[1] = 99;
        for (size_t c = 0; c < 256; c++)
            table[2 + c] = uint8_t(c % 13 + 1);
        // Code 32's own slot holds 9, yet PcxFontTest expects the space to be 7, so the space's
        // width comes from byte 0.
        table[2 + ' '] = 9;
        // Shrinking keeps bytes 0 to size - 1, so a table of 100 bytes covers codes 0 to 97.
        table.resize(size);
        return table;
    }

    TEST(PcxFontTest, readsEachCharactersCellAndWidthAndTheSpacesWidthFromTheFirstByte)
    {
        KzRender::PcxFontInfo font;
        EXPECT_EQ(font.initWidths(widthTable(), 4096), "");
        // 4096 rows split into 256 cells give 16 rows per cell.
        EXPECT_EQ(font.height, 16);
        EXPECT_EQ(font.getWidth(""), 0);
        EXPECT_EQ(font.charWidths[' '], 7);
        // 65 % 13 is 0, so 'A' is 1 pixel wide.
        EXPECT_EQ(font.charWidths['A'], 65 % 13 + 1);
        // Cells are stacked down the image in code order at x 0, so 'A' starts at row 65 * 16 =
        // 1040.
        EXPECT_EQ(font.sourceY['A'], 65 * 16);
        EXPECT_EQ(font.sourceX['A'], 0);
        // PCX fonts add no spacing: 1 + 7 + 1 = 9.
        EXPECT_EQ(font.getWidth("A A"), float(2 * (65 % 13 + 1) + 7));

        // An image whose height is not a multiple of 256 rows: cells start
        // where the rows of the whole image put them.
        font.initWidths(widthTable(), 1000);
        // 1000 / 256 rounds down to 3 rows per cell.
        EXPECT_EQ(font.height, 3);
        // Cell 255 starts at 255 * 1000 / 256 = 996, not at 255 * 3 = 765, so the rounded-down
        // height does not add up down the image.
        EXPECT_EQ(font.sourceY[255], 255 * 1000 / 256);
    }

    TEST(PcxFontTest, aShortWidthTableGivesTheCharactersItLacksWidthZero)
    {
        KzRender::PcxFontInfo font;
        // The report counts bytes, not characters. Bytes 2 to 99 give codes 0 to 97.
        EXPECT_EQ(font.initWidths(widthTable(100), 4096),
                  "the width table has 100 of 258 bytes: the characters it lacks have width 0");
        // 97 % 13 + 1 = 7, the last code the 100 bytes reach.
        EXPECT_EQ(font.charWidths[97], 97 % 13 + 1);
        for (size_t c = 98; c < 256; c++)
            EXPECT_EQ(font.charWidths[c], 0) << c;
        // Byte 0 is among the 100 bytes, so the space keeps its width of 7.
        EXPECT_EQ(font.charWidths[' '], 7);

        // An empty table lacks byte 0 too, so even the space has width 0 and "A A" measures 0.
        EXPECT_EQ(font.initWidths({}, 4096),
                  "the width table has 0 of 258 bytes: the characters it lacks have width 0");
        EXPECT_EQ(font.getWidth("A A"), 0);
    }

    TEST(GameTextTest, bytesFrom128OnBecomeTheirCodePointsInUtf8)
    {
        EXPECT_EQ(KzRender::gameTextToUtf8(""), "");
        EXPECT_EQ(KzRender::gameTextToUtf8("Gold: 5"), "Gold: 5");
        // Each byte is read as a code point from 0 to 255: 0xE9 becomes U+00E9, encoded as C3 A9.
        EXPECT_EQ(KzRender::gameTextToUtf8("caf\xe9"), "caf\xc3\xa9");
        // 0x80 and 0xFF take two bytes each, while 0x7F, below 128, is copied unchanged.
        EXPECT_EQ(KzRender::gameTextToUtf8("\x80\xff\x7f"), "\xc2\x80\xc3\xbf\x7f");
    }

    /// An image whose every pixel says where it is: (x, y, tag, 255).
    KzRender::FontImage taggedImage(int32_t width, int32_t height, uint8_t tag)
    {
        // Pixels are pushed row by row, so (x, y) is at index y * width + x. The coordinates wrap
        // every 256, and the tag tells the two fonts' images apart.
        KzRender::FontImage image{width, height, {}};
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                image.pixels.push_back(uint32_t(x % 256) | uint32_t(y % 256) << 8 | uint32_t(tag) << 16 | 0xFF000000u);
        return image;
    }

    /// A CEL font of four 10 x 12 frames (spacing 2) and a PCX font of 16
    /// rows per cell, built into one atlas.
    class FontAtlasTest : public testing::Test
    {
    protected:
        FontAtlasTest()
        {
            // Spacing 2 and a width of 40 give four 10-pixel frames.
            cel.initByFontData(smallTables(), celImage.width, 2);
            // initByFontData receives no image height, so the CEL height is set to the image's 12
            // rows here.
            cel.height = celImage.height;
            // The PCX image's 4096 rows give 16 rows per cell.
            pcx.initWidths(widthTable(), pcxImage.height);
            // Each pair joins a glyph table with its image, and fonts gets one ImFont per pair in
            // that order: fonts[0] is CEL and fonts[1] is PCX.
            atlas = KzRender::buildFontAtlas({{&cel, &celImage}, {&pcx, &pcxImage}}, fonts);
            // Exposes the atlas texture as 4 bytes per pixel for atlasPixel to read.
            atlas->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
        }

        float measure(const ImFont* font, const std::string& gameText)
        {
            const std::string text = KzRender::gameTextToUtf8(gameText);
            // A wrap width of 0 turns wrapping off, so x is the advance of the whole line.
            return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
        }

        uint32_t atlasPixel(int32_t x, int32_t y) const
        {
            uint32_t pixel = 0;
            // memcpy reads the 4-byte texel without assuming the byte buffer is aligned for
            // uint32_t.
            std::memcpy(&pixel, pixels + (size_t(y) * size_t(atlasWidth) + size_t(x)) * 4, 4);
            return pixel;
        }

        /// The glyph's pixels in the atlas, row by row.
        std::vector<uint32_t> glyphPixels(const ImFontGlyph& glyph) const
        {
            std::vector<uint32_t> result;
            // UV times atlas size gives the glyph's first texel. Adding 0.5 before truncating
            // rounds away float error.
            const auto x0 = int32_t(glyph.U0 * float(atlasWidth) + 0.5f);
            const auto y0 = int32_t(glyph.V0 * float(atlasHeight) + 0.5f);
            // The size of the glyph's quad in pixels decides how many rows and columns are read.
            for (int32_t y = 0; y < int32_t(glyph.Y1 - glyph.Y0); y++)
                for (int32_t x = 0; x < int32_t(glyph.X1 - glyph.X0); x++)
                    result.push_back(atlasPixel(x0 + x, y0 + y));
            return result;
        }

        /// What a glyph should show: `width` columns of the image from
        /// (sourceX, sourceY), then `spacing` transparent ones.
        static std::vector<uint32_t> expectedPixels(const KzRender::FontGlyphs& glyphs,
                                                    const KzRender::FontImage& image, uint8_t c)
        {
            // Columns past the character's width are the spacing, which the glyph's quad includes
            // and which must stay transparent.
            std::vector<uint32_t> result;
            for (int32_t y = 0; y < glyphs.height; y++)
                for (int32_t x = 0; x < glyphs.charWidths[c] + glyphs.spacing; x++)
                    result.push_back(x < glyphs.charWidths[c] ? image.at(glyphs.sourceX[c] + x, glyphs.sourceY[c] + y)
                                                              : 0);
            return result;
        }

        // Tag 1 marks CEL pixels: four 10 x 12 frames side by side.
        KzRender::FontImage celImage = taggedImage(40, 12, 1);
        // Tag 2 marks PCX pixels: 256 cells of 16 rows.
        KzRender::FontImage pcxImage = taggedImage(20, 16 * 256, 2);
        KzRender::CelFontInfo cel;
        KzRender::PcxFontInfo pcx;
        std::vector<ImFont*> fonts;
        KzRender::FontAtlasPtr atlas;
        // GetTexDataAsRGBA32 sets this in the constructor.
        unsigned char* pixels = nullptr;
        int atlasWidth = 0;
        int atlasHeight = 0;
    };

    TEST_F(FontAtlasTest, theGuiLibraryMeasuresGameTextAsTheFontTablesDo)
    {
        // Asserted first because the loop below indexes both fonts.
        ASSERT_EQ(fonts.size(), 2u);
        std::string everyByte;
        // Starts at 1 and leaves out tab, newline and carriage return, which the GUI library
        // treats specially rather than as plain glyphs.
        for (int c = 1; c < 256; c++)
            if (c != '\t' && c != '\n' && c != '\r')
                everyByte.push_back(char(c));
        for (const std::string& text :
             {std::string("Hello"), std::string("a b c"), std::string("\xe9\xff\x80"), std::string("ab"), everyByte})
        {
            // ImGui's advance per glyph must equal the width plus spacing that getWidth adds, byte
            // for byte after the UTF-8 conversion.
            EXPECT_EQ(measure(fonts[0], text), cel.getWidth(text)) << text;
            EXPECT_EQ(measure(fonts[1], text), pcx.getWidth(text)) << text;
        }
        // Font sizes are the table heights: 12 set in the fixture and 16 from the PCX cells.
        EXPECT_EQ(fonts[0]->FontSize, 12);
        EXPECT_EQ(fonts[1]->FontSize, 16);
    }

    TEST_F(FontAtlasTest, eachCharacterShowsItsOwnGlyphFromItsFontsImage)
    {
        // The two high codes check that bytes from 128 on map to glyphs of their own code.
        for (uint8_t c : {uint8_t('a'), uint8_t('b'), uint8_t('c'), uint8_t(0xE9), uint8_t(0xFF)})
        {
            const ImFontGlyph* celGlyph = fonts[0]->FindGlyph(ImWchar(c));
            ASSERT_EQ(celGlyph->Codepoint, c);
            // The advance includes the spacing of 2, matching getWidth.
            EXPECT_EQ(celGlyph->AdvanceX, float(cel.charWidths[c] + 2));
            // Matching tagged pixels shows the glyph came from its own cell, with transparent
            // spacing columns.
            EXPECT_EQ(glyphPixels(*celGlyph), expectedPixels(cel, celImage, c)) << int(c);

            const ImFontGlyph* pcxGlyph = fonts[1]->FindGlyph(ImWchar(c));
            ASSERT_EQ(pcxGlyph->Codepoint, c);
            EXPECT_EQ(glyphPixels(*pcxGlyph), expectedPixels(pcx, pcxImage, c)) << int(c);
        }
        // Byte 0xE9 of game text draws glyph 233 of the font.
        const std::string text = KzRender::gameTextToUtf8("\xe9");
        unsigned int codePoint = 0;
        ImTextCharFromUtf8(&codePoint, text.data(), text.data() + text.size());
        EXPECT_EQ(codePoint, 233u);
        // The CEL space shows nothing.
        EXPECT_FALSE(fonts[0]->FindGlyph(ImWchar(' '))->Visible);
        // 7 from the space frame plus spacing 2. The glyph is invisible but keeps its advance.
        EXPECT_EQ(fonts[0]->FindGlyph(ImWchar(' '))->AdvanceX, 9);
    }

    TEST_F(FontAtlasTest, codePointsAbove255HaveNoPixelsAndMeasureNothing)
    {
        // Two-, three- and four-byte UTF-8 sequences, all of code points above 255.
        for (const char* text : {"\xc4\x80", "\xe4\xb8\x80", "\xf0\x9f\x98\x80", "\xef\xbf\xbd"})
        {
            for (const ImFont* font : fonts)
            {
                // With no end pointer, CalcTextSizeA reads up to the terminating 0.
                EXPECT_EQ(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text).x, 0) << text;
                unsigned int codePoint = 0;
                ImTextCharFromUtf8(&codePoint, text, nullptr);
                // FindGlyph gives the fallback glyph for a missing code point, so the fallback
                // must show nothing too.
                EXPECT_FALSE(font->FindGlyph(ImWchar(codePoint))->Visible) << text;
            }
        }
        // An elided text ends in three dots, not in the font's glyph 0x85.
        EXPECT_EQ(fonts[0]->EllipsisChar, ImWchar(-1));
        EXPECT_EQ(fonts[0]->DotChar, ImWchar('.'));
    }

    TEST_F(FontAtlasTest, charactersOfWidthZeroOrOfAnUnreadableImageHaveNoPixels)
    {
        // Spacing 1 here, so an advance is the width plus 1.
        KzRender::CelFontInfo broken;
        broken.initByFontData(smallTables(), 40, 1);
        broken.height = 12;
        // Zeroed after initialisation, so the atlas sees width 0 for a character whose frame
        // exists.
        broken.charWidths['b'] = 0;
        const KzRender::FontImage noImage;
        KzRender::PcxFontInfo unreadable;
        unreadable.initWidths(widthTable(), 4096);
        std::vector<ImFont*> built;
        KzRender::FontAtlasPtr other = KzRender::buildFontAtlas({{&broken, &celImage}, {&unreadable, &noImage}}, built);

        EXPECT_FALSE(built[0]->FindGlyph(ImWchar('b'))->Visible);
        // 0 + spacing 1 = 1: the character still takes room.
        EXPECT_EQ(built[0]->FindGlyph(ImWchar('b'))->AdvanceX, 1);
        EXPECT_TRUE(built[0]->FindGlyph(ImWchar('a'))->Visible);
        for (int c = 0; c < 256; c++)
            EXPECT_FALSE(built[1]->FindGlyph(ImWchar(c))->Visible) << c;
    }

    TEST_F(FontAtlasTest, glyphsBeyondWhatTheAtlasCanHoldShowNothingAndAreReportedOnce)
    {
        // 256 cells of 256 rows, every glyph 255 pixels wide: more than the
        // atlas takes for all fonts together.
        KzRender::PcxFontInfo huge;
        // Every width is 255 and 65536 rows give cells of 256 rows, so 256 glyphs need 255 * 256 *
        // 256, about 16.7 million texels.
        huge.initWidths(std::vector<uint8_t>(258, 255), 256 * 256);
        const KzRender::FontImage oneTexel = taggedImage(1, 1, 3);
        std::vector<ImFont*> built;
        CaptureStderr();
        KzRender::FontAtlasPtr other = KzRender::buildFontAtlas({{&huge, &oneTexel}, {&pcx, &pcxImage}}, built);
        const std::string report = GetCapturedStderr();
        // rfind at position 0 checks that the report starts with this text.
        EXPECT_EQ(report.rfind("Fonts: the atlas has no room for ", 0), 0u) << report;
        // A single line covers every glyph left out, across both fonts.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);

        // Some glyphs still fit: 'A' of the huge font is drawn, while code 255 and the PCX font's
        // 'A' are not.
        EXPECT_TRUE(built[0]->FindGlyph(ImWchar('A'))->Visible);
        EXPECT_FALSE(built[0]->FindGlyph(ImWchar(255))->Visible);
        // Measuring is not affected.
        EXPECT_EQ(built[0]->CalcTextSizeA(256, FLT_MAX, 0, "\xc3\xbf").x, 255);
        EXPECT_FALSE(built[1]->FindGlyph(ImWchar('A'))->Visible);
    }

    /// Runs the test in a scratch directory, whose files the file layer finds
    /// before the archive's.
    struct InScratchDirectory
    {
        // Declared before inside, so the directory exists before inside enters it and is removed
        // only after inside is destroyed.
        Fixtures::TempDir scratch;
        Fixtures::InDirectory inside{scratch.path()};
    };

    /// The game's fonts loaded from the synthetic game, the atlas going to a
    /// sprite manager without GL.
    class GameFontsTest : public testing::Test
    {
    protected:
        // Runs before each test, so the synthetic game is in place before load reads anything.
        void SetUp() override { KzRenderTesting::useSyntheticGame(); }

        // Loads the executable's tables from exe, then every font into sprites. A test can pass a
        // modified exe to break the tables.
        void load(const Fixtures::FakeExe& exe = Fixtures::syntheticExe())
        {
            mExe = Fixtures::loadTables(exe);
            ASSERT_TRUE(mExe->isLoaded());
            fonts.loadFonts(*mExe, sprites);
        }

        KzRenderTesting::StubSpriteLoader loader;
        KzRender::SpriteManager sprites{1024, loader};
        KzRender::GameFonts fonts;
        std::unique_ptr<DiabloExe::DiabloExe> mExe;
    };

    TEST_F(GameFontsTest, beforeLoadingThePcxFontsOfEverySizeThrowAndTheCelFontsAreNull)
    {
        // Before loadFonts, the CEL accessors return null instead of throwing.
        EXPECT_EQ(fonts.smallFont(), nullptr);
        EXPECT_EQ(fonts.bigTGoldFont(), nullptr);
        for (int32_t size : {16, 20, 42})
        {
            // Pointers to member functions run both PCX families through the same check.
            for (auto get : {&KzRender::GameFonts::goldFont, &KzRender::GameFonts::silverFont})
            {
                try
                {
                    (fonts.*get)(size);
                    ADD_FAILURE() << "no exception for size " << size;
                }
                catch (const std::out_of_range& error)
                {
                    // An unloaded size fails the way a std::map::at lookup does rather than
                    // returning null.
                    EXPECT_STREQ(error.what(), "map::at");
                }
            }
        }
    }

    TEST_F(GameFontsTest, allTenFontsAreFontsOfOneAtlasUploadedAsOneRawSprite)
    {
        CaptureStderr();
        load();
        // A clean load writes nothing to stderr.
        EXPECT_EQ(GetCapturedStderr(), "");

        std::set<ImFont*> all = {fonts.smallFont(), fonts.bigTGoldFont()};
        for (int32_t size : KzRender::GameFonts::pcxSizes)
        {
            all.insert(fonts.goldFont(size));
            all.insert(fonts.silverFont(size));
        }
        // Ten distinct, non-null pointers, so no family or size shares a font.
        EXPECT_EQ(all.size(), 10u);
        EXPECT_EQ(all.count(nullptr), 0u);
        const ImFontAtlas* atlas = fonts.smallFont()->ContainerAtlas;
        for (ImFont* font : all)
            EXPECT_EQ(font->ContainerAtlas, atlas);
        // The texture ID is the packed GUI image ID of the atlas sprite with 0 as its second part,
        // so glyphs are drawn from that sprite.
        EXPECT_EQ(uint64_t(reinterpret_cast<uintptr_t>(atlas->TexID)),
                  Render::packGuiImageId(fonts.getAtlasSpriteIndex(), 0));

        std::vector<uint32_t> preload;
        sprites.getAndClearSpritesNeedingPreloading(preload);
        // After loading, only the atlas sprite waits for preloading.
        EXPECT_EQ(preload, std::vector<uint32_t>{fonts.getAtlasSpriteIndex()});
        // The texture is made on the main thread from the pixels handed over.
        EXPECT_NE(sprites.get(fonts.getAtlasSpriteIndex()), nullptr);
        ASSERT_EQ(loader.loads.size(), 1u);
        // The loader saw one load, of raw pixels rather than a file.
        EXPECT_EQ(loader.loads[0].rfind("raw ", 0), 0u);

        // 20 is not one of pcxSizes, so it throws even after loading.
        EXPECT_THROW(fonts.goldFont(20), std::out_of_range);
    }

    TEST_F(GameFontsTest, theFontsMeasureAsTheExecutablesTablesAndTheWidthTablesSay)
    {
        load();
        // '!' is font index 2, frame 2 of 7 pixels in the small font
        // (spacing 1) and of 14 in the big one (spacing 2).
        EXPECT_EQ(fonts.smallFontInfo()->getWidth("!!"), 16);
        EXPECT_EQ(fonts.bigTGoldFontInfo()->getWidth("!!"), 32);
        // Font sizes are the CEL heights, 11 and 22.
        EXPECT_EQ(fonts.smallFont()->FontSize, 11);
        EXPECT_EQ(fonts.bigTGoldFont()->FontSize, 22);
        for (int32_t size : KzRender::GameFonts::pcxSizes)
        {
            const KzRender::PcxFontInfo& gold = fonts.goldFontInfo(size);
            const KzRender::PcxFontInfo& silver = fonts.silverFontInfo(size);
            EXPECT_EQ(gold.height, size);
            EXPECT_EQ(fonts.goldFont(size)->FontSize, float(size));
            // In the synthetic tables 'A' is size / 2 + 65 % 5 = size / 2, so 21 for size 42.
            EXPECT_EQ(gold.charWidths['A'], size / 2 + 'A' % 5);
            // The space is size / 3, which is 14 for size 42.
            EXPECT_EQ(gold.charWidths[' '], size / 3);
            // Two families share one width table.
            EXPECT_EQ(gold.charWidths, silver.charWidths);
        }
        // Both plain ASCII and text with byte 0xE9 must measure the same in ImGui as in the
        // tables.
        for (const std::string& text : {std::string("Hello, world!"), std::string("\xe9t\xe9")})
        {
            const std::string utf8 = KzRender::gameTextToUtf8(text);
            ImFont* font = fonts.goldFont(42);
            EXPECT_EQ(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, utf8.c_str()).x,
                      fonts.goldFontInfo(42).getWidth(text));
            font = fonts.smallFont();
            EXPECT_EQ(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, utf8.c_str()).x,
                      fonts.smallFontInfo()->getWidth(text));
        }
    }

    TEST_F(GameFontsTest, brokenFontDataGivesWidthZeroAndOneLinePerFont)
    {
        Fixtures::FakeExe exe = Fixtures::syntheticExe();
        // Font index 130 is past 127.
        exe.charToFontIndex['~'] = 130;
        // Font index 5's frame moves past the small font's width table.
        exe.smaltext.fontIndexToFrame[5] = 200;
        // A frame count of 0 gives the whole big font width 0.
        exe.bigtgold.frameCount = 0;
        InScratchDirectory inScratch;
        const std::string& table = KzRenderTesting::syntheticFile("ui_art/font16.bin");
        // Only the first 100 bytes of the width table. Both the gold and silver 16 fonts read it,
        // so both report it.
        inScratch.scratch.write("ui_art/font16.bin", table.substr(0, 100));
        // Only the gold 24 image is damaged, so silver 24 stays whole.
        inScratch.scratch.write("ui_art/font24g.pcx", "not an image");

        CaptureStderr();
        load(exe);
        const std::string lines = GetCapturedStderr();
        EXPECT_EQ(lines, "Font ctrlpan/smaltext.cel: 1 character has a font index past 127 and width 0; "
                         "1 character has a frame past the width table and width 0\n"
                         "Font data/bigtgold.cel: a frame count of 0: every character has width 0\n"
                         "Font ui_art/font16g.pcx: the width table has 100 of 258 bytes: the characters it lacks "
                         "have width 0\n"
                         "Font ui_art/font16s.pcx: the width table has 100 of 258 bytes: the characters it lacks "
                         "have width 0\n"
                         "Font ui_art/font24g.pcx: the image cannot be read: every character has width 0\n");

        EXPECT_EQ(fonts.smallFontInfo()->charWidths['~'], 0);
        // Font index 5 is '$'.
        EXPECT_EQ(fonts.smallFontInfo()->charWidths['$'], 0);
        // Characters next to the broken ones keep their widths.
        EXPECT_GT(fonts.smallFontInfo()->charWidths['#'], 0);
        // All widths are 0 but the spacing of 2 remains: 3 * 2 = 6.
        EXPECT_EQ(fonts.bigTGoldFontInfo()->getWidth("abc"), 6);
        // 97 is the last code the 100 bytes reach: 16 / 2 + 97 % 5 = 10. Code 98 falls outside, so
        // its width is 0.
        EXPECT_EQ(fonts.goldFontInfo(16).charWidths[97], 16 / 2 + 97 % 5);
        EXPECT_EQ(fonts.goldFontInfo(16).charWidths[98], 0);
        // PCX fonts have no spacing, so an unreadable image makes the whole text measure 0.
        EXPECT_EQ(fonts.goldFontInfo(24).getWidth("Hello"), 0);
        EXPECT_GT(fonts.silverFontInfo(24).getWidth("Hello"), 0);
        // Nothing of them asks the GUI library for a glyph it refuses.
        EXPECT_EQ(fonts.goldFont(24)->CalcTextSizeA(24, FLT_MAX, 0, "Hello").x, 0);
    }
}
