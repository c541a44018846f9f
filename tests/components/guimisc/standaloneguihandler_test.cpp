/*
 * Tests the standalone handler, which opens an SDL window with GL, reads SDL events into the GUI,
 * and draws a GUI frame on each update. Each fixture test opens a 64 by 48 window after loading
 * the test resources. Window pixels read back with readWindow check the clear colour and the
 * drawing of sprites. Other tests check sprite ids and release, SDL events pushed into the queue,
 * close requests, and a click queued while a fake zenity file dialog is open. The last test checks
 * that creation fails without GL.
 */
#include <components/guimisc/standaloneguihandler.h>

#include <components/guimisc/filepick.h>

#include <tests/components/render/gltesting.h>
#include <tests/fixtures/fakezenity.h>
#include <tests/fixtures/sdlevents.h>

#include <SDL.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
    using GlTesting::readWindow;
    using RenderTesting::Picture;
    using RenderTesting::rgba;

    constexpr int32_t width = 64;
    constexpr int32_t height = 48;
    // The colour that an empty frame shows behind everything.
    constexpr uint32_t blue = rgba(0, 0, 255, 255);

    // Copies the 32-bit pixels as bytes, four per pixel, in their in-memory order, and loads them
    // as a sprite of the picture's width and height.
    std::unique_ptr<Render::SpriteGroup> spriteOf(const Picture& picture)
    {
        std::vector<uint8_t> bytes(picture.pixels.size() * 4);
        std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
        return Render::loadSprite(bytes.data(), size_t(picture.width), size_t(picture.height));
    }

    class StandaloneGuiHandler : public testing::Test
    {
    protected:
        void SetUp() override
        {
            RenderTesting::useResources();
            handler = GuiMisc::StandaloneGuiHandler::create("host test", Render::RenderSettings{width, height, false});
            // An assertion in SetUp ends the test when no handler could be made.
            ASSERT_TRUE(handler);
        }

        std::unique_ptr<GuiMisc::StandaloneGuiHandler> handler;
    };

    TEST_F(StandaloneGuiHandler, anEmptyFrameIsBlue)
    {
        // update returns false while no close has been asked for.
        EXPECT_FALSE(handler->update());
        EXPECT_EQ(readWindow(0, 0, width, height),
                  (Picture{width, height, std::vector<uint32_t>(width * height, blue)}));
    }

    TEST_F(StandaloneGuiHandler, aSpritesFrameIsDrawnPixelForPixel)
    {
        const uint32_t red = rgba(255, 0, 0, 255);
        const uint32_t white = rgba(255, 255, 255, 255);
        const uint32_t grey = rgba(90, 91, 92, 255);
        const uint32_t clear = rgba(0, 0, 0, 0);
        // 3 by 2, row by row: red, white, transparent on top, then grey, (1, 2, 3) and red below.
        const Picture sprite{3, 2, {red, white, clear, grey, rgba(1, 2, 3, 255), red}};
        std::unique_ptr<GuiMisc::GuiSprite> shown = handler->getSprite(spriteOf(sprite));

        Render::GuiImage image = shown->getGuiImage(0);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        // The image spans (10, 20) to (13, 22), one window pixel per texel; the texture id is
        // converted through uintptr_t to ImTextureID.
        ImGui::GetForegroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(image.textureId)),
                                                 ImVec2(10, 20), ImVec2(13, 22));
        handler->update();
        EXPECT_EQ(readWindow(10, 20, 3, 2), (Picture{3, 2, {red, white, blue, grey, rgba(1, 2, 3, 255), red}}))
            << "the transparent texel shows the blue behind";
        // The pixel just right of the image, at x = 13, is the background.
        EXPECT_EQ(readWindow(13, 20, 1, 1).at(0, 0), blue);
    }

    TEST_F(StandaloneGuiHandler, spritesGetNewIdsFromTwoAndLeaveTheCacheWithTheirTextures)
    {
        const Picture pixel{1, 1, {rgba(1, 2, 3, 255)}};
        // The first frame of each of three temporary sprite groups; the check after `three` is
        // released shows that these frames' textures go with that sprite.
        std::vector<void*> frames = {(*spriteOf(pixel))[0], (*spriteOf(pixel))[0], (*spriteOf(pixel))[0]};
        std::unique_ptr<GuiMisc::GuiSprite> three =
            handler->getSprite(std::make_unique<Render::SpriteGroup>(frames, frames.size()));
        std::unique_ptr<GuiMisc::GuiSprite> one = handler->getSprite(spriteOf(pixel));

        EXPECT_EQ(three->getId(), 2u) << "the font atlas is sprite 1";
        EXPECT_EQ(one->getId(), 3u);
        // Each handle pairs the sprite's id with a frame index.
        EXPECT_EQ(three->getFrameHandles(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}, {2, 1}, {2, 2}}));
        EXPECT_EQ(three->getGuiImage(2).textureId, Render::packGuiImageId(2, 2));
        EXPECT_EQ(handler->get(2), &three->getSpriteGroup());
        EXPECT_NE(handler->get(1), nullptr);
        // No sprite has id 4 yet.
        EXPECT_EQ(handler->get(4), nullptr);

        three.reset();
        EXPECT_EQ(handler->get(2), nullptr);
        for (void* frame : frames)
            EXPECT_FALSE(GlTesting::isTexture(Render::toTexture(frame))) << "its textures are gone";
        EXPECT_EQ(handler->get(3), &one->getSpriteGroup());
        EXPECT_EQ(handler->getSprite(spriteOf(pixel))->getId(), 4u) << "ids are never reused";
    }

    TEST_F(StandaloneGuiHandler, updateTellsWhenTheWindowWasAskedToClose)
    {
        EXPECT_FALSE(handler->update());
        // The motion goes into SDL's queue and is read by the next update.
        Fixtures::pushMouseMotion(30, 40, 0, 0);
        EXPECT_FALSE(handler->update());
        EXPECT_EQ(ImGui::GetIO().MousePos.x, 30) << "input reaches the GUI in the frame that update begins";
        EXPECT_EQ(ImGui::GetIO().MousePos.y, 40);
        // A quit event makes update return true.
        Fixtures::pushQuit();
        EXPECT_TRUE(handler->update());
    }

    TEST_F(StandaloneGuiHandler, aClickMadeOnTheWindowWhileAFileDialogIsOpenIsNotActedOnAfterItCloses)
    {
        // The fixture's handler is destroyed before a 320 by 120 one is made.
        handler.reset();
        handler = GuiMisc::StandaloneGuiHandler::create("host test", Render::RenderSettings{320, 120, false});
        ASSERT_TRUE(handler);
        // Frames are drawn one after another without waiting for input.
        handler->setWaitsForInput(false);
        Fixtures::FakeZenity zenity;
        // The fake dialog answers with the path and a newline, as one line of output.
        zenity.answer("/games/DIABDAT.MPQ\n");
        std::string path;
        int counted = 0;
        bool clickedMeanwhile = false;
        // The same position and sizes as the filePick call below, so picker.button is where that
        // button is drawn.
        const GuiMisc::FilePickLayout picker = GuiMisc::filePickLayout(8, 8, 300, 30, 100);
        const GuiMisc::GuiRect counter{8, 60, 100, 30};
        auto frames = [&](int count)
        {
            for (int i = 0; i < count; i++)
            {
                ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
                ImGui::SetNextWindowSize(ImVec2(320, 120), ImGuiCond_Always);
                ImGui::Begin("window", nullptr, ImGuiWindowFlags_NoDecoration);
                // The user clicks the counter while the dialog that this
                // release opens is up: SDL's queue holds the click when the
                // dialog returns.
                if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && !clickedMeanwhile)
                {
                    // The click is pushed only once, on the first release.
                    clickedMeanwhile = true;
                    const ImVec2 at = counter.centre();
                    Fixtures::pushMouseMotion(int32_t(at.x), int32_t(at.y), 0, 0);
                    Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y), 1);
                    Fixtures::pushMouseButtonUp(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y));
                }
                ImGui::SetCursorScreenPos(ImVec2(8, 8));
                GuiMisc::filePick("archive", path, "mpq", 300, 30, 100);
                ImGui::SetCursorScreenPos(counter.min());
                // PressedOnClick counts a click on its press.
                if (ImGui::ButtonEx("count", counter.size(), ImGuiButtonFlags_PressedOnClick))
                    counted++;
                ImGui::End();
                // update follows the building of each frame.
                handler->update();
            }
        };
        auto click = [](const GuiMisc::GuiRect& rect)
        {
            const ImVec2 at = rect.centre();
            Fixtures::pushMouseMotion(int32_t(at.x), int32_t(at.y), 0, 0);
            Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y), 1);
            Fixtures::pushMouseButtonUp(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y));
        };

        // One frame first, so the picker button exists before the click.
        frames(1);
        click(picker.button);
        // Five frames cover the release that opens the dialog, the answer that fills `path`, and
        // the handling of the queued click.
        frames(5);
        ASSERT_TRUE(clickedMeanwhile);
        EXPECT_EQ(zenity.runs().size(), 1u);
        EXPECT_EQ(path, "/games/DIABDAT.MPQ");
        EXPECT_EQ(counted, 0) << "the click made meanwhile";
        EXPECT_FALSE(ImGui::IsMouseDown(ImGuiMouseButton_Left)) << "its release was kept";

        click(counter);
        frames(3);
        EXPECT_EQ(counted, 1) << "the next click counts";
    }

    TEST(StandaloneGuiHandlerWithoutGl, isNotMadeAndSaysWhy)
    {
        // The dummy video driver offers no GL, so create fails and prints its reason to stdout.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(GuiMisc::StandaloneGuiHandler::create("no GL", Render::RenderSettings{width, height, false}),
                  nullptr);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not create window"), std::string::npos);
        // Later tests in the process get the offscreen driver again.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
}
