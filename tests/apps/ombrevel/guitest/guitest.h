#pragma once

// Frames of the game's interface built headless: the GUI context, the input
// bridge, a fake engine with the real local input handler, the synthetic
// game's sprite sizes and fonts, and each frame copied into a frame dump that
// the tests read (rectangles, image ids). No window and no GL.

#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/spriteloader.h>
#include <apps/ombrevel/kzrender/spritemanager.h>
#include <components/guimisc/guiinputbridge.h>
#include <components/render/guicontext.h>
#include <components/render/guiframedump.h>
#include <components/render/guiimage.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/kzrender/townworld.h>
#include <tests/fixtures/tempdir.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DiabloExe
{
    class DiabloExe;
}

namespace GuiTesting
{
    /// Sprite sizes read from the synthetic game's files; no textures are
    /// made (nothing is drawn).
    class SizesOnlyLoader final : public KzRender::SpriteLoader
    {
    public:
        bool getImageInfo(const std::string& path, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                          int32_t& animLength) override;
        std::unique_ptr<Render::SpriteGroup> loadSprite(const std::string&, bool, size_t, size_t, size_t) override;
        std::unique_ptr<Render::SpriteGroup> loadVanimSprite(const std::string&, size_t, bool, size_t, size_t,
                                                             size_t) override;
        std::unique_ptr<Render::SpriteGroup> loadResizedSprite(const std::string&, size_t, size_t, size_t, size_t, bool,
                                                               size_t, size_t, size_t) override;
        std::unique_ptr<Render::SpriteGroup> loadCelToSingleTexture(const std::string&) override;
        std::unique_ptr<Render::SpriteGroup> loadTiledTexture(const std::string&, size_t, size_t, bool, size_t, size_t,
                                                              size_t) override;
        std::unique_ptr<Render::SpriteGroup> loadTilesetSprite(const std::string&, const std::string&, bool) override;
        std::unique_ptr<Render::SpriteGroup> loadRawSprite(const uint8_t*, size_t, size_t) override;
        void destroy(Render::SpriteGroup&) override {}
    };

    /// The renderer's game-thread half over the synthetic game: the sprite
    /// registry with the files' real frame sizes, the game's fonts, a GUI
    /// context and a window size the test sets. Test thread only.
    class HeadlessRendererServices final : public KzRender::RendererServices
    {
    public:
        HeadlessRendererServices();
        ~HeadlessRendererServices() override;

        KzRender::KzSpriteGroup* loadImage(const std::string& request) override { return mSprites.get(request); }
        std::string getPathForIndex(uint32_t index) override { return mSprites.getPathForIndex(index); }
        KzRender::TileUnderPoint getTileByScreenPos(size_t, size_t, const KzWorld::Position&) override { return {}; }
        KzRender::RenderState* getFreeState() override { return nullptr; }
        void setCurrentState(KzRender::RenderState*) override {}
        bool getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out) override
        {
            return mSprites.getAndClearSpritesNeedingPreloading(out);
        }
        KzRender::TilesetSprites getTileset(const KzWorld::GameLevel&) override;
        void getWindowDimensions(int32_t& width, int32_t& height) override
        {
            width = windowWidth;
            height = windowHeight;
        }
        void stop() override {}
        void waitUntilDone() override {}
        KzRender::KzSpriteGroup* loadServerImage(uint32_t index) override
        {
            return mSprites.getByServerSpriteIndex(index);
        }
        void fillServerSprite(uint32_t index, const std::string& request) override
        {
            mSprites.fillServerSprite(index, request);
        }
        ImGuiContext* getGuiContext() override { return mContext.get(); }
        void loadFonts(const DiabloExe::DiabloExe& exe) override { mFonts.loadFonts(exe, mSprites); }
        ImFont* smallFont() override { return mFonts.smallFont(); }
        ImFont* bigTGoldFont() override { return mFonts.bigTGoldFont(); }
        ImFont* goldFont(int32_t size) override { return mFonts.goldFont(size); }
        ImFont* silverFont(int32_t size) override { return mFonts.silverFont(size); }

        const KzRender::GameFonts& fonts() const { return mFonts; }
        /// The cache index of a request, registering it when new.
        uint32_t indexOf(const std::string& request) { return loadImage(request)->spriteCacheIndex; }

        int32_t windowWidth = 1280;
        int32_t windowHeight = 960;

    private:
        Render::GuiContextPtr mContext;
        SizesOnlyLoader mLoader;
        KzRender::SpriteManager mSprites;
        KzRender::GameFonts mFonts;
    };

    /// One image drawn in a frame: its id and the bounds of its vertices.
    struct DrawnImage
    {
        Render::GuiImageId id;
        float x1 = 0;
        float y1 = 0;
        float x2 = 0;
        float y2 = 0;
    };

    /// The harness. Input calls queue events for the next frame; frame()
    /// builds one frame with them (the GUI context current) and keeps its
    /// dump. The fake engine is the one engine while the harness lives; its
    /// local input handler is the real one. Test thread only.
    class GuiHarness
    {
    public:
        GuiHarness();
        ~GuiHarness();
        GuiHarness(const GuiHarness&) = delete;
        GuiHarness& operator=(const GuiHarness&) = delete;

        /// Begins a GUI frame with the queued input, runs `build`, renders the
        /// frame and copies it into dump().
        void frame(const std::function<void()>& build);

        // Input for the next frame.
        void moveMouse(int32_t x, int32_t y);
        /// Moves there, presses and releases the left button.
        void click(int32_t x, int32_t y);
        /// Two clicks there, the second counted as a double click.
        void doubleClick(int32_t x, int32_t y);
        void keyDown(Input::Key key, Input::KeyboardModifiers modifiers = {});
        void keyUp(Input::Key key, Input::KeyboardModifiers modifiers = {});
        void tapKey(Input::Key key, Input::KeyboardModifiers modifiers = {});
        void type(const std::string& text);

        // What the last frame drew.
        const Render::GuiFrameDump& dump() const { return mDump; }
        /// Every image that is not text, in drawing order.
        std::vector<DrawnImage> images() const;
        /// The images of one sprite request (any frame and effect), in drawing order.
        std::vector<DrawnImage> imagesOf(const std::string& request);

        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager threads;
        HeadlessRendererServices services;
        KzRender::Renderer renderer{services};
        Engine::LocalInputHandler input{engine};
        std::unique_ptr<GuiMisc::GuiInputBridge> bridge;
        const DiabloExe::DiabloExe& tables;

    private:
        Render::GuiFrameDump mDump;
        bool mFrameOpen = false;
    };

    /// The harness in a game: one hero in the synthetic town over the same
    /// engine, which is in a game and hands out the town's world. Test thread
    /// only.
    class GameHarness : public GuiHarness
    {
    public:
        GameHarness();

        KzWorld::Player& hero();

        KzRenderTesting::TownWorld town{engine};
    };

    /// A scratch directory as the working directory while it lives: the menus
    /// look for save.sav and write it there.
    class InScratchDirectory
    {
    public:
        InScratchDirectory() : mPrevious(std::filesystem::current_path())
        {
            std::filesystem::current_path(mDirectory.path());
        }
        ~InScratchDirectory() { std::filesystem::current_path(mPrevious); }
        InScratchDirectory(const InScratchDirectory&) = delete;
        InScratchDirectory& operator=(const InScratchDirectory&) = delete;

    private:
        Fixtures::TempDir mDirectory;
        std::filesystem::path mPrevious;
    };

    /// The synthetic game's tables (loaded once per process).
    const DiabloExe::DiabloExe& syntheticTables();
}
