/*
 * Tests KzRender::SpriteManager over a StubSpriteLoader whose `loads` record shows when textures
 * are really made. The suites cover the preload list, which reports each index once for the whole
 * run, and raw uploads, which stay as one texture while other loads fill the cache. They also
 * cover server-sprite placeholders that are filled in place, the packing of GUI image ids with
 * frame sizes, out-of-range frames that draw nothing and log once per group, and an
 * AnimationPlayer that stops after a Once animation ends.
 */
#include <apps/ombrevel/kzrender/spritemanager.h>

#include <apps/ombrevel/kzrender/animationplayer.h>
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

    class SpriteManagerTest : public testing::Test
    {
    protected:
        // Objcurs has two frames, 28 x 28 and 29 x 29, so its group's animLength is 2.
        SpriteManagerTest() { loader.setSource("data/inv/objcurs.cel", {{28, 28}, {29, 29}}); }

        // Declared before the manager so it is built first: the manager is constructed over this
        // loader.
        StubSpriteLoader loader;
        KzRender::SpriteManager manager{1024, loader};
        std::vector<uint32_t> preload;
    };

    TEST_F(SpriteManagerTest, aRequestIsListedForPreloadingOnceForTheWholeRun)
    {
        // Nothing has been requested yet, so the call returns false and leaves the vector empty.
        EXPECT_FALSE(manager.getAndClearSpritesNeedingPreloading(preload));
        EXPECT_TRUE(preload.empty());

        uint32_t index = 0;
        // Asking three times for the same path gives one cache index, and that index is listed
        // once.
        for (int i = 0; i < 3; i++)
            index = manager.get("data/inv/objcurs.cel")->spriteCacheIndex;
        KzRender::KzSpriteGroup* top = manager.getTileset("a.cel", "a.min", true);
        EXPECT_TRUE(manager.getAndClearSpritesNeedingPreloading(preload));
        // Indices come out in the order they were first requested: the sprite, then the tileset.
        EXPECT_EQ(preload, (std::vector<uint32_t>{index, top->spriteCacheIndex}));

        // After a clear, requests for paths already seen list nothing again, even though they were
        // listed before.
        manager.get("data/inv/objcurs.cel");
        manager.getTileset("a.cel", "a.min", true);
        EXPECT_FALSE(manager.getAndClearSpritesNeedingPreloading(preload));
        EXPECT_TRUE(preload.empty());
    }

    TEST(SpriteManagerRawTest, aRawUploadBecomesOnePinnedTextureOnTheFirstUseOfItsIndex)
    {
        const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Run once with the first use being get(index) and once with setImmortal first; either way
        // there must be exactly one upload.
        for (bool pinFirst : {false, true})
        {
            StubSpriteLoader loader;
            for (const char* path : {"a.pcx", "b.pcx", "c.pcx"})
                loader.setSource(path, {{1, 1}});
            // A small cache over three 1 x 1 sources, so loading them forces evictions.
            KzRender::SpriteManager manager(2, loader);
            KzRender::KzSpriteGroup* group = manager.getFromRaw(pixels, 2, 1);
            EXPECT_EQ(group->animLength, 1);
            EXPECT_EQ(group->frameWidths, std::vector<int32_t>{2});
            EXPECT_EQ(group->frameHeights, std::vector<int32_t>{1});
            const uint32_t index = group->spriteCacheIndex;
            EXPECT_EQ(group->frameHandles, (std::vector<std::pair<uint32_t, uint32_t>>{{index, 0}}));
            std::vector<uint32_t> preload;
            manager.getAndClearSpritesNeedingPreloading(preload);
            EXPECT_EQ(preload, std::vector<uint32_t>{index});
            // getFromRaw only registers the pixels; no load happens until the index is used.
            EXPECT_TRUE(loader.loads.empty());

            Render::SpriteGroup* texture = nullptr;
            if (pinFirst)
            {
                // Pinning counts as the first use, so the upload happens here.
                manager.setImmortal(index, true);
                EXPECT_EQ(loader.loads, std::vector<std::string>{"raw 2x1"});
            }
            texture = manager.get(index);
            ASSERT_NE(texture, nullptr);
            // The stub remembers the size it gave each handle, so frame 0 should be 2 x 1.
            EXPECT_EQ(loader.sizeOf((*texture)[0]), (StubSpriteLoader::Size{2, 1}));

            // Loads that fill the cache evict the others, never the upload.
            for (const char* path : {"a.pcx", "b.pcx", "c.pcx"})
                manager.get(manager.get(path)->spriteCacheIndex);
            // Same texture pointer and a single "raw 2x1" record: the upload was neither evicted
            // nor made again.
            EXPECT_EQ(manager.get(index), texture);
            EXPECT_EQ(std::count(loader.loads.begin(), loader.loads.end(), "raw 2x1"), 1) << pinFirst;
        }
    }

    TEST_F(SpriteManagerTest, aServerSpriteIsOnePlaceholderUntilFilledWithARequestsGroup)
    {
        // One placeholder per server index, stable across calls and distinct between indices,
        // empty until filled.
        KzRender::KzSpriteGroup* placeholder = manager.getByServerSpriteIndex(5);
        EXPECT_EQ(manager.getByServerSpriteIndex(5), placeholder);
        EXPECT_NE(manager.getByServerSpriteIndex(6), placeholder);
        EXPECT_EQ(placeholder->spriteCacheIndex, 0u);
        EXPECT_EQ(placeholder->animLength, 0);

        // Filling copies the request's group into the existing placeholder, so pointers already
        // handed out see the new frames.
        manager.fillServerSprite(5, "data/inv/objcurs.cel");
        KzRender::KzSpriteGroup* source = manager.get("data/inv/objcurs.cel");
        EXPECT_EQ(manager.getByServerSpriteIndex(5), placeholder);
        EXPECT_EQ(placeholder->spriteCacheIndex, source->spriteCacheIndex);
        EXPECT_EQ(placeholder->animLength, 2);
        EXPECT_EQ(placeholder->frameWidths, source->frameWidths);
        EXPECT_EQ(placeholder->frameHandles, source->frameHandles);
    }

    TEST_F(SpriteManagerTest, aGuiImagePacksTheFramesHandleWithTheFramesSize)
    {
        loader.setSource("three.cel", {{10, 20}, {11, 21}, {12, 22}});
        KzRender::KzSpriteGroup* group = manager.get("three.cel");
        const uint32_t index = group->spriteCacheIndex;
        for (int32_t frame = 0; frame < 3; frame++)
        {
            // Frame f of "three.cel" is (10 + f) x (20 + f); for example, frame 2 gives a 12 x 22
            // image whose id packs (index, 2).
            Render::GuiImage image = group->getGuiImage(frame);
            EXPECT_EQ(image.textureId, Render::packGuiImageId(index, uint32_t(frame)));
            EXPECT_EQ(Render::unpackGuiImageId(image.textureId), (Render::GuiImageId{index, uint32_t(frame), 0}));
            EXPECT_EQ(image.width, 10 + frame);
            EXPECT_EQ(image.height, 20 + frame);
        }
        // Extreme index and frame values round-trip intact, and the Checkerboard effect unpacks as
        // 2.
        EXPECT_EQ(
            Render::unpackGuiImageId(Render::packGuiImageId(0xFFFFFFFF, 0xABCDEF, Render::ImageEffect::Checkerboard)),
            (Render::GuiImageId{0xFFFFFFFF, 0xABCDEF, 2}));
    }

    TEST_F(SpriteManagerTest, aFrameOutsideTheGroupDrawsNothingWithOneLinePerGroup)
    {
        loader.setSource("three.cel", {{10, 20}, {11, 21}, {12, 22}});
        KzRender::KzSpriteGroup* group = manager.get("three.cel");
        // The stub gives tilesets no pillars unless setTilesetPillars is called, so this group has
        // no frames and frame 0 is out of range.
        KzRender::KzSpriteGroup* tiles = manager.getTileset("a.cel", "a.min", false);
        CaptureStderr();
        // Four bad frames on one group, including the int32 extremes, and two bad calls on the
        // tileset give two stderr lines: one per group.
        for (int32_t frame : {3, -1, INT32_MIN, INT32_MAX})
            EXPECT_EQ(group->getGuiImage(frame), Render::GuiImage{}) << frame;
        EXPECT_EQ(tiles->getGuiImage(0), Render::GuiImage{});
        EXPECT_EQ(tiles->getGuiImage(0), Render::GuiImage{});
        std::string output = GetCapturedStderr();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2) << output;
    }

    TEST_F(SpriteManagerTest, anAnimationPlayerShowsItsCurrentFramesImageAndNothingWhenStopped)
    {
        loader.setSource("three.cel", {{10, 20}, {11, 21}, {12, 22}});
        KzRender::KzSpriteGroup* group = manager.get("three.cel");
        KzRender::AnimationPlayer player;
        EXPECT_EQ(player.getCurrentGuiImage(), Render::GuiImage{});

        // Right after it starts, the player shows frame 1 of the group.
        player.playAnimation(group, 2, KzRender::AnimationPlayer::AnimationType::Once, 1);
        EXPECT_EQ(player.getCurrentGuiImage(), group->getGuiImage(1));
        for (int tick = 0; tick < 4; tick++)
            player.update();
        // Past its end a Once animation stops in that very call and shows nothing.
        EXPECT_EQ(player.getCurrentGuiImage(), Render::GuiImage{});
        EXPECT_EQ(player.getCurrentAnim(), nullptr);
    }
}
