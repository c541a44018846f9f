/*
 * Tests SpriteCache on its own, with a StubSpriteLoader that serves sources by path and logs each
 * load and each destroyed frame. A request is a path followed by &-separated options. get(request)
 * registers a group and fixes its frame sizes without loading, while get(index) and setImmortal
 * load its textures, which is when the loader's log grows. The eviction cases check the cache's
 * two limits, a count of groups and an optional budget of texture bytes. They also check how
 * pinned groups survive eviction and the single stderr line each refusal prints.
 */
#include <apps/ombrevel/kzrender/spritecache.h>

#include <components/render/spritegroup.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using KzRenderTesting::StubSpriteLoader;
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    using Handles = std::vector<std::pair<uint32_t, uint32_t>>;

    class SpriteCacheTest : public testing::Test
    {
    protected:
        SpriteCacheTest()
        {
            // Sizes are width by height: 42 x 336 is eight 42-pixel bands, 42 x 337 one pixel
            // taller, and three.cel has three frames of differing size.
            loader.setSource("ui_art/focus42.pcx", {{42, 336}});
            loader.setSource("ui_art/tall.pcx", {{42, 337}});
            loader.setSource("data/three.cel", {{13, 11}, {10, 12}, {8, 9}});
            loader.setSource("data/one.pcx", {{5, 7}});
        }

        StubSpriteLoader loader;
        // At most 1024 groups, with no byte budget given.
        KzRender::SpriteCache cache{1024, loader};
    };

    TEST_F(SpriteCacheTest, theSameRequestIsOneGroupAndOtherOptionsOnTheSamePathAnother)
    {
        KzRender::KzSpriteGroup* first = cache.get("data/one.pcx");
        EXPECT_EQ(cache.get("data/one.pcx"), first);
        // Options make a different request, so the same file with a colour key gets its own group
        // and the next index. Indices start at 1.
        KzRender::KzSpriteGroup* keyed = cache.get("data/one.pcx&trans=0,255,0");
        EXPECT_NE(keyed, first);
        EXPECT_EQ(first->spriteCacheIndex, 1u);
        EXPECT_EQ(keyed->spriteCacheIndex, 2u);
        EXPECT_EQ(cache.getPathForIndex(2), "data/one.pcx&trans=0,255,0");
    }

    TEST_F(SpriteCacheTest, registeringRecordsTheFrameSizesEachOptionGives)
    {
        // vanim=42 cuts a one-frame source into bands 42 high: 336 / 42 = 8 frames, and 337 gives
        // 9, the partial band recorded as a full 42 x 42 frame. convertToSingleTexture lays the
        // three frames side by side: 13 + 10 + 8 = 31 wide and as tall as the tallest, 12.
        struct Case
        {
            std::string request;
            std::vector<int32_t> widths;
            std::vector<int32_t> heights;
        } cases[] = {
            {"ui_art/focus42.pcx&trans=0,255,0&vanim=42", std::vector<int32_t>(8, 42), std::vector<int32_t>(8, 42)},
            {"ui_art/tall.pcx&vanim=42", std::vector<int32_t>(9, 42), std::vector<int32_t>(9, 42)},
            {"data/three.cel&convertToSingleTexture", {31}, {12}},
            {"data/three.cel", {13, 10, 8}, {11, 12, 9}},
            // Loading options leave the source's sizes.
            {"data/one.pcx&resize=100x100&tileSize=5x7", {5}, {7}},
            {"data/one.pcx&generateTiledTexture=64x64", {5}, {7}},
            // A band height of 0, a bare option and an unknown one are as if absent.
            {"data/one.pcx&vanim=0", {5}, {7}},
            {"data/one.pcx&vanim", {5}, {7}},
            {"data/one.pcx&sparkle=3", {5}, {7}},
            {"data/one.pcx&&", {5}, {7}},
            // A source that cannot be read has no frames.
            {"data/missing.pcx", {}, {}},
        };
        for (const Case& c : cases)
        {
            KzRender::KzSpriteGroup* group = cache.get(c.request);
            EXPECT_EQ(group->animLength, int32_t(c.widths.size())) << c.request;
            EXPECT_EQ(group->frameWidths, c.widths) << c.request;
            EXPECT_EQ(group->frameHeights, c.heights) << c.request;
            // Each frame handle pairs the group's index with the frame number, so a group of n
            // frames holds (index, 0) up to (index, n - 1).
            Handles handles;
            for (uint32_t frame = 0; frame < c.widths.size(); frame++)
                handles.emplace_back(group->spriteCacheIndex, frame);
            EXPECT_EQ(group->frameHandles, handles) << c.request;
        }
    }

    TEST_F(SpriteCacheTest, vanimOnASourceWithoutExactlyOneFrameRegistersNoFramesWithOneLine)
    {
        // Banding needs exactly one source frame. three.cel has three and the missing source none,
        // so each registers as empty and prints exactly one line.
        for (const char* request : {"data/three.cel&vanim=4", "data/missing.pcx&vanim=4"})
        {
            CaptureStderr();
            KzRender::KzSpriteGroup* group = cache.get(request);
            std::string output = GetCapturedStderr();
            EXPECT_EQ(group->animLength, 0) << request;
            EXPECT_TRUE(group->frameWidths.empty()) << request;
            EXPECT_TRUE(group->frameHandles.empty()) << request;
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        }
    }

    TEST_F(SpriteCacheTest, tilesetTopAndBottomAreTwoIndicesWithoutFramesOrPaths)
    {
        // One pair of files gives two groups, tops and bottoms, each found again by the same three
        // arguments.
        KzRender::KzSpriteGroup* top = cache.getTileset("levels/towndata/town.cel", "levels/towndata/town.min", true);
        KzRender::KzSpriteGroup* bottom =
            cache.getTileset("levels/towndata/town.cel", "levels/towndata/town.min", false);
        EXPECT_NE(top->spriteCacheIndex, bottom->spriteCacheIndex);
        EXPECT_EQ(cache.getTileset("levels/towndata/town.cel", "levels/towndata/town.min", true), top);
        EXPECT_EQ(top->animLength, 0);
        EXPECT_EQ(bottom->animLength, 0);
        EXPECT_TRUE(top->frameHandles.empty());
        // A tileset group has no request path, so getPathForIndex gives an empty string for it,
        // just as for index 0.
        EXPECT_EQ(cache.getPathForIndex(top->spriteCacheIndex), "");
        EXPECT_EQ(cache.getPathForIndex(0), "");

        // Loading by index is what reaches the loader, which logs both files and the half asked
        // for.
        ASSERT_NE(cache.get(bottom->spriteCacheIndex), nullptr);
        EXPECT_EQ(loader.loads.back(), "tileset levels/towndata/town.cel levels/towndata/town.min bottom");
    }

    TEST_F(SpriteCacheTest, loadingPicksTheLoaderByTheOptionsVanimFirst)
    {
        // The log shows which loader ran. vanim beats every other option, and
        // convertToSingleTexture beats generateTiledTexture. A resize read after
        // generateTiledTexture makes a resize at the later size. Otherwise the plain sprite loader
        // runs, with an optional colour key. A trans part that does not read as a number counts as
        // 0, so " 7,x8," gives 7,0,0. A resize without tileSize uses 0x0, and an empty path still
        // bands.
        struct Case
        {
            std::string request;
            std::string load;
        } cases[] = {
            {"data/one.pcx", "sprite data/one.pcx"},
            {"data/one.pcx&trans=0,255,0", "sprite data/one.pcx trans 0,255,0"},
            {"data/one.pcx&trans= 7,x8,", "sprite data/one.pcx trans 7,0,0"},
            {"ui_art/focus42.pcx&trans=0,255,0&vanim=42", "vanim ui_art/focus42.pcx 42 trans 0,255,0"},
            {"data/one.pcx&resize=64x32&vanim=3", "vanim data/one.pcx 3"},
            {"data/one.pcx&resize=64x32&tileSize=8x4&trans=1,2,3", "resize data/one.pcx 64x32 tile 8x4 trans 1,2,3"},
            {"data/one.pcx&resize=64x32", "resize data/one.pcx 64x32 tile 0x0"},
            {"data/three.cel&convertToSingleTexture&generateTiledTexture=9x9", "single data/three.cel"},
            {"data/one.pcx&generateTiledTexture=64x48", "tiled data/one.pcx 64x48"},
            // The last size read is the one used.
            {"data/one.pcx&generateTiledTexture=64x48&resize=10x20", "resize data/one.pcx 10x20 tile 0x0"},
            {"data/one.pcx&vanim=0", "sprite data/one.pcx"},
            // A band height of 0 is absent, here as when registering.
            {"ui_art/focus42.pcx&vanim=42&vanim=0", "vanim ui_art/focus42.pcx 42"},
            {"data/one.pcx&vanim", "sprite data/one.pcx"},
            {"&vanim=5", "vanim  5"},
        };
        for (const Case& c : cases)
        {
            // Registering never loads, so the inner get only finds the index and the outer get
            // makes the load whose log line is checked.
            ASSERT_NE(cache.get(cache.get(c.request)->spriteCacheIndex), nullptr) << c.request;
            EXPECT_EQ(loader.loads.back(), c.load) << c.request;
        }
    }

    TEST_F(SpriteCacheTest, sizesAboveTheTextureBoundAreIgnoredWithOneLine)
    {
        // The bound is 4096. A width, height or band height above it makes the option count as
        // absent, so the plain sprite loader runs and one line is printed. That holds even for a
        // value too large for 32 bits, while 4096 x 4096 itself passes.
        struct Case
        {
            std::string request;
            std::string load;
        } cases[] = {
            {"data/one.pcx&resize=4097x16&tileSize=1x1", "sprite data/one.pcx"},
            {"data/one.pcx&resize=16x99999999999&tileSize=1x1", "sprite data/one.pcx"},
            {"data/one.pcx&generateTiledTexture=16x4097", "sprite data/one.pcx"},
            {"data/one.pcx&vanim=4097", "sprite data/one.pcx"},
            {"data/one.pcx&generateTiledTexture=4096x4096", "tiled data/one.pcx 4096x4096"},
        };
        for (const Case& c : cases)
        {
            KzRender::KzSpriteGroup* group = cache.get(c.request);
            CaptureStderr();
            // Only the load is captured, so the counted line comes from loading and not from
            // registering.
            cache.get(group->spriteCacheIndex);
            std::string output = GetCapturedStderr();
            EXPECT_EQ(loader.loads.back(), c.load) << c.request;
            const bool ignored = c.load == "sprite data/one.pcx";
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), ignored ? 1 : 0) << c.request << output;
        }
        // A band height above the bound registers as absent too.
        EXPECT_EQ(cache.get("data/one.pcx&vanim=4097")->frameHeights, std::vector<int32_t>{7});
    }

    TEST_F(SpriteCacheTest, anIndexThatNamesNothingIsNullWithOneLineUntilEvicted)
    {
        CaptureStderr();
        // Index 0 and an unused index both give null; the second request for 0 prints nothing
        // more.
        EXPECT_EQ(cache.get(uint32_t(0)), nullptr);
        EXPECT_EQ(cache.get(uint32_t(0)), nullptr);
        EXPECT_EQ(cache.get(uint32_t(77)), nullptr);
        EXPECT_EQ(GetCapturedStderr(), "ERROR INVALID SPRITE CACHE REQUEST 0\nERROR INVALID SPRITE CACHE REQUEST 77\n");
    }

    TEST(SpriteCacheEvictionTest, aFullCacheFreesTheLeastRecentlyUsedUnpinnedEntry)
    {
        StubSpriteLoader loader;
        std::vector<uint32_t> indices;
        KzRender::SpriteCache cache(1024, loader);
        // Registering 1026 paths loads nothing; only the loads below take slots.
        for (int i = 0; i < 1026; i++)
        {
            std::string path = "data/" + std::to_string(i) + ".pcx";
            loader.setSource(path, {{1, 1}});
            indices.push_back(cache.get(path)->spriteCacheIndex);
        }
        std::vector<void*> firstFrames;
        // Loads the first 1024 groups, filling the cache to its limit. The first frame of each is
        // kept so that a destroyed frame can be matched to its group.
        for (int i = 0; i < 1024; i++)
            firstFrames.push_back((*cache.get(indices[size_t(i)]))[0]);
        EXPECT_EQ(cache.size(), 1024u);

        // Index 0 is used again and index 1 pinned: index 2 is the next to go.
        cache.get(indices[0]);
        cache.setImmortal(indices[1], true);
        // The 1025th load needs a slot, so exactly one group is destroyed and the count stays at
        // 1024.
        cache.get(indices[1024]);
        ASSERT_EQ(loader.destroyed.size(), 1u);
        EXPECT_EQ(loader.destroyed[0], firstFrames[2]);
        EXPECT_EQ(cache.size(), 1024u);

        // Unpinned after any number of pins, it can go again.
        cache.setImmortal(indices[1], true);
        cache.setImmortal(indices[1], false);
        // Touching indices 3 to 1024 and then 0 leaves index 1 the least recently used, so the
        // next load, of index 1025, evicts it.
        for (size_t i = 3; i < 1025; i++)
            cache.get(indices[i]);
        cache.get(indices[0]);
        cache.get(indices[1025]);
        ASSERT_EQ(loader.destroyed.size(), 2u);
        EXPECT_EQ(loader.destroyed[1], firstFrames[1]);
    }

    TEST(SpriteCacheEvictionTest, clearReleasesEveryLoadedGroupOnce)
    {
        StubSpriteLoader loader;
        loader.setSource("a.pcx", {{1, 1}});
        loader.setSource("b.pcx", {{1, 1}});
        KzRender::SpriteCache cache(8, loader);
        // a is loaded by index and b by being pinned, while index 99 names nothing. clear destroys
        // each of the two loaded groups once, pinned or not.
        cache.get(cache.get("a.pcx")->spriteCacheIndex);
        cache.setImmortal(cache.get("b.pcx")->spriteCacheIndex, true);
        CaptureStderr();
        cache.get(uint32_t(99));
        GetCapturedStderr();
        cache.clear();
        EXPECT_EQ(loader.destroyed.size(), 2u);
    }

    TEST(SpriteCacheEvictionTest, movingAnUncachedIndexToTheFrontThrows)
    {
        StubSpriteLoader loader;
        KzRender::SpriteCache cache(8, loader);
        // moveToFront on an index not in the cache throws std::out_of_range rather than doing
        // nothing.
        EXPECT_THROW(cache.moveToFront(3), std::out_of_range);
    }

    TEST(SpriteCacheEvictionTest, texturesBeyondTheByteBudgetEvictOrAreRefusedWithOneLine)
    {
        // A budget of 1000 bytes; each 10 x 10 source holds 400 of them.
        struct Case
        {
            const char* what;
            std::vector<std::string> pinned; ///< loaded first, then pinned
            std::vector<std::string> loaded; ///< then loaded in order
            std::string last;                ///< then this one
            bool lastLoads;
            uint64_t bytesAfter;
            size_t destroyedAfter;
        } cases[] = {
            {"the least recently used goes", {}, {"a", "b"}, "c", true, 800, 1},
            {"a pinned group stays, the unpinned one goes", {"a"}, {"b"}, "c", true, 800, 1},
            {"only pinned groups: refused", {"a", "b"}, {}, "c", false, 800, 1},
            {"larger than the whole budget: refused, nothing evicted", {}, {"a", "b"}, "huge", false, 800, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            StubSpriteLoader loader;
            loader.setDefaultSource({{10, 10}});
            loader.setSource("huge", {{20, 20}});
            // At 4 bytes a pixel a 10 x 10 source is 400 bytes, so two fit the 1000-byte budget
            // and a third must evict or be refused. huge is 20 x 20, or 1600 bytes, more than the
            // whole budget. A refused group is still released, which is why every case ends with
            // one destruction.
            KzRender::SpriteCache cache(1024, loader, 1000);
            // Registers the name, which takes the default 10 x 10 source unless set otherwise, and
            // returns its index; a repeated name gives the same group.
            auto indexOf = [&](const std::string& name) { return cache.get(name)->spriteCacheIndex; };
            // Pinning loads each group as well, so the pinned ones hold their bytes before the
            // others are loaded.
            for (const std::string& name : c.pinned)
                cache.setImmortal(indexOf(name), true);
            for (const std::string& name : c.loaded)
                ASSERT_NE(cache.get(indexOf(name)), nullptr);
            CaptureStderr();
            Render::SpriteGroup* last = cache.get(indexOf(c.last));
            const std::string output = GetCapturedStderr();
            EXPECT_EQ(last != nullptr, c.lastLoads);
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), c.lastLoads ? 0 : 1) << output;
            // Whatever the case, the bytes held never exceed the budget.
            EXPECT_LE(cache.bytes(), 1000u);
            EXPECT_EQ(cache.bytes(), c.bytesAfter);
            EXPECT_EQ(loader.destroyed.size(), c.destroyedAfter);
        }
    }

    TEST(SpriteCacheEvictionTest, tilesetPillarsMadeOnTheirFirstDrawStayOutsideTheBudget)
    {
        // Room for two 64 x 256 sprites; the tile set's two pillars are as large.
        constexpr uint64_t sprite = 64 * 256 * 4;
        StubSpriteLoader loader;
        loader.setTilesetPillars(2);
        loader.setDefaultSource({{64, 256}});
        KzRender::SpriteCache cache(1024, loader, 2 * sprite);
        ASSERT_NE(cache.get(cache.get("a")->spriteCacheIndex), nullptr);
        Render::SpriteGroup* pillars = cache.get(cache.getTileset("t.cel", "t.min", true)->spriteCacheIndex);
        ASSERT_NE(pillars, nullptr);
        ASSERT_EQ(pillars->size(), 2u);
        // The tileset group has one slot per pillar, empty until that pillar is first placed.
        EXPECT_EQ((*pillars)[0], nullptr) << "no pillar is made before it is drawn";
        EXPECT_EQ(cache.bytes(), sprite) << "the tile set counts nothing when loaded";

        Render::FrameOffset offset;
        // placedFrame makes each pillar on demand at the source's 64 x 256.
        for (size_t pillar = 0; pillar < 2; pillar++)
            EXPECT_EQ(loader.sizeOf(pillars->placedFrame(pillar, offset)), (StubSpriteLoader::Size{64, 256}));
        EXPECT_EQ(cache.bytes(), sprite) << "nor for the pillars it drew";

        // Four sprites' worth of textures are held, yet one more fits the budget.
        ASSERT_NE(cache.get(cache.get("b")->spriteCacheIndex), nullptr);
        // a and b fill the budget exactly at 131072 bytes with nothing evicted, because the
        // pillars' textures are not counted.
        EXPECT_EQ(cache.bytes(), 2 * sprite);
        EXPECT_TRUE(loader.destroyed.empty());
    }

    TEST(SpriteCacheEvictionTest, aGroupThatCannotFitBesideThePinnedOnesIsRefusedAndEvictsNothing)
    {
        // A budget of 1000 bytes: "pinned" holds 400 of them, "s1" and "s2" 4
        // each, "big" 700 (room only if "pinned" went) and "huge" 1600.
        struct Case
        {
            // big is 25 x 7 x 4 = 700 bytes, which with pinned's 400 would pass 1000, so room
            // could come only from evicting pinned. huge is 20 x 20 x 4 = 1600. A maxSize of 3
            // makes the group count full too once pinned, s1 and s2 are held.
            const char* what;
            uint32_t maxSize;
            std::string last;
        } cases[] = {
            {"too large beside the pinned group", 1024, "big"},
            {"too large beside the pinned group, the count full", 3, "big"},
            {"larger than the whole budget, the count full", 3, "huge"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            StubSpriteLoader loader;
            loader.setSource("pinned", {{10, 10}});
            loader.setSource("s1", {{1, 1}});
            loader.setSource("s2", {{1, 1}});
            loader.setSource("big", {{25, 7}});
            loader.setSource("huge", {{20, 20}});
            KzRender::SpriteCache cache(c.maxSize, loader, 1000);
            auto indexOf = [&](const std::string& name) { return cache.get(name)->spriteCacheIndex; };
            cache.setImmortal(indexOf("pinned"), true);
            Render::SpriteGroup* s1 = cache.get(indexOf("s1"));
            Render::SpriteGroup* s2 = cache.get(indexOf("s2"));
            ASSERT_NE(s1, nullptr);
            ASSERT_NE(s2, nullptr);
            // The load count is kept to show that the later gets of s1 and s2 do not load them
            // again.
            const size_t loads = loader.loads.size();

            CaptureStderr();
            EXPECT_EQ(cache.get(indexOf(c.last)), nullptr);
            const std::string output = GetCapturedStderr();
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
            // The line names the refused group's index.
            EXPECT_NE(output.find("Refusing sprite " + std::to_string(indexOf(c.last))), std::string::npos) << output;
            EXPECT_EQ(loader.destroyed.size(), 1u) << "only the refused group is released";

            // Both unpinned groups stay as they were, not loaded again.
            EXPECT_EQ(cache.get(indexOf("s1")), s1);
            EXPECT_EQ(cache.get(indexOf("s2")), s2);
            // Only the refused load added to the log.
            EXPECT_EQ(loader.loads.size(), loads + 1);
            EXPECT_EQ(cache.size(), 3u);
            // 400 + 4 + 4 = 408: the refused group's bytes were never counted.
            EXPECT_EQ(cache.bytes(), 408u);
        }
    }

    TEST(SpriteCacheEvictionTest, aRefusedGroupIsNotLoadedAgainUntilThePinnedOnesLeaveItRoom)
    {
        StubSpriteLoader loader;
        loader.setSource("pinned", {{10, 10}});
        loader.setSource("big", {{25, 7}});
        KzRender::SpriteCache cache(1024, loader, 1000);
        const uint32_t pinned = cache.get("pinned")->spriteCacheIndex;
        const uint32_t big = cache.get("big")->spriteCacheIndex;
        // A tileset holds no bytes when it is loaded; the level drawer pins
        // and releases its tops every frame.
        const uint32_t tops = cache.getTileset("l1.cel", "l1.min", true)->spriteCacheIndex;
        // Pinning loads pinned; big is registered but not loaded yet.
        cache.setImmortal(pinned, true);
        CaptureStderr();
        // The first refusal prints the line. The repeats below, including after a second pin of
        // the same group, neither load big again nor print anything.
        EXPECT_EQ(cache.get(big), nullptr);
        EXPECT_EQ(cache.get(big), nullptr);
        cache.setImmortal(pinned, true);
        EXPECT_EQ(cache.get(big), nullptr);
        // The tops are pinned and released each pass as a level drawer would. They hold no bytes,
        // so the room left does not change and big stays refused without a new load.
        for (int frame = 0; frame < 5; frame++)
        {
            cache.setImmortal(tops, true);
            EXPECT_EQ(cache.get(big), nullptr) << frame;
            cache.setImmortal(tops, false);
        }
        EXPECT_EQ(GetCapturedStderr(), "Refusing sprite 2: its 700 bytes of textures do not fit beside 400 bytes of "
                                       "pinned ones (largest 1000)\n");
        // big was tried once and the tileset was loaded by its first pin.
        EXPECT_EQ(loader.loads, (std::vector<std::string>{"sprite pinned", "sprite big", "tileset l1.cel l1.min top"}));

        // Released, the pinned group may go to make room.
        cache.setImmortal(pinned, false);
        // With its pin gone, pinned is evicted for big: bytes drop to 700 and big is loaded a
        // second time.
        ASSERT_NE(cache.get(big), nullptr);
        EXPECT_EQ(cache.bytes(), 700u);
        EXPECT_EQ(loader.loads.back(), "sprite big");
        EXPECT_EQ(loader.loads.size(), 4u);
    }

    TEST(SpriteCacheEvictionTest, aCacheFullOfPinnedGroupsRefusesTheNextWithOneLine)
    {
        StubSpriteLoader loader;
        loader.setDefaultSource({{1, 1}});
        // Room for two groups, with no byte budget given.
        KzRender::SpriteCache cache(2, loader);
        cache.setImmortal(cache.get("a")->spriteCacheIndex, true);
        // With a pinned and a group inserted under index 100, both slots are taken, and the
        // refusals below show both count as pinned.
        cache.directInsert(std::make_unique<Render::SpriteGroup>(), 100);
        CaptureStderr();
        // Loading b finds nothing it may evict, and inserting at 101 is refused too; each prints
        // one line and the size stays 2.
        EXPECT_EQ(cache.get(cache.get("b")->spriteCacheIndex), nullptr);
        EXPECT_FALSE(cache.directInsert(std::make_unique<Render::SpriteGroup>(), 101));
        EXPECT_EQ(GetCapturedStderr(), "Refusing sprite 2: every cached sprite is pinned\n"
                                       "Refusing sprite 101: no room beside the pinned sprites\n");
        EXPECT_EQ(cache.size(), 2u);
    }
}
