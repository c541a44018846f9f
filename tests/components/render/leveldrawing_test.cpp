#include <components/render/leveldrawing.h>

#include <components/render/render.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{
    /// A cache of numbered handles: group g's frame f is handle g * 1000 + f,
    /// every frame 10 x 20 unless sized otherwise. Records the pins.
    class FakeCache final : public Render::SpriteCacheBase
    {
    public:
        void add(uint32_t index, size_t frames)
        {
            std::vector<void*> handles;
            for (size_t frame = 0; frame < frames; frame++)
                handles.push_back(handle(index, frame));
            mGroups[index] = std::make_unique<Render::SpriteGroup>(std::move(handles), frames);
        }
        /// A group whose frames lie at offsets inside their pillars, frame
        /// `empty` without a texture.
        void addPlaced(uint32_t index, std::vector<Render::FrameOffset> offsets, size_t empty)
        {
            std::vector<void*> handles;
            for (size_t frame = 0; frame < offsets.size(); frame++)
                handles.push_back(frame == empty ? nullptr : handle(index, frame));
            mGroups[index] = std::make_unique<Render::SpriteGroup>(std::move(handles), std::move(offsets), nullptr);
        }
        static void* handle(uint32_t index, size_t frame)
        {
            return reinterpret_cast<void*>(uintptr_t(index) * 1000 + frame);
        }

        Render::SpriteGroup* get(uint32_t index) override
        {
            auto found = mGroups.find(index);
            return found == mGroups.end() ? nullptr : found->second.get();
        }
        void setImmortal(uint32_t index, bool immortal) override { pins.emplace_back(index, immortal); }

        std::vector<std::pair<uint32_t, bool>> pins;

    private:
        std::map<uint32_t, std::unique_ptr<Render::SpriteGroup>> mGroups;
    };

    /// Records every draw; sizes come from `sizes`, else 10 x 20.
    class RecordingSink final : public Render::SpriteSink
    {
    public:
        struct Draw
        {
            uintptr_t sprite;
            int32_t x;
            int32_t y;
            std::optional<Cel::Colour> highlight;
            bool operator==(const Draw&) const = default;
        };

        void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) override
        {
            draws.push_back(Draw{reinterpret_cast<uintptr_t>(sprite), x, y, highlight});
        }
        void spriteSize(void* const& sprite, int32_t& width, int32_t& height) override
        {
            auto found = sizes.find(reinterpret_cast<uintptr_t>(sprite));
            width = found == sizes.end() ? 10 : found->second.first;
            height = found == sizes.end() ? 20 : found->second.second;
        }

        std::vector<Draw> draws;
        std::map<uintptr_t, std::pair<int32_t, int32_t>> sizes;
    };

    std::ostream& operator<<(std::ostream& out, const RecordingSink::Draw& draw)
    {
        return out << "{" << draw.sprite << " at " << draw.x << ", " << draw.y << (draw.highlight ? " lit" : "") << "}";
    }

    constexpr uint32_t tops = 1;
    constexpr uint32_t bottoms = 2;
    constexpr uint32_t special = 3;
    constexpr uint32_t actor = 4;

    Vec2<FixedPoint> at(const char* x, const char* y)
    {
        return Vec2<FixedPoint>(FixedPoint(x), FixedPoint(y));
    }

    /// A level of `size` x `size` cells, every cell pillar 0, with grids of its size.
    struct LevelDrawing : testing::Test
    {
        LevelDrawing()
        {
            Render::WIDTH = 1280;
            Render::HEIGHT = 960;
            cache.add(tops, 4);
            cache.add(bottoms, 4);
            cache.add(special, 2);
            cache.add(actor, 8);
            resize(8);
        }

        void resize(int32_t size)
        {
            level.resize(size, size, 0);
            objects.resize(size, size);
            items.resize(size, size);
        }

        void draw(const Vec2<FixedPoint>& camera = {})
        {
            sink.draws.clear();
            Render::drawLevel(level, tops, bottoms, special, specialMap, cache, sink, objects, items, camera);
        }

        /// Draws of one group, in order.
        std::vector<RecordingSink::Draw> drawsOf(uint32_t group) const
        {
            std::vector<RecordingSink::Draw> result;
            for (const RecordingSink::Draw& d : sink.draws)
                if (d.sprite / 1000 == group)
                    result.push_back(d);
            return result;
        }

        FakeCache cache;
        RecordingSink sink;
        Render::LevelPillars level;
        Render::LevelObjects objects;
        Render::LevelObjects items;
        std::map<int32_t, int32_t> specialMap;
    };

    TEST(LevelGeometry, theCameraGivesTheScreenOffset)
    {
        Render::WIDTH = 1280;
        Render::HEIGHT = 960;
        struct
        {
            Vec2<FixedPoint> camera;
            Vec2<int32_t> offset;
        } cases[] = {
            {at("0", "0"), {640, 408}},
            {at("10.5", "3.25"), {408, 188}},
            // floor, not truncation: a camera just below 0 moves the view by a pixel.
            {at("0.01", "0"), {640, 408}},
            {at("-0.01", "0"), {641, 409}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Render::worldToScreenVector(c.camera), c.offset) << c.camera.x.str() << ", " << c.camera.y.str();
    }

    TEST(LevelGeometry, aScreenPointGivesItsTileAndTheSideOfTheDiamond)
    {
        using Render::DiamondSide;
        struct
        {
            Vec2<int32_t> screen;
            Vec2<int32_t> tile;
            DiamondSide side;
        } cases[] = {
            {{0, 0}, {0, 0}, DiamondSide::Left},
            {{10, 10}, {0, 0}, DiamondSide::Right},
            {{-10, 10}, {0, 0}, DiamondSide::Left},
            {{0, 40}, {1, 1}, DiamondSide::Left},
            {{32, 16}, {1, 0}, DiamondSide::Left},
            // Quotients truncate toward zero: just left of or above the origin is tile 0.
            {{-10, 0}, {0, 0}, DiamondSide::Left},
            {{0, -5}, {0, 0}, DiamondSide::Left},
            {{-128 - 640, -64 - 408}, {-26, -2}, DiamondSide::Left},
            {{INT32_MIN, INT32_MAX}, {33554431, 100663295}, DiamondSide::Left},
        };
        for (const auto& c : cases)
        {
            Render::TileUnderPoint under = Render::getTileFromScreenCoords(c.screen, {0, 0});
            EXPECT_EQ(under.tile, c.tile) << c.screen.x << ", " << c.screen.y;
            EXPECT_EQ(under.side, c.side) << c.screen.x << ", " << c.screen.y;
        }
        Render::WIDTH = 1280;
        Render::HEIGHT = 960;
        EXPECT_EQ(Render::getTileByScreenPos(640, 408, {}).side, DiamondSide::Left);
        EXPECT_EQ(Render::getTileByScreenPos(641, 408, {}).side, DiamondSide::Right);
        EXPECT_EQ(Render::getTileByScreenPos(641, 408, {}).tile, Vec2<int32_t>(0, 0));
    }

    TEST_F(LevelDrawing, theFloorPassDrawsEveryPillarThatCanReachTheWindowOnce)
    {
        resize(100);
        draw();
        std::vector<RecordingSink::Draw> floor = drawsOf(bottoms);
        // 39 rows of two half-rows of 23 tiles, inside the level or not.
        ASSERT_EQ(floor.size(), 1794u);
        // The walk starts at tile (-26, -2) + (1, 0), anchored at (-96, -24).
        EXPECT_EQ(floor.front(), (RecordingSink::Draw{2000, -96 - 32, -24 - 224, std::nullopt}));
        // Tile (0, 0) is anchored at (640, 408): its pillar at (608, 184).
        EXPECT_NE(std::find(floor.begin(), floor.end(), RecordingSink::Draw{2000, 608, 184, std::nullopt}),
                  floor.end());
        // The last half-row ends at anchor x 1344, row y 1176 + 32.
        EXPECT_EQ(floor.back().x, 1344 - 32);
        EXPECT_EQ(floor.back().y, 1176 + 32 - 224);
        // Tops only where the level is: the tiles of the walk with x and y in [0, 100).
        EXPECT_LT(drawsOf(tops).size(), floor.size());
        EXPECT_GT(drawsOf(tops).size(), 0u);
    }

    TEST_F(LevelDrawing, tilesOutsideTheLevelShowFrameZeroOfTheBottomsAndNoTop)
    {
        level.resize(8, 8, 3);
        draw(at("4", "4"));
        size_t outside = 0;
        size_t inside = 0;
        for (const RecordingSink::Draw& d : drawsOf(bottoms))
            (d.sprite == 2000 ? outside : inside)++;
        EXPECT_EQ(inside, 64u);
        // At this camera the walk starts at tile (-22, 1), its rows at y -56:
        // 39 rows of half-rows of 23 and 22 tiles.
        EXPECT_EQ(outside, 39u * 45u - 64u);
        EXPECT_EQ(drawsOf(tops).size(), 64u);
        for (const RecordingSink::Draw& d : drawsOf(tops))
            EXPECT_EQ(d.sprite, 1003u);
    }

    TEST_F(LevelDrawing, noGroupAndNoFrameIsTrusted)
    {
        // A pillar past the tops' and bottoms' frames, one of -1, one far off.
        level.get(1, 1) = 4;
        level.get(2, 2) = -1;
        level.get(3, 3) = INT32_MAX;
        specialMap = {{0, 5}, {1, -1}};
        items.get(1, 1).push_back(Render::LevelObject{true, int32_t(actor), 8, {}, std::nullopt});
        items.get(1, 1).push_back(Render::LevelObject{true, int32_t(actor), -1, {}, std::nullopt});
        items.get(1, 1).push_back(Render::LevelObject{true, 99, 0, {}, std::nullopt});
        objects.get(1, 1).push_back(Render::LevelObject{true, int32_t(actor), INT32_MIN, {}, std::nullopt});
        objects.get(1, 1).push_back(Render::LevelObject{true, 0, 0, {}, std::nullopt});
        draw();
        EXPECT_TRUE(drawsOf(actor).empty());
        EXPECT_TRUE(drawsOf(special).empty());
        EXPECT_EQ(drawsOf(tops).size(), 61u);

        // A bottoms group without frames draws no floor, not even outside.
        cache.add(bottoms, 0);
        draw();
        EXPECT_TRUE(drawsOf(bottoms).empty());
        // No tops at all: the items and objects still stand.
        items.get(1, 1).push_back(Render::LevelObject{false, int32_t(actor), 2, {}, std::nullopt});
        Render::drawLevel(level, 77, 78, 79, specialMap, cache, sink, objects, items, {});
        EXPECT_EQ(drawsOf(actor).size(), 1u);
    }

    TEST_F(LevelDrawing, pillarTexturesGoToTheirOffsetInsideThePillarAndEmptyOnesAreNotDrawn)
    {
        cache.addPlaced(tops, {{0, 96}, {12, 40}, {0, 0}}, 2);
        cache.addPlaced(bottoms, {{3, 224}, {0, 0}, {1, 230}}, 1);
        level.resize(3, 1, 0);
        level.get(1, 0) = 1;
        level.get(2, 0) = 2;
        specialMap = {{2, 1}};
        draw();
        // Tile (x, 0) is anchored at (640 + 32x, 408 + 16x), its pillar 32 left and 224 up.
        EXPECT_EQ(drawsOf(tops), (std::vector<RecordingSink::Draw>{{1000, 608 + 0, 184 + 96, std::nullopt},
                                                                   {1001, 640 + 12, 200 + 40, std::nullopt}}));
        // Pillar 1 has no floor; outside the level pillar 0's floor stands at its offset too.
        const std::vector<RecordingSink::Draw> floor = drawsOf(bottoms);
        EXPECT_EQ(std::count(floor.begin(), floor.end(), RecordingSink::Draw{2000, 608 + 3, 184 + 224, std::nullopt}),
                  1);
        EXPECT_EQ(std::count_if(floor.begin(), floor.end(), [](const auto& d) { return d.sprite == 2001; }), 0);
        EXPECT_EQ(std::count(floor.begin(), floor.end(), RecordingSink::Draw{2002, 672 + 1, 216 + 230, std::nullopt}),
                  1);
        // An empty top still carries its special sprite: 10 x 20 standing on (704, 440).
        EXPECT_EQ(drawsOf(special), (std::vector<RecordingSink::Draw>{{3001, 704 - 5, 440 + 32 - 20, std::nullopt}}));
    }

    TEST_F(LevelDrawing, pass2DrawsTopSpecialItemsThenValidObjectsOfEachTile)
    {
        level.get(3, 4) = 1;
        specialMap = {{1, 1}};
        sink.sizes[3001] = {30, 40};
        const Cel::Colour lit(185, 170, 119, true);
        // Items stand on the anchor whatever their position; invalid objects are left out.
        items.get(3, 4).push_back(Render::LevelObject{false, int32_t(actor), 2, at("7", "7"), lit});
        objects.get(3, 4).push_back(Render::LevelObject{true, int32_t(actor), 5, at("3.5", "4.0"), std::nullopt});
        objects.get(3, 4).push_back(Render::LevelObject{false, int32_t(actor), 6, at("3", "4"), std::nullopt});
        draw();

        // Tile (3, 4) is anchored at (-32 + 640, 112 + 408).
        const Vec2<int32_t> anchor(608, 520);
        auto top = std::find(sink.draws.begin(), sink.draws.end(),
                             RecordingSink::Draw{1001, anchor.x - 32, anchor.y - 224, std::nullopt});
        ASSERT_NE(top, sink.draws.end());
        std::vector<RecordingSink::Draw> after(top, top + 4);
        EXPECT_EQ(after, (std::vector<RecordingSink::Draw>{
                             {1001, anchor.x - 32, anchor.y - 224, std::nullopt},
                             {3001, anchor.x - 15, anchor.y + 32 - 40, std::nullopt},
                             {4002, anchor.x - 5, anchor.y + 32 - 20, lit},
                             // The object stands on S = (-16 + 640, 120 + 408).
                             {4005, 624 - 5, 528 + 32 - 20, std::nullopt},
                         }));
        EXPECT_EQ(drawsOf(actor).size(), 2u);
        EXPECT_EQ(drawsOf(special).size(), 1u);
    }

    TEST_F(LevelDrawing, aCellWithoutPillarStillDrawsItsItemsAndObjects)
    {
        level.get(2, 2) = -1;
        items.get(2, 2).push_back(Render::LevelObject{true, int32_t(actor), 0, {}, std::nullopt});
        objects.get(2, 2).push_back(Render::LevelObject{true, int32_t(actor), 1, at("2", "2"), std::nullopt});
        draw();
        EXPECT_EQ(drawsOf(tops).size(), 63u);
        EXPECT_EQ(drawsOf(actor).size(), 2u);
        // The floor of (2, 2) is missing too.
        EXPECT_EQ(drawsOf(bottoms).size(), 1794u - 1u);
    }

    TEST_F(LevelDrawing, theTopsArePinnedForTheSecondPassOnlyAndGridsOfAnotherSizeHoldNothing)
    {
        objects.resize(2, 2);
        items.resize(0, 0);
        objects.get(1, 1).push_back(Render::LevelObject{true, int32_t(actor), 1, at("1", "1"), std::nullopt});
        draw();
        EXPECT_EQ(cache.pins, (std::vector<std::pair<uint32_t, bool>>{{tops, true}, {tops, false}}));
        EXPECT_EQ(drawsOf(actor).size(), 1u);
    }
}
