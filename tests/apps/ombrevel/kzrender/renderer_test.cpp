/*
 * Checks the game thread's side of the renderer. Renderer::get points at the renderer only while a
 * ScopedFakeRenderer lives. The renderer loads images and maps indices back to paths, hands out
 * one shared default sprite, and starts each RenderState with nothing to draw. No window is
 * needed.
 */
#include <apps/ombrevel/kzrender/renderer.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>

#include <gtest/gtest.h>

namespace
{
    TEST(Renderer, isReachableOnlyWhileItExists)
    {
        EXPECT_EQ(KzRender::Renderer::get(), nullptr);
        {
            TestDoubles::ScopedFakeRenderer fake;
            EXPECT_EQ(KzRender::Renderer::get(), &fake.renderer);
        }
        EXPECT_EQ(KzRender::Renderer::get(), nullptr);
    }

    TEST(Renderer, forwardsItsGameThreadServices)
    {
        TestDoubles::ScopedFakeRenderer fake;
        KzRender::Renderer& renderer = *KzRender::Renderer::get();

        KzRender::KzSpriteGroup* group = renderer.loadImage("data/inv/objcurs.cel");
        // Asking for the same path again gives the same group, so a request is registered only
        // once.
        EXPECT_EQ(renderer.loadImage("data/inv/objcurs.cel"), group);
        EXPECT_EQ(renderer.getPathForIndex(group->spriteCacheIndex), "data/inv/objcurs.cel");
        // An index one past the only loaded group names nothing, and the lookup gives an empty
        // path rather than failing.
        EXPECT_EQ(renderer.getPathForIndex(group->spriteCacheIndex + 1), "");
    }

    TEST(Renderer, theDefaultSpriteIsOneSharedEmptyGroup)
    {
        KzRender::KzSpriteGroup* sprite = KzRender::getDefaultSprite();
        EXPECT_EQ(sprite, KzRender::getDefaultSprite());
        EXPECT_EQ(sprite->animLength, 0);
        EXPECT_EQ(sprite->spriteCacheIndex, 0u);
        EXPECT_TRUE(sprite->frameHandles.empty());
    }

    TEST(RenderState, startsWithNothingToDraw)
    {
        KzRender::RenderState state;
        EXPECT_TRUE(state.objects.empty());
        EXPECT_TRUE(state.items.empty());
        static_assert(std::is_same_v<decltype(KzRender::ObjectToRender::hoverColour), std::optional<Cel::Colour>>);
    }
}
