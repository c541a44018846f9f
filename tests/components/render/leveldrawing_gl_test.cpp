/*
 * Checks level drawing against a real GL window. Cropped tileset groups from loadTilesetSprite
 * must give the same pixels as whole-pillar groups while issuing fewer draws. Textures are made
 * only for the pillars a level reaches. A byte ceiling stops texture making with one line that
 * names the MIN file. Each test calls open to put a tiles CEL and a MIN file into an archive and
 * start the renderer, then fills a GroupCache under fixed indices and compares frames that
 * drawFrame reads back. TearDown frees the cached textures before it drops the archive and quits.
 */
#include <components/render/leveldrawing.h>

#include <components/cel/celfile.h>
#include <components/render/render.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

#include <tests/components/render/gltesting.h>
#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/levelfiles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    using RenderTesting::Picture;
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    // The size used both to open the window and to read it back.
    constexpr int32_t windowWidth = 320;
    constexpr int32_t windowHeight = 240;
    // This path serves both the archive and the tileset loader, and the ceiling message must quote
    // it.
    const char* const minPath = "levels/l1data/l1.min";

    /// Groups by index, their textures deleted with the cache.
    class GroupCache final : public Render::SpriteCacheBase
    {
    public:
        ~GroupCache()
        {
            // destroy deletes the textures, so the cache has to go before Render::quit; TearDown
            // resets it first for that reason.
            for (auto& entry : mGroups)
                entry.second->destroy();
        }
        GroupCache() = default;
        GroupCache(const GroupCache&) = delete;
        GroupCache& operator=(const GroupCache&) = delete;

        Render::SpriteGroup& put(uint32_t index, std::unique_ptr<Render::SpriteGroup> group)
        {
            // Any group already at the index is replaced, and a reference to the stored group is
            // returned so that tests can keep using it while the cache owns it.
            return *(mGroups[index] = std::move(group));
        }
        Render::SpriteGroup* get(uint32_t index) override
        {
            auto found = mGroups.find(index);
            return found == mGroups.end() ? nullptr : found->second.get();
        }
        void setImmortal(uint32_t, bool) override {}

    private:
        std::map<uint32_t, std::unique_ptr<Render::SpriteGroup>> mGroups;
    };

    /// The window, counting the draws that reach it.
    class CountingSink final : public Render::SpriteSink
    {
    public:
        void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) override
        {
            // Every draw is counted and then forwarded, so the pixels still reach the window and
            // cropped and whole drawing can be compared by count.
            draws++;
            mGl.drawSprite(sprite, x, y, highlight);
        }
        void spriteSize(void* const& sprite, int32_t& width, int32_t& height) override
        {
            mGl.spriteSize(sprite, width, height);
        }

        size_t draws = 0;

    private:
        Render::GlSpriteSink mGl;
    };

    std::unique_ptr<Render::SpriteGroup> wholePillars(bool top)
    {
        // Uncropped groups built from the same tiles and MIN file, used as the reference; top
        // picks the tops or the bottoms.
        return GlTesting::wholePillars(RenderTesting::tilesCel, minPath, top);
    }

    /// One sprite of width x height: a pattern with transparent holes and
    /// black texels, so that a highlight outlines some of them.
    std::unique_ptr<Render::SpriteGroup> patternSprite(int32_t width, int32_t height, uint32_t seed)
    {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < pixels.size() / 4; i++)
        {
            // The texel index and the seed are mixed by multiplication, wrapping in 32 bits, and
            // separate bit ranges then pick the hole, black and channel values.
            const uint32_t value = uint32_t(i) * 2654435761u + seed * 40503u;
            // One residue in four of bits 13 and up makes a hole, and one in seven of bits 17 and
            // up makes a black texel.
            const bool hole = (value >> 13) % 4 == 0;
            const bool black = (value >> 17) % 7 == 0;
            pixels[4 * i] = black ? 0 : uint8_t(value >> 3);
            pixels[4 * i + 1] = black ? 0 : uint8_t(value >> 9);
            pixels[4 * i + 2] = black ? 0 : uint8_t(value >> 21);
            // Alpha is only ever 0 or 255.
            pixels[4 * i + 3] = hole ? 0 : 255;
        }
        return Render::loadSprite(pixels.data(), size_t(width), size_t(height));
    }

    /// Reads the frames the tile textures make, with the whole window open.
    class LevelDrawingGlTest : public testing::Test
    {
    protected:
        void TearDown() override
        {
            // The cache goes first so that its textures are deleted while the window is still
            // open.
            mCache.reset();
            mArchive.reset();
            Render::quit();
        }

        /// The tiles and the MIN file in the archive, then the window.
        void open(const std::vector<Fixtures::IndexedFrame>& tiles, const Fixtures::MinBuilder& min)
        {
            mArchive = std::make_unique<RenderTesting::Archive>(std::map<std::string, std::string>{
                {RenderTesting::tilesCel, RenderTesting::celFile(tiles)},
                {minPath, min.build()},
            });
            RenderTesting::useResources();
            ASSERT_TRUE(Render::init("level drawing test", Render::RenderSettings{windowWidth, windowHeight, false}));
            // A first present is made before any drawing; the check below confirms that a shader
            // program exists afterwards.
            Render::draw();
            ASSERT_NE(Render::shader_programme, 0u);
            // The cache is made only once the window exists, because its groups hold GL textures.
            mCache = std::make_unique<GroupCache>();
        }

        /// The frame drawLevel leaves in the window, read before presenting.
        Picture drawFrame(const Render::LevelPillars& level, uint32_t tops, uint32_t bottoms,
                          const Vec2<FixedPoint>& camera, Render::SpriteSink& sink)
        {
            // Black every time, so that both drawings of a pair start from the same pixels.
            Render::clear(0, 0, 0);
            Render::drawLevel(level, tops, bottoms, special, specialMap, *mCache, sink, objects, items, camera);
            return GlTesting::readWindow(0, 0, windowWidth, windowHeight);
        }

        /// Handles made in the group: the textures its pillars have.
        static size_t texturesIn(const Render::SpriteGroup& group)
        {
            size_t made = 0;
            for (size_t i = 0; i < group.size(); i++)
                made += group[i] != nullptr;
            return made;
        }

        // Cache indices for the groups that drawLevel is given.
        static constexpr uint32_t wholeTops = 1;
        static constexpr uint32_t wholeBottoms = 2;
        static constexpr uint32_t croppedTops = 3;
        static constexpr uint32_t croppedBottoms = 4;
        static constexpr uint32_t special = 5;
        static constexpr uint32_t item = 6;
        static constexpr uint32_t actor = 7;

        std::unique_ptr<RenderTesting::Archive> mArchive;
        std::unique_ptr<GroupCache> mCache;
        // Maps a pillar to the frame of the special group drawn with it.
        std::map<int32_t, int32_t> specialMap;
        Render::LevelObjects objects;
        Render::LevelObjects items;
    };

    TEST_F(LevelDrawingGlTest, croppedPillarsDrawTheSameFramesAsWholePillarsWithoutDrawingEmptyOnes)
    {
        // Solid tiles, tiles with transparent holes, and a tile of holes only.
        std::vector<Fixtures::IndexedFrame> tiles;
        // Tiles 1 to 8 are solid, 9 to 16 have holes, and 17 is holes only; an entry of 0 in the
        // MIN file names no tile.
        for (uint8_t f = 0; f < 8; f++)
            tiles.push_back(RenderTesting::solidFrame(32, 32, uint8_t(f + 1)));
        for (uint32_t f = 0; f < 8; f++)
            tiles.push_back(Fixtures::IndexedFrame::sample(32, 32, f + 7));
        tiles.push_back(RenderTesting::frameFromRows(std::vector<std::string>(32, std::string(32, '.'))));

        // Ten entries per pillar.
        Fixtures::MinBuilder min(10);
        // Only the last two entries are set, so this pillar has no top.
        const int32_t floor = min.add({0, 0, 0, 0, 0, 0, 0, 0, 1, 2});
        const int32_t wall = min.add({3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        const int32_t empty = min.add({});
        // Tiles are set only in even entries, so only the left column is filled.
        const int32_t leftWall = min.add({13, 0, 14, 0, 15, 0, 0, 0, 16, 0});
        const int32_t ledge = min.add({0, 0, 0, 0, 0, 0, 0, 10, 0, 0});
        // Every entry is the all-holes tile, so nothing of this pillar is visible.
        const int32_t invisible = min.add({17, 17, 17, 17, 17, 17, 17, 17, 17, 17});
        const int32_t rightEdge = min.add({0, 9, 0, 0, 0, 0, 0, 0, 0, 16});
        min.add({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // the last pillar has no frame
        open(tiles, min);

        mCache->put(wholeTops, wholePillars(true));
        mCache->put(wholeBottoms, wholePillars(false));
        Render::SpriteGroup& tops =
            mCache->put(croppedTops, Render::loadTilesetSprite(RenderTesting::tilesCel, minPath, true));
        Render::SpriteGroup& bottoms =
            mCache->put(croppedBottoms, Render::loadTilesetSprite(RenderTesting::tilesCel, minPath, false));
        // Eight pillars were added, and the groups have seven frames.
        ASSERT_EQ(tops.size(), 7u);
        ASSERT_EQ(bottoms.size(), 7u);
        mCache->put(special, patternSprite(40, 70, 1));
        mCache->put(item, patternSprite(28, 20, 2));
        mCache->put(actor, patternSprite(48, 90, 3));

        // -1, pillar 7 (which has no frame) and 1000 (beyond the groups) test that bad pillar ids
        // are survived.
        const int32_t kinds[] = {floor, wall, empty, leftWall, ledge, invisible, rightEdge, -1, 7, 1000};
        Render::LevelPillars level;
        level.resize(14, 12, floor);
        objects.resize(14, 12);
        items.resize(14, 12);
        for (int32_t y = 0; y < level.height(); y++)
            for (int32_t x = 0; x < level.width(); x++)
                level.get(x, y) = kinds[size_t(x * 3 + y * 7) % std::size(kinds)];
        // The wall and the empty pillar carry special frame 0, so specials are drawn even where a
        // pillar has no texture.
        specialMap[wall] = 0;
        specialMap[empty] = 0;
        for (int32_t i = 0; i < 12; i++)
        {
            Render::LevelObject thing;
            // Items 4 and 9 are invalid.
            thing.valid = i % 5 != 4;
            thing.spriteCacheIndex = item;
            if (i % 3 == 0)
                thing.hoverColour = Cel::Colour(200, 40, 90, true);
            // For example, item 3 goes on cell (3, 3).
            items.get(i % 14, (i * 5) % 12).push_back(thing);

            // Objects 5 and 11 are invalid.
            thing.valid = i % 6 != 5;
            thing.spriteCacheIndex = actor;
            // For i = 3 this is (5.75, 2.5), and the object is filed under cell (5, 2) below.
            thing.fractionalPos = Vec2<FixedPoint>(FixedPoint(2 + i % 9) + FixedPoint("0.25") * FixedPoint(i % 4),
                                                   FixedPoint(1 + (i * 7) % 10) + FixedPoint("0.5"));
            objects.get(2 + i % 9, 1 + (i * 7) % 10).push_back(thing);
        }

        // Whole, half and finer fractional cameras, the last near the far corner of the level.
        const Vec2<FixedPoint> cameras[] = {
            {FixedPoint(0), FixedPoint(0)},
            {FixedPoint(7), FixedPoint(6)},
            {FixedPoint("5.5"), FixedPoint("3.25")},
            {FixedPoint("12.75"), FixedPoint("10.125")},
        };
        for (const Vec2<FixedPoint>& camera : cameras)
        {
            CountingSink before;
            // The same level and camera are drawn once with whole groups and once with cropped
            // ones.
            const Picture whole = drawFrame(level, wholeTops, wholeBottoms, camera, before);
            CountingSink after;
            const Picture cropped = drawFrame(level, croppedTops, croppedBottoms, camera, after);
            size_t differing = 0;
            // Starting past the end means this stays there when no pixel differs.
            size_t first = whole.pixels.size();
            for (size_t i = 0; i < whole.pixels.size(); i++)
            {
                if (whole.pixels[i] != cropped.pixels[i])
                {
                    differing++;
                    first = std::min(first, i);
                }
            }
            EXPECT_EQ(differing, 0u) << "camera " << camera.x.str() << ", " << camera.y.str() << ": first at ("
                                     << first % windowWidth << ", " << first / windowWidth << ")";
            // Cropped groups skip empty pillar parts, so they must issue strictly fewer draws.
            EXPECT_LT(after.draws, before.draws);
        }

        // Pillars without a visible part have no texture: the empty and the
        // invisible pillar, the floor's top, the wall's bottom.
        Render::FrameOffset offset;
        EXPECT_EQ(tops.placedFrame(size_t(empty), offset), nullptr);
        EXPECT_EQ(bottoms.placedFrame(size_t(empty), offset), nullptr);
        EXPECT_EQ(tops.placedFrame(size_t(invisible), offset), nullptr);
        EXPECT_EQ(tops.placedFrame(size_t(floor), offset), nullptr);
        EXPECT_EQ(bottoms.placedFrame(size_t(ledge), offset), nullptr);
        // The left wall's top is cropped to its left half, four rows from y 96.
        ASSERT_NE(tops.placedFrame(size_t(leftWall), offset), nullptr);
        EXPECT_EQ(offset, (Render::FrameOffset{0, 96}));
        int32_t width = 0;
        int32_t height = 0;
        // The texture of the left wall's top is measured directly.
        Render::spriteSize(tops.placedFrame(size_t(leftWall), offset), width, height);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 96);
    }

    TEST_F(LevelDrawingGlTest, aTilesetMakesTexturesOnlyForThePillarsItsLevelDraws)
    {
        Fixtures::MinBuilder min(10);
        // 2000 identical pillars of alternating solid tiles.
        for (uint16_t p = 0; p < 2000; p++)
            min.add({1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
        open({RenderTesting::solidFrame(32, 32, 3), RenderTesting::solidFrame(32, 32, 4)}, min);
        Render::SpriteGroup& tops =
            mCache->put(croppedTops, Render::loadTilesetSprite(RenderTesting::tilesCel, minPath, true));
        Render::SpriteGroup& bottoms =
            mCache->put(croppedBottoms, Render::loadTilesetSprite(RenderTesting::tilesCel, minPath, false));
        // One fewer than the pillars added, as in the test above.
        ASSERT_EQ(tops.size(), 1999u);
        // Loading makes no textures at all.
        EXPECT_EQ(texturesIn(tops), 0u);
        EXPECT_EQ(texturesIn(bottoms), 0u);

        // Four pillars named over a level the window shows whole.
        const int32_t named[] = {17, 1500, 17, 3, 1998, 3};
        Render::LevelPillars level;
        level.resize(4, 4, -1);
        objects.resize(4, 4);
        items.resize(4, 4);
        for (int32_t i = 0; i < 6; i++)
            level.get(i % 4, i / 4) = named[i];
        CountingSink sink;
        drawFrame(level, croppedTops, croppedBottoms, Vec2<FixedPoint>(FixedPoint(2), FixedPoint(2)), sink);
        // Repeated pillars share one texture, so there are four, not six.
        EXPECT_EQ(texturesIn(tops), 4u);
        // Tiles outside the level show pillar 0's floor.
        EXPECT_EQ(texturesIn(bottoms), 5u);
        Render::FrameOffset offset;
        for (size_t pillar : {size_t(0), size_t(3), size_t(17), size_t(1500), size_t(1998)})
            EXPECT_NE(bottoms.placedFrame(pillar, offset), nullptr) << pillar;
        // Pillar 2 was never drawn, so asking for it makes its texture.
        EXPECT_NE(tops.placedFrame(2, offset), nullptr);
        EXPECT_EQ(texturesIn(tops), 5u) << "an unused pillar makes its texture when it is first asked for";
    }

    TEST_F(LevelDrawingGlTest, aHostileLevelStopsAtItsTilesetsByteCeilingWithOneLine)
    {
        // Every pillar opaque from top to bottom and distinct in its tiles.
        std::vector<Fixtures::IndexedFrame> tiles;
        // Forty solid tiles of distinct colours.
        for (uint8_t f = 0; f < 40; f++)
            tiles.push_back(RenderTesting::solidFrame(32, 32, uint8_t(f + 1)));
        Fixtures::MinBuilder min(10);
        for (uint16_t p = 0; p < 400; p++)
        {
            std::vector<uint16_t> entries;
            for (uint16_t e = 0; e < 10; e++)
                entries.push_back(uint16_t(1 + (p + e * 7) % 40));
            min.add(entries);
        }
        open(tiles, min);

        // An opaque top is 64 x 128 (4 rows of a 10-entry pillar): 32 KiB.
        const uint64_t topBytes = 64 * 128 * 4;
        // 5.5 tops is 180224 bytes: five tops (163840) fit, and a sixth (196608) would pass the
        // ceiling.
        const uint64_t ceiling = topBytes * 11 / 2;
        Render::SpriteGroup& tops =
            mCache->put(croppedTops, Render::loadTilesetSprite(RenderTesting::tilesCel, minPath, true, ceiling));
        Render::SpriteGroup& bottoms =
            mCache->put(croppedBottoms, Render::loadTilesetSprite(RenderTesting::tilesCel, minPath, false));

        Render::LevelPillars level;
        level.resize(20, 20, 0);
        objects.resize(20, 20);
        items.resize(20, 20);
        for (int32_t y = 0; y < 20; y++)
            for (int32_t x = 0; x < 20; x++)
                level.get(x, y) = x + 20 * y;

        CountingSink sink;
        CaptureStderr();
        drawFrame(level, croppedTops, croppedBottoms, Vec2<FixedPoint>(FixedPoint(10), FixedPoint(10)), sink);
        // The second camera reaches more pillars, but the ceiling was already hit, and the two
        // draws together log only one line.
        drawFrame(level, croppedTops, croppedBottoms, Vec2<FixedPoint>(FixedPoint(3), FixedPoint(15)), sink);
        const std::string messages = GetCapturedStderr();

        EXPECT_EQ(texturesIn(tops), 5u);
        EXPECT_GT(texturesIn(bottoms), 100u) << "the ceiling is the group's own";
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        EXPECT_NE(messages.find(std::string("\"") + minPath + "\""), std::string::npos) << messages;

        // Past the ceiling even a pillar never asked for stays empty.
        Render::FrameOffset offset;
        // Pillar 398 was never asked for, and asking for it now still makes nothing.
        EXPECT_EQ(tops.placedFrame(398, offset), nullptr);
    }
}
