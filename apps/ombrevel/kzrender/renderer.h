#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <components/fixedpoint/vec2.h>

struct ImFont;
struct ImGuiContext;

namespace DiabloExe
{
    class DiabloExe;
}

namespace KzWorld
{
    class GameLevel;
    class Position;
}

namespace KzRender
{
    struct KzSpriteGroup;
    struct RenderState;
    struct TilesetSprites;

    /// The level tile under a screen pixel, and whether the pixel lies strictly
    /// right of the vertical axis of that tile's diamond.
    struct TileUnderPoint
    {
        Vec2<int> tile;
        bool rightHalf = false;
    };

    /// What the renderer does for the game thread: the sprite registry (request
    /// string to sprite group and back), the screen geometry, the pool of render
    /// states and the shutdown handshake. The program's renderer implements it;
    /// tests implement their own. Game thread only.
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

        /// A free state, now claimed by the caller; null when every state is in use.
        virtual RenderState* getFreeState() = 0;
        /// Hands a claimed and filled state to the main thread; the caller no
        /// longer touches it.
        virtual void setCurrentState(RenderState* state) = 0;
        /// Moves the cache indices registered since the last call into `out`;
        /// whether there were any.
        virtual bool getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out) = 0;
        /// The sprites of the level's tiles.
        virtual TilesetSprites getTileset(const KzWorld::GameLevel& level) = 0;
        /// The window size of the last drawn frame, both from the same frame;
        /// (0, 0) before the first.
        virtual void getWindowDimensions(int32_t& width, int32_t& height) = 0;
        /// Asks the main thread to stop drawing.
        virtual void stop() = 0;
        /// Blocks until the main thread has seen stop().
        virtual void waitUntilDone() = 0;
        /// The placeholder group of a server's sprite number (the same for the
        /// same number), empty until fillServerSprite.
        virtual KzSpriteGroup* loadServerImage(uint32_t serverIndex) = 0;
        /// Makes the placeholder of the number a copy of the request's group.
        virtual void fillServerSprite(uint32_t serverIndex, const std::string& request) = 0;

        /// The GUI context the interface is built into; input reaches it
        /// through the GUI input bridge.
        virtual ImGuiContext* getGuiContext() = 0;
        /// Builds the interface's fonts from the executable's tables and the
        /// archive; once, before the first interface.
        virtual void loadFonts(const DiabloExe::DiabloExe& exe) = 0;
        /// The fonts; null before loadFonts.
        virtual ImFont* smallFont() = 0;
        virtual ImFont* bigTGoldFont() = 0;
        /// The PCX fonts of size 16, 24, 30 or 42; std::out_of_range ("map::at")
        /// for any other size, and for every size before loadFonts.
        virtual ImFont* goldFont(int32_t size) = 0;
        virtual ImFont* silverFont(int32_t size) = 0;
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
        RenderState* getFreeState() { return mServices.getFreeState(); }
        void setCurrentState(RenderState* state) { mServices.setCurrentState(state); }
        bool getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out)
        {
            return mServices.getAndClearSpritesNeedingPreloading(out);
        }
        TilesetSprites getTileset(const KzWorld::GameLevel& level);
        void getWindowDimensions(int32_t& width, int32_t& height) { mServices.getWindowDimensions(width, height); }
        void stop() { mServices.stop(); }
        void waitUntilDone() { mServices.waitUntilDone(); }
        KzSpriteGroup* loadServerImage(uint32_t serverIndex) { return mServices.loadServerImage(serverIndex); }
        void fillServerSprite(uint32_t serverIndex, const std::string& request)
        {
            mServices.fillServerSprite(serverIndex, request);
        }
        ImGuiContext* getGuiContext() { return mServices.getGuiContext(); }
        void loadFonts(const DiabloExe::DiabloExe& exe) { mServices.loadFonts(exe); }
        ImFont* smallFont() { return mServices.smallFont(); }
        ImFont* bigTGoldFont() { return mServices.bigTGoldFont(); }
        ImFont* goldFont(int32_t size) { return mServices.goldFont(size); }
        ImFont* silverFont(int32_t size) { return mServices.silverFont(size); }

    private:
        RendererServices& mServices;
        static std::atomic<Renderer*> mRenderer;
    };

    /// The shared empty group (animation length 0, no frames, cache index 0): the
    /// placeholder of animation slots that have no sprite yet. Never saved.
    /// Created on first use; any thread.
    KzSpriteGroup* getDefaultSprite();
}
