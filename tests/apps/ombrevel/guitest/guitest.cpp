/*
 * Builds the headless GUI harness declared in guitest.h. SizesOnlyLoader reports real image sizes
 * but makes no textures. HeadlessRendererServices holds the GUI context, the sprite registry and
 * the fonts. GuiHarness keeps a frame open between its calls, so input events queue into it until
 * frame() hands them on, builds and renders, copies the draw data into its dump and opens the next
 * frame. images() and imagesOf() read that dump back as one rectangle per drawn quad, and
 * GameHarness points the same fake engine at a synthetic town world.
 */
#include <tests/apps/ombrevel/guitest/guitest.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzworld/player.h>
#include <components/diabloexe/diabloexe.h>
#include <components/render/imageloading.h>
#include <components/render/spritegroup.h>
#include <tests/fixtures/itemtables.h>

#include <imgui.h>

#include <algorithm>

namespace GuiTesting
{
    // Sizes come from the real files so that layout code sees the true frame sizes; every load
    // method below returns null, since nothing is drawn.
    bool SizesOnlyLoader::getImageInfo(const std::string& path, std::vector<int32_t>& widths,
                                       std::vector<int32_t>& heights, int32_t& animLength)
    {
        return Render::getImageInfo(path, widths, heights, animLength);
    }

    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadSprite(const std::string&, bool, size_t, size_t, size_t)
    {
        return nullptr;
    }
    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadVanimSprite(const std::string&, size_t, bool, size_t,
                                                                          size_t, size_t)
    {
        return nullptr;
    }
    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadResizedSprite(const std::string&, size_t, size_t, size_t,
                                                                            size_t, bool, size_t, size_t, size_t)
    {
        return nullptr;
    }
    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadCelToSingleTexture(const std::string&)
    {
        return nullptr;
    }
    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadTiledTexture(const std::string&, size_t, size_t, bool,
                                                                           size_t, size_t, size_t)
    {
        return nullptr;
    }
    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadTilesetSprite(const std::string&, const std::string&,
                                                                            bool)
    {
        return nullptr;
    }
    std::unique_ptr<Render::SpriteGroup> SizesOnlyLoader::loadRawSprite(const uint8_t*, size_t, size_t)
    {
        return nullptr;
    }

    // A function-local static, so the tables are loaded on the first call and every harness in the
    // process shares that one copy.
    const DiabloExe::DiabloExe& syntheticTables()
    {
        static std::unique_ptr<DiabloExe::DiabloExe> exe = Fixtures::loadTables(Fixtures::syntheticExe());
        return *exe;
    }

    // The comma expression switches to the synthetic game before the GUI context is created.
    // mSprites is built on mLoader, which is declared before it and so already constructed.
    HeadlessRendererServices::HeadlessRendererServices()
        : mContext((KzRenderTesting::useSyntheticGame(), Render::createGuiContext())), mSprites(1024, mLoader)
    {
        // The library's own font is never drawn with, but a frame needs its atlas built.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // Runs in the body, after the GUI context and the sprite registry exist; fonts() and
        // images() later rely on the atlas index this sets up.
        mFonts.loadFonts(syntheticTables(), mSprites);
    }

    HeadlessRendererServices::~HeadlessRendererServices() = default;

    KzRender::TilesetSprites HeadlessRendererServices::getTileset(const KzWorld::GameLevel&)
    {
        return {};
    }

    // Makes the services' context current, builds the bridge on it, wires the fake engine to the
    // tables and the real input handler, and opens a first frame so that input given before the
    // first frame() call already queues.
    GuiHarness::GuiHarness() : tables(syntheticTables())
    {
        ImGui::SetCurrentContext(services.getGuiContext());
        bridge = std::make_unique<GuiMisc::GuiInputBridge>(services.getGuiContext());
        engine.tables = &tables;
        engine.inputHandler = &input;
        bridge->beginFrame();
        mFrameOpen = true;
    }

    GuiHarness::~GuiHarness() = default;

    // endFrame hands the input gathered since the last beginFrame to the GUI, with a 1/60 s step
    // and the services' window size. Only then does build run, so widgets see that input. The draw
    // data is copied before beginFrame opens the queue for the next frame.
    void GuiHarness::frame(const std::function<void()>& build)
    {
        // Set again on every frame in case another context was made current between calls.
        ImGui::SetCurrentContext(services.getGuiContext());
        bridge->endFrame(1.0f / 60, services.windowWidth, services.windowHeight);
        mFrameOpen = false;
        build();
        ImGui::Render();
        mDump.fill(ImGui::GetDrawData());
        bridge->beginFrame();
        mFrameOpen = true;
    }

    void GuiHarness::moveMouse(int32_t x, int32_t y)
    {
        bridge->handleGuiMouseMoveEvent(x, y, 0, 0);
    }

    void GuiHarness::click(int32_t x, int32_t y)
    {
        moveMouse(x, y);
        // Press and release queue into the same frame, so one frame() call sees a whole click.
        bridge->handleGuiMouseEvent(x, y, Input::Key::mouseLeft, true, false);
        bridge->handleGuiMouseEvent(x, y, Input::Key::mouseLeft, false, false);
    }

    void GuiHarness::doubleClick(int32_t x, int32_t y)
    {
        click(x, y);
        // The third event carries the double-click flag, so the second press counts as a double
        // click.
        bridge->handleGuiMouseEvent(x, y, Input::Key::mouseLeft, true, true);
        bridge->handleGuiMouseEvent(x, y, Input::Key::mouseLeft, false, false);
    }

    void GuiHarness::keyDown(Input::Key key, Input::KeyboardModifiers modifiers)
    {
        bridge->handleGuiKeyboardEvent(true, key, modifiers);
    }

    void GuiHarness::keyUp(Input::Key key, Input::KeyboardModifiers modifiers)
    {
        bridge->handleGuiKeyboardEvent(false, key, modifiers);
    }

    void GuiHarness::tapKey(Input::Key key, Input::KeyboardModifiers modifiers)
    {
        keyDown(key, modifiers);
        keyUp(key, modifiers);
    }

    void GuiHarness::type(const std::string& text)
    {
        bridge->handleGuiTextInputEvent(text);
    }

    // Skips commands textured with the font atlas (text) or with cache index 0. Every six indices
    // make one quad, whose bounds are the min and max of its vertices: corners (10,20), (42,20),
    // (42,52), (10,52) give x1 10, y1 20, x2 42, y2 52. Any leftover indices fewer than six are
    // ignored.
    std::vector<DrawnImage> GuiHarness::images() const
    {
        std::vector<DrawnImage> result;
        const uint32_t atlas = services.fonts().getAtlasSpriteIndex();
        const auto& vertices = mDump.getVertices();
        const auto& indices = mDump.getIndices();
        for (const Render::GuiDrawCommand& command : mDump.getCommands())
        {
            const Render::GuiImageId id = Render::unpackGuiImageId(command.textureId);
            if (id.spriteCacheIndex == atlas || id.spriteCacheIndex == 0)
                continue;
            // One quad per image: six indices.
            for (uint32_t first = 0; first + 6 <= command.elementCount; first += 6)
            {
                // The bounds start inverted at ±1e9 so that the first vertex sets all four.
                DrawnImage drawn{id, 1e9f, 1e9f, -1e9f, -1e9f};
                for (uint32_t i = 0; i < 6; i++)
                {
                    const Render::GuiVertex& vertex =
                        vertices[command.vertexOffset + indices[command.indexOffset + first + i]];
                    drawn.x1 = std::min(drawn.x1, vertex.x);
                    drawn.y1 = std::min(drawn.y1, vertex.y);
                    drawn.x2 = std::max(drawn.x2, vertex.x);
                    drawn.y2 = std::max(drawn.y2, vertex.y);
                }
                result.push_back(drawn);
            }
        }
        return result;
    }

    GameHarness::GameHarness()
    {
        engine.tables = &tables;
        engine.currentWorld = &town.world();
        // Marked as in a game, with the town's world current, so the GUI takes the in-game path.
        engine.inGame = true;
    }

    KzWorld::Player& GameHarness::hero()
    {
        return *town.world().getCurrentPlayer();
    }

    // indexOf registers an unseen request, so such a request gets a fresh index that nothing drawn
    // carries, and the result is empty.
    std::vector<DrawnImage> GuiHarness::imagesOf(const std::string& request)
    {
        const uint32_t index = services.indexOf(request);
        std::vector<DrawnImage> all = images();
        std::erase_if(all, [index](const DrawnImage& drawn) { return drawn.id.spriteCacheIndex != index; });
        return all;
    }
}
