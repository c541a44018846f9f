/*
 * Checks that a GUI context from createGuiContext writes no settings file or log file into the
 * current directory. The test changes into a scratch directory and runs ten seconds of frames that
 * move a window and log text. It then checks that the directory is still empty once the context is
 * destroyed.
 */
#include <components/render/guicontext.h>

#include <tests/fixtures/tempdir.h>

#include <imgui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace
{
    TEST(GuiContextTest, writesNothingIntoTheWorkingDirectory)
    {
        Fixtures::TempDir scratch;
        char previous[4096] = {};
        ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
        ASSERT_EQ(chdir(scratch.path().c_str()), 0);
        {
            Render::GuiContextPtr context = Render::createGuiContext();
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            // The font atlas has to be built before NewFrame.
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
            // Ten seconds of frames: the library saves its settings every five.
            for (int frame = 0; frame < 625; frame++)
            {
                ImGui::GetIO().DisplaySize = ImVec2(640, 480);
                ImGui::GetIO().DeltaTime = 0.016f;
                ImGui::NewFrame();
                // Moving the window every frame keeps its settings changing.
                ImGui::SetNextWindowPos(ImVec2(float(frame % 100), 10));
                ImGui::Begin("moving");
                ImGui::LogToFile();
                ImGui::TextUnformatted("logged");
                ImGui::LogFinish();
                ImGui::End();
                ImGui::Render();
            }
        }
        // Read before changing back. The old directory is restored before the final check, so a
        // failing check doesn't leave the process in the scratch directory.
        const bool empty = std::filesystem::is_empty(scratch.path());
        ASSERT_EQ(chdir(previous), 0);
        EXPECT_TRUE(empty) << "imgui.ini or imgui_log.txt was written";
    }
}
