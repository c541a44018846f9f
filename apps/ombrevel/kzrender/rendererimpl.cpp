/*
 * Drives the window from the main thread with render states the game thread fills. The game thread
 * claims a state through its ready flag, fills it and hands it over with setCurrentState.
 * renderFrame then preloads newly registered sprites, rebuilds the per-tile object lists, draws
 * the level, the GUI and the cursor, presents, and packs the window size into one atomic. stop and
 * waitUntilDone form a handshake: a flag asks for the stop, and mDone under a mutex answers it.
 * The Renderer is published last in both constructors and unpublished first in the destructor.
 */
#include <apps/ombrevel/kzrender/rendererimpl.h>

#include <apps/ombrevel/kzrender/framebackend.h>
#include <apps/ombrevel/kzrender/spriteloader.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <components/cel/celfile.h>
#include <components/misc/assert.h>
#include <components/render/guiimage.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>

#include <SDL.h>
#include <imgui.h>

#include <stdexcept>
#include <string>

namespace KzRender
{
    namespace
    {
        /// Rebuilds the per-tile lists of the objects; those without a group or
        /// outside the level are not placed. Cells keep their storage.
        void fill(const Misc::Array2D<int32_t>& level, const std::vector<ObjectToRender>& objects,
                  Render::LevelObjects& grid)
        {
            // The grid is resized only when the level's size changes. Frames over the same level
            // reuse the cells' storage.
            if (grid.width() != level.width() || grid.height() != level.height())
                grid.resize(level.width(), level.height());
            // Every cell is emptied because objects move between frames.
            for (std::vector<Render::LevelObject>& cell : grid)
                cell.clear();
            for (const ObjectToRender& object : objects)
            {
                const Vec2<int32_t>& tile = object.position.current();
                // Objects with no group, or on a tile outside the grid such as (-1, 3), are
                // skipped.
                if (!object.spriteGroup || !grid.contains(tile.x, tile.y))
                    continue;
                grid.get(tile.x, tile.y)
                    .push_back(Render::LevelObject{true, int32_t(object.spriteGroup->spriteCacheIndex), object.frame,
                                                   object.position.getFractionalPos(), object.hoverColour});
            }
        }
    }

    RendererImpl::RendererImpl(int32_t width, int32_t height, bool fullscreen)
        : mOwnedLoader(std::make_unique<GlSpriteLoader>()), mOwnedBackend(std::make_unique<GlFrameBackend>()),
          mBackend(*mOwnedBackend), mRenderStates(std::make_unique<std::array<RenderState, renderStateCount>>()),
          mSpriteManager(spriteCacheSize, *mOwnedLoader)
    {
        // Made before init, which receives the context.
        mGuiContext = Render::createGuiContext();
        if (!Render::init("Ombrevel", Render::RenderSettings{width, height, fullscreen}, mGuiGraphicsData,
                          mGuiContext.get()))
        {
            // SDL forgets its error when it shuts down.
            std::string reason = SDL_GetError();
            // The constructor throws, so no destructor runs. The context and the render component
            // are released here instead.
            mGuiContext.reset();
            Render::quit();
            throw std::runtime_error("Could not open the game window: " + reason);
        }
        // Set only once init has succeeded, so the destructor tears down only a window that
        // exists.
        mOwnsWindow = true;
        createGui();
        // The Renderer constructor asserts that none exists yet, so a second RendererImpl fails
        // here.
        mRenderer.emplace(*this);
    }

    // The caller owns the backend and the loader. mOwnsWindow stays false, so the destructor
    // leaves the window alone.
    RendererImpl::RendererImpl(FrameBackend& backend, SpriteLoader& loader)
        : mBackend(backend), mRenderStates(std::make_unique<std::array<RenderState, renderStateCount>>()),
          mSpriteManager(spriteCacheSize, loader)
    {
        mGuiContext = Render::createGuiContext();
        createGui();
        mRenderer.emplace(*this);
    }

    RendererImpl::~RendererImpl()
    {
        // Unpublished first, so Renderer::get() is null before anything it forwards to is torn
        // down.
        mRenderer.reset();
        if (mOwnsWindow)
        {
            mOwnedBackend->releaseCursor();
            Render::destroyGuiGraphicsContext(mGuiGraphicsData);
            mGuiContext.reset();
            Render::quit();
        }
    }

    void RendererImpl::createGui()
    {
        // The atlas is built before the game thread's first frame, which the
        // GUI library requires, and never again: the texture stays pinned.
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        beginGuiFontAtlas(atlas);
        endGuiFontAtlas(mSpriteManager, atlas);

        for (RenderState& state : *mRenderStates)
            state.guiData.init(mGuiGraphicsData.dev);
    }

    TileUnderPoint RendererImpl::getTileByScreenPos(size_t x, size_t y, const KzWorld::Position& camera)
    {
        Render::TileUnderPoint under = Render::getTileByScreenPos(x, y, camera.getFractionalPos());
        return TileUnderPoint{under.tile, under.side == Render::DiamondSide::Right};
    }

    // This is only a claim: the ready flag is cleared here and is set again only by code outside
    // this file.
    RenderState* RendererImpl::getFreeState()
    {
        for (RenderState& state : *mRenderStates)
        {
            // Acquire: what the main thread did with the state happens before
            // the game thread writes into it again.
            if (state.ready.load(std::memory_order_acquire))
            {
                // Cleared so the next call skips this state. The filled state reaches the main
                // thread later through setCurrentState.
                state.ready.store(false, std::memory_order_relaxed);
                return &state;
            }
        }
        // Every state is in use. The caller has to skip or retry this frame.
        return nullptr;
    }

    void RendererImpl::setCurrentState(RenderState* state)
    {
        Engine::ThreadManager* threads = Engine::ThreadManager::get();
        release_assert(threads);
        threads->sendRenderState(state);
    }

    TilesetSprites RendererImpl::getTileset(const KzWorld::GameLevel& gameLevel)
    {
        const Level::Level& level = gameLevel.getLevelMap();
        TilesetSprites result;
        // The same tileset and MIN files, loaded twice: true gives the tops and false the bottoms.
        result.minTops = mSpriteManager.getTileset(level.getTileSetPath(), level.getMinPath(), true);
        result.minBottoms = mSpriteManager.getTileset(level.getTileSetPath(), level.getMinPath(), false);
        // Without a special CEL path, result.special keeps its default.
        if (!level.getSpecialCelPath().empty())
            result.special = mSpriteManager.get(level.getSpecialCelPath());
        result.specialMap = level.getSpecialCelMap();
        return result;
    }

    void RendererImpl::getWindowDimensions(int32_t& width, int32_t& height)
    {
        // One load, so width and height come from the same frame. The low 32 bits hold the width,
        // the high bits the height: 640 x 480 is stored as (480 << 32) | 640.
        const uint64_t dimensions = mWindowDimensions.load();
        width = int32_t(uint32_t(dimensions));
        height = int32_t(uint32_t(dimensions >> 32));
    }

    void RendererImpl::stop()
    {
        mStopRequested.store(true);
    }

    void RendererImpl::waitUntilDone()
    {
        std::unique_lock lock(mDoneMutex);
        // The predicate covers spurious wakeups and a stop that completed before the wait began.
        mDoneCondition.wait(lock, [this] { return mDone; });
    }

    bool RendererImpl::renderFrame(RenderState* state, const std::vector<uint32_t>& spritesToPreload)
    {
        // mDone is set under the mutex before the notify, so a waiter cannot miss it. The false
        // return tells the caller to stop drawing, and nothing is drawn.
        if (mStopRequested.load())
        {
            {
                std::lock_guard lock(mDoneMutex);
                mDone = true;
            }
            mDoneCondition.notify_one();
            return false;
        }

        mBackend.clear();

        // Each frame of a newly registered sprite goes through the backend once, just past the
        // right edge. With WIDTH 640, x is 650, so nothing shows.
        const int32_t offscreenX = Render::WIDTH + 10;
        for (uint32_t index : spritesToPreload)
        {
            // Indices with no group in the manager are skipped.
            if (Render::SpriteGroup* group = mSpriteManager.get(index))
            {
                for (size_t frame = 0; frame < group->size(); frame++)
                    mBackend.drawSprite((*group)[frame], offscreenX, 0, std::nullopt);
            }
        }

        // With no state, the frame only clears, preloads and presents.
        if (state)
        {
            if (state->level)
            {
                // The copies the world filled are read in place: nothing else
                // touches a state while it is current.
                fill(state->levelPillars, state->objects, mObjectsByTile);
                fill(state->levelPillars, state->items, mItemsByTile);
                const TilesetSprites& tileset = state->tileset;
                // A missing group maps to index 0, which names no sprite.
                const auto indexOf = [](const KzSpriteGroup* group) -> size_t
                { return group ? group->spriteCacheIndex : 0; };
                Render::drawLevel(state->levelPillars, indexOf(tileset.minTops), indexOf(tileset.minBottoms),
                                  indexOf(tileset.special), tileset.specialMap, mSpriteManager, mBackend,
                                  mObjectsByTile, mItemsByTile, state->playerPosition.getFractionalPos());
            }
            // Drawn after the level, so the interface lies on top of it.
            mBackend.drawGui(state->guiData, mSpriteManager);
            drawCursor(*state);
        }

        mBackend.present();

        // Packed in the same layout getWindowDimensions unpacks.
        mWindowDimensions.store(uint64_t(uint32_t(Render::WIDTH.load())) | uint64_t(uint32_t(Render::HEIGHT.load()))
                                                                               << 32);
        return true;
    }

    void RendererImpl::cleanup()
    {
        mSpriteManager.clear();
    }

    void RendererImpl::drawCursor(const RenderState& state)
    {
        // An empty path leaves the cursor as it is. So does a frame equal to the last one tried,
        // whether or not that try succeeded.
        if (state.cursorPath.empty() || state.cursorFrame == mCurrentCursorFrame)
            return;
        // Remembered whether or not a cursor can be made of it, so that a frame
        // the file lacks or the window system refuses is tried once, not every
        // frame.
        mCurrentCursorFrame = state.cursorFrame;

        // The frame number comes from the executable's tables.
        Cel::CelFile cel(state.cursorPath);
        // A frame number past the file's frames falls back to the default cursor instead of
        // indexing out of range.
        if (state.cursorFrame >= cel.numFrames())
        {
            mBackend.setDefaultCursor();
            return;
        }
        const Cel::CelFrame& frame = cel[int32_t(state.cursorFrame)];
        // A centred hot spot sits at half the frame's size, so a 33 x 29 frame gets (16, 14).
        // Otherwise it is the top-left pixel.
        const int32_t hotX = state.cursorCentered ? frame.width / 2 : 0;
        const int32_t hotY = state.cursorCentered ? frame.height / 2 : 0;
        mBackend.setCursor(frame, hotX, hotY);
    }
}
