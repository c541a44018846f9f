#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <components/fixedpoint/vec2.h>

namespace KzWorld
{
    class Position;
}

namespace KzRender
{
    struct KzSpriteGroup;

    /// The level tile under a screen pixel, and whether the pixel lies strictly
    /// right of the vertical axis of that tile's diamond.
    struct TileUnderPoint
    {
        Vec2<int> tile;
        bool rightHalf = false;
    };

    /// What the renderer does for the game thread: the sprite registry (request
    /// string to sprite group and back) and the screen geometry. The program's
    /// renderer implements it over its sprite manager; tests implement their own.
    /// Game thread only.
    class RendererServices
    {
    public:
        virtual ~RendererServices() = default;

        /// The group of a request string (an archive path, optionally followed by
        /// "&"-separated options): the same pointer for the same text for the whole
        /// run, its frame count known on return.
        virtual KzSpriteGroup* loadImage(const std::string& request) = 0;
        /// The request string an index was registered under; "" when none.
        virtual std::string getPathForIndex(uint32_t spriteCacheIndex) = 0;
        /// The tile under window pixel (x, y) seen from `camera` (its fractional
        /// position), with the current window size and the bottom panel. Changes
        /// nothing and always answers, also outside the level or the window.
        virtual TileUnderPoint getTileByScreenPos(size_t x, size_t y, const KzWorld::Position& camera) = 0;
    };

    /// The one renderer as the simulation sees it. Its game-thread operations
    /// forward to the services it was made over, which it does not own and which
    /// must outlive it. At most one exists; get() reaches it from any thread and
    /// is null before it is made and after it is gone. A world without a renderer
    /// skips its sprite work.
    class Renderer
    {
    public:
        explicit Renderer(RendererServices& services);
        ~Renderer();
        Renderer(const Renderer&) = delete;
        Renderer& operator=(const Renderer&) = delete;

        static Renderer* get() { return mRenderer.load(); }

        KzSpriteGroup* loadImage(const std::string& request) { return mServices.loadImage(request); }
        std::string getPathForIndex(uint32_t spriteCacheIndex) { return mServices.getPathForIndex(spriteCacheIndex); }
        TileUnderPoint getTileByScreenPos(size_t x, size_t y, const KzWorld::Position& camera)
        {
            return mServices.getTileByScreenPos(x, y, camera);
        }

    private:
        RendererServices& mServices;
        static std::atomic<Renderer*> mRenderer;
    };

    /// The shared empty group (animation length 0, no frames, cache index 0): the
    /// placeholder of animation slots that have no sprite yet. Never saved.
    /// Created on first use; any thread.
    KzSpriteGroup* getDefaultSprite();
}
