/*
 * Checks the statistics rows the server builds for each peer, and the "Players" window drawn by
 * the endpoint's multiplayer GUI. Rows come from updateStatistics and are checked before and after
 * the raw peer's join runs. The window's position, size and flags are read from ImGui's internal
 * window struct after frames drawn through GuiFrame.
 */
#include <apps/ombrevel/engine/net/server.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <tests/net/guiframe.h>
#include <tests/net/netfixture.h>

namespace
{
    using NetTest::RawPeer;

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
        // With no player registered yet, the row shows "-1".
        EXPECT_EQ(rows[0].playerId, "-1");

        server.runTicks();
        // runTicks comes first so that the server ticks again, letting the join run.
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
        NetTest::GuiFrame gui;
        gui.draw([&] { server.endpoint()->doMultiplayerGui(); });
        ImGuiWindow* window = ImGui::FindWindowByName("Players");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Pos.x, 0);
        EXPECT_EQ(window->Pos.y, 0);
        EXPECT_EQ(window->Size.x, 600);
        EXPECT_EQ(window->Size.y, 200);
        // None of these flags is set, so the user can move, size and collapse the window.
        EXPECT_EQ(window->Flags & (ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse),
                  0);

        // The window is moved and resized by name between frames, as a user dragging it would.
        ImGui::SetWindowPos("Players", ImVec2(120, 80));
        ImGui::SetWindowSize("Players", ImVec2(400, 300));
        for (int frame = 0; frame < 3; frame++)
            gui.draw([&] { server.endpoint()->doMultiplayerGui(); });
        // Three later frames keep the new place and size, so the GUI code does not force its first
        // position and size on every frame.
        EXPECT_EQ(window->Pos.x, 120);
        EXPECT_EQ(window->Pos.y, 80);
        EXPECT_EQ(window->Size.x, 400);
        EXPECT_EQ(window->Size.y, 300);
    }
}
