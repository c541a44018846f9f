/*
 * Test pictures or raw RGBA bytes are uploaded as sprite groups that are handed out by index, and
 * a fixture opens a window with a GUI context, uploads its font atlas into that cache and runs
 * frames. Each test calls beginFrame, builds widgets, then calls endFrame to copy the frame into a
 * dump, and draw to render that dump through the cache. TearDown releases the cache's textures
 * before it destroys the GUI device and quits the renderer, so the textures are deleted while the
 * window exists.
 */
#include <tests/components/render/guitesting.h>

#include <components/render/render.h>

#include <imgui.h>

#include <cstring>

namespace GuiTesting
{
    void PictureCache::add(uint32_t index, const std::vector<RenderTesting::Picture>& frames)
    {
        std::vector<void*> handles;
        for (const RenderTesting::Picture& picture : frames)
        {
            // Each pixel value is copied as four bytes, so a 3 x 2 picture gives 24 bytes.
            std::vector<uint8_t> bytes(picture.pixels.size() * 4);
            std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
            std::unique_ptr<Render::SpriteGroup> one =
                Render::loadSprite(bytes.data(), size_t(picture.width), size_t(picture.height));
            // Only the one handle of each single-frame load is kept, and it goes into the combined
            // group built below.
            handles.push_back((*one)[0]);
        }
        // The pictures become the frames of one group, in the order given.
        mGroups[index] = std::make_unique<Render::SpriteGroup>(std::move(handles), frames.size());
    }

    void PictureCache::add(uint32_t index, const uint8_t* rgba, int32_t width, int32_t height)
    {
        mGroups[index] = Render::loadSprite(rgba, size_t(width), size_t(height));
    }

    Render::SpriteGroup* PictureCache::get(uint32_t index)
    {
        // Every lookup is recorded, whether or not the index was added, so a test can check which
        // indices drawing asked for.
        requests.push_back(index);
        auto found = mGroups.find(index);
        return found == mGroups.end() ? nullptr : found->second.get();
    }

    void PictureCache::release()
    {
        for (auto& [index, group] : mGroups)
            group->destroy();
        mGroups.clear();
    }

    Render::GuiImage imageOf(uint32_t index, uint32_t frame, int32_t width, int32_t height)
    {
        // drawGui resolves the packed id through the cache.
        return Render::GuiImage{Render::packGuiImageId(index, frame), width, height};
    }

    void GuiGlTest::SetUp()
    {
        RenderTesting::useResources();
        mGui = Render::createGuiContext();
        ASSERT_TRUE(Render::init("gui test", Render::RenderSettings{width, height, false}, mGraphics, mGui.get()));
        // The first present turns blending on and builds the sprite program,
        // as in every program's first frame.
        Render::draw();

        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int atlasWidth = 0;
        int atlasHeight = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
        mCache.add(fontAtlasIndex, pixels, atlasWidth, atlasHeight);
        // Text then resolves through the cache like any other image, as frame 0 of fontAtlasIndex.
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(Render::packGuiImageId(fontAtlasIndex, 0))));
    }

    void GuiGlTest::TearDown()
    {
        mCache.release();
        Render::destroyGuiGraphicsContext(mGraphics);
        mGui.reset();
        Render::quit();
    }

    void GuiGlTest::beginFrame()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(width), float(height));
        // A fixed step keeps every frame the same from run to run.
        io.DeltaTime = 0.016f;
        ImGui::NewFrame();
    }

    void GuiGlTest::endFrame(Render::GuiFrameDump& dump)
    {
        ImGui::Render();
        dump.fill(ImGui::GetDrawData());
    }

    void GuiGlTest::draw(const Render::GuiFrameDump& dump)
    {
        // The clear colour is the same as clearColour.
        Render::clear(10, 20, 30);
        Render::drawGui(dump, mCache);
    }
}
