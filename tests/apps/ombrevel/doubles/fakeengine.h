#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/guiservices.h>

namespace TestDoubles
{
    /// The engine of a test: hands out whatever the test points it at (null by
    /// default). Registers itself as the one engine for its lifetime.
    class FakeEngine : public Engine::EngineMain
    {
    public:
        const DiabloExe::DiabloExe* exe() const override { return tables; }
        Engine::MultiplayerInterface* multiplayer() override { return endpoint; }
        KzWorld::PlayerFactory* playerFactory() override { return factory; }
        KzGui::GuiManager* guiManager() override { return gui; }

        const DiabloExe::DiabloExe* tables = nullptr;
        Engine::MultiplayerInterface* endpoint = nullptr;
        KzWorld::PlayerFactory* factory = nullptr;
        KzGui::GuiManager* gui = nullptr;
    };

    /// Records the world's sound and music requests and the render states
    /// handed over instead of playing or drawing them.
    class FakeThreadManager : public Engine::ThreadManager
    {
    public:
        void playMusic(const std::string& path) override { music.push_back(path); }
        void playSound(const std::string& path) override { sounds.push_back(path); }
        void sendRenderState(KzRender::RenderState* state) override { renderStates.push_back(state); }

        std::vector<std::string> music;
        std::vector<std::string> sounds;
        std::vector<KzRender::RenderState*> renderStates;
    };

    /// A multiplayer endpoint that only keeps the set of peers with players.
    class FakeMultiplayer : public Engine::MultiplayerInterface
    {
    public:
        std::optional<std::vector<KzWorld::PlayerInput>> getAndClearInputs(int64_t) override { return {}; }
        void update() override {}
        void verify(int64_t) override {}
        bool isServer() const override { return true; }
        bool isMultiplayer() const override { return false; }
        bool isPlayerRegistered(uint32_t peerId) const override { return registeredPeers.count(peerId) != 0; }
        void registerNewPlayer(KzWorld::Player* player, uint32_t peerId) override
        {
            registeredPeers.insert(peerId);
            players.push_back(player);
        }

        std::set<uint32_t> registeredPeers;
        std::vector<KzWorld::Player*> players;
    };

    /// Records the interface hooks the world calls; a dialog shows while the test says so.
    class FakeGuiManager : public KzGui::GuiManager, public KzGui::DialogManager
    {
    public:
        void closeAllPanels() override { closeAllPanelsCalls++; }
        KzGui::DialogManager& dialogManager() override { return *this; }
        void talk(KzWorld::Actor* npc) override { talkedTo.push_back(npc); }
        bool isModalDlgShown() const override { return modalDlgShown; }

        int closeAllPanelsCalls = 0;
        bool modalDlgShown = false;
        std::vector<KzWorld::Actor*> talkedTo;
    };
}
