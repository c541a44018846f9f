#pragma once

#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzrender/spritemanager.h>
#include <components/render/gui_gl3.h>
#include <components/render/guicontext.h>
#include <components/render/leveldrawing.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace KzRender
{
    class FrameBackend;
    class GlFrameBackend;
    class SpriteLoader;

    /// The game program's renderer: the window, the sprite manager with its
    /// texture cache, the pool of render states handed from the game thread to
    /// the main thread, the per-tile lists the level drawing reads, the GUI
    /// context with its GL device, and the interface's fonts. It is the
    /// world's KzRender::Renderer (made last, gone first), which reaches its
    /// game-thread half through RendererServices.
    ///
    /// Owns the states (one block, never moved: the game thread keeps pointers
    /// into it), the sprite manager, the GUI context, the fonts and the window
    /// it opened. Threads: made, drawn (renderFrame), cleaned up and destroyed
    /// on the main thread; the RendererServices operations on the game thread,
    /// which alone uses the GUI context once the renderer is made. A state
    /// belongs to whoever its `ready` flag says (RenderState).
    class RendererImpl final : public RendererServices
    {
    public:
        static constexpr size_t renderStateCount = 15;
        static constexpr uint32_t spriteCacheSize = 1024;

        /// Opens the window "Ombrevel" at that size; std::runtime_error with
        /// SDL's reason when the window or its GL context cannot be made.
        RendererImpl(int32_t width, int32_t height, bool fullscreen);
        /// No window: frames go to `backend`, textures come from `loader`; both
        /// must outlive the renderer.
        RendererImpl(FrameBackend& backend, SpriteLoader& loader);
        ~RendererImpl() override;
        RendererImpl(const RendererImpl&) = delete;
        RendererImpl& operator=(const RendererImpl&) = delete;

        // Game thread.
        KzSpriteGroup* loadImage(const std::string& request) override { return mSpriteManager.get(request); }
        std::string getPathForIndex(uint32_t spriteCacheIndex) override
        {
            return mSpriteManager.getPathForIndex(spriteCacheIndex);
        }
        TileUnderPoint getTileByScreenPos(size_t x, size_t y, const KzWorld::Position& camera) override;
        RenderState* getFreeState() override;
        /// Through Engine::ThreadManager::sendRenderState, which must exist.
        void setCurrentState(RenderState* state) override;
        bool getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out) override
        {
            return mSpriteManager.getAndClearSpritesNeedingPreloading(out);
        }
        TilesetSprites getTileset(const KzWorld::GameLevel& level) override;
        void getWindowDimensions(int32_t& width, int32_t& height) override;
        void stop() override;
        void waitUntilDone() override;
        KzSpriteGroup* loadServerImage(uint32_t serverIndex) override
        {
            return mSpriteManager.getByServerSpriteIndex(serverIndex);
        }
        void fillServerSprite(uint32_t serverIndex, const std::string& request) override
        {
            mSpriteManager.fillServerSprite(serverIndex, request);
        }
        ImGuiContext* getGuiContext() override { return mGuiContext.get(); }
        void loadFonts(const DiabloExe::DiabloExe& exe) override { mFonts.loadFonts(exe, mSpriteManager); }
        ImFont* smallFont() override { return mFonts.smallFont(); }
        ImFont* bigTGoldFont() override { return mFonts.bigTGoldFont(); }
        ImFont* goldFont(int32_t size) override { return mFonts.goldFont(size); }
        ImFont* silverFont(int32_t size) override { return mFonts.silverFont(size); }
        /// The fonts with their tables. Game thread.
        const GameFonts& getFonts() const { return mFonts; }

        // Main thread.
        /// Draws one frame: the sprites listed for preloading (just right of the
        /// window, so that each is loaded and used once), then, with a state,
        /// its level, its interface and its cursor; presents it and publishes
        /// the window size.
        /// False, drawing nothing, once stop() was asked.
        bool renderFrame(RenderState* state, const std::vector<uint32_t>& spritesToPreload);
        /// Releases every loaded texture while the GL context exists; once,
        /// after renderFrame returned false.
        void cleanup();

        /// The sprite manager, for the main thread's GUI and font uploads.
        SpriteManager& getSpriteManager() { return mSpriteManager; }

    private:
        void drawCursor(const RenderState& state);
        /// Makes the GUI context, bakes its default font into a pinned raw
        /// sprite and points every state's interface at the GUI device.
        void createGui();

        // Present only when the renderer opened the window itself.
        std::unique_ptr<SpriteLoader> mOwnedLoader;
        std::unique_ptr<GlFrameBackend> mOwnedBackend;
        bool mOwnsWindow = false;

        FrameBackend& mBackend;
        std::atomic<bool> mStopRequested{false};
        Render::LevelObjects mObjectsByTile;
        Render::LevelObjects mItemsByTile;
        std::unique_ptr<std::array<RenderState, renderStateCount>> mRenderStates;
        SpriteManager mSpriteManager;
        /// The GUI's context (its own font atlas inside) and GL device; the
        /// device is made only with a window.
        Render::GuiContextPtr mGuiContext;
        Render::GuiGraphicsContext mGuiGraphicsData;
        GameFonts mFonts;
        /// The cursor frame shown; the largest value, so that any first frame is new.
        uint32_t mCurrentCursorFrame = 0xFFFFFFFF;

        bool mDone = false; ///< guarded by mDoneMutex
        std::mutex mDoneMutex;
        std::condition_variable mDoneCondition;

        /// Width in the low 32 bits, height in the high ones: one frame's pair.
        std::atomic<uint64_t> mWindowDimensions{0};

        /// The world's renderer, made last and gone first.
        std::optional<Renderer> mRenderer;
    };
}
