/*
 * Holds the one published renderer pointer and the shared default sprite group.
 */
#include <apps/ombrevel/kzrender/renderer.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <components/misc/assert.h>

namespace KzRender
{
    std::atomic<Renderer*> Renderer::mRenderer = nullptr;

    Renderer::Renderer(RendererServices& services) : mServices(services)
    {
        release_assert(!mRenderer);
        // Published last, so that get() never hands out a half-made renderer.
        mRenderer = this;
    }

    Renderer::~Renderer()
    {
        // Cleared so that get() returns null once the renderer is gone, and a new renderer can
        // pass the constructor's check.
        mRenderer.store(nullptr);
    }

    TilesetSprites Renderer::getTileset(const KzWorld::GameLevel& level)
    {
        return mServices.getTileset(level);
    }

    KzSpriteGroup* getDefaultSprite()
    {
        // A function-local static: built on the first call and alive until exit, so the raw
        // pointers the world keeps stay valid.
        static KzSpriteGroup defaultSprite;
        return &defaultSprite;
    }
}
