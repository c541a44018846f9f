#include <apps/ombrevel/engine/net/server.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <tests/net/netfixture.h>

namespace
{
    using NetTest::RawPeer;

    /// An ImGui context of its own with the default font, one frame at a time.
    class GuiFrame
    {
    public:
        GuiFrame()
        {
            IMGUI_CHECKVERSION();
            mContext = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.LogFilename = nullptr;
            io.DisplaySize = ImVec2(1024, 768);
            io.DeltaTime = 1.0f / 60;
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        ~GuiFrame() { ImGui::DestroyContext(mContext); }
        GuiFrame(const GuiFrame&) = delete;
        GuiFrame& operator=(const GuiFrame&) = delete;

        void draw(const std::function<void()>& build)
        {
            ImGui::NewFrame();
            build();
            ImGui::Render();
        }

    private:
        ImGuiContext* mContext;
    };

    class StatisticsTest : public NetTest::NetFixture
    {
    };

    TEST_F(StatisticsTest, theWindowShowsOneRowPerPeerWithMinusOneUntilItsPlayerIsRegistered)
    {
        hostGame();
        EXPECT_TRUE(server.server().updateStatistics().empty());

        RawPeer raw(port());
        // Connected, its join not yet run.
        for (int i = 0; i < 500 && server.server().peers().empty(); i++)
        {
            raw.service(1);
            server.endpoint()->update();
        }
        std::vector<Engine::Server::StatisticsRow> rows = server.server().updateStatistics();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].playerId, "-1");

        server.runTicks();
        rawJoin(raw);
        const int32_t actor = mapActorId(raw);
        for (int i = 0; i < 10; i++)
        {
            raw.service();
            server.runIteration();
        }
        rows = server.server().updateStatistics();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].playerId, std::to_string(actor));
        // Averages creep toward the samples, 1/200 of the way per frame.
        EXPECT_GT(std::stod(rows[0].bytesPerTick), 0.0);
        EXPECT_LT(std::stod(rows[0].bytesPerTick), 100.0);
    }

    TEST_F(StatisticsTest, theWindowOpensAtTheTopLeftAndKeepsWhereTheUserMovesAndSizesIt)
    {
        hostGame();
        RawPeer raw(port());
        rawJoin(raw);
        GuiFrame gui;
        gui.draw([&] { server.endpoint()->doMultiplayerGui(); });
        ImGuiWindow* window = ImGui::FindWindowByName("Players");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Pos.x, 0);
        EXPECT_EQ(window->Pos.y, 0);
        EXPECT_EQ(window->Size.x, 600);
        EXPECT_EQ(window->Size.y, 200);
        EXPECT_EQ(window->Flags & (ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse),
                  0);

        ImGui::SetWindowPos("Players", ImVec2(120, 80));
        ImGui::SetWindowSize("Players", ImVec2(400, 300));
        for (int frame = 0; frame < 3; frame++)
            gui.draw([&] { server.endpoint()->doMultiplayerGui(); });
        EXPECT_EQ(window->Pos.x, 120);
        EXPECT_EQ(window->Pos.y, 80);
        EXPECT_EQ(window->Size.x, 400);
        EXPECT_EQ(window->Size.y, 300);
    }
}
