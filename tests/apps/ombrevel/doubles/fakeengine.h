#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/guiservices.h>
#include <apps/ombrevel/kzworld/playerclass.h>
#include <components/settings/settings.h>

namespace TestDoubles
{
    /// The engine of a test: hands out whatever the test points it at (null by
    /// default), keeps the flags and records the menus' requests instead of
    /// carrying them out. Registers itself as the one engine for its lifetime.
    class FakeEngine : public Engine::EngineMain
    {
    public:
        const DiabloExe::DiabloExe* exe() const override { return tables; }
        KzWorld::World* world() override { return currentWorld; }
        Engine::LocalInputHandler* localInputHandler() override { return inputHandler; }
        Engine::MultiplayerInterface* multiplayer() override { return endpoint; }
        KzWorld::PlayerFactory* playerFactory() override { return factory; }
        KzGui::GuiManager* guiManager() override { return gui; }
        /// Over files that need not exist; nothing is read until a test loads them.
        Settings::Settings& settings() override
        {
            if (!userSettings)
                userSettings = std::make_unique<Settings::Settings>("settings-default.ini", "settings-user.ini");
            return *userSettings;
        }
        Engine::EngineInputManager* inputManager() override { return input; }

        bool isPaused() const override { return paused; }
        bool isInGame() const override { return inGame; }
        void setInGame(bool value) override { inGame = value; }

        void startGame(KzWorld::PlayerClass playerClass) override { startedGames.push_back(playerClass); }
        bool startGameFromSave(const std::string& path) override
        {
            loadedSaves.push_back(path);
            return false;
        }
        void startMultiplayerGame(const std::string& address) override { joinedServers.push_back(address); }
        void closeMultiplayer() override
        {
            endpoint = nullptr;
            closedEndpoints++;
        }
        void setupNewPlayer(KzWorld::Player* player) override { newPlayers.push_back(player); }
        void stop() override { stopped = true; }
        void togglePause() override { paused = !paused; }
        void toggleNoclip() override { noclip = !noclip; }

        const DiabloExe::DiabloExe* tables = nullptr;
        KzWorld::World* currentWorld = nullptr;
        Engine::LocalInputHandler* inputHandler = nullptr;
        Engine::MultiplayerInterface* endpoint = nullptr;
        KzWorld::PlayerFactory* factory = nullptr;
        KzGui::GuiManager* gui = nullptr;
        Engine::EngineInputManager* input = nullptr;
        std::unique_ptr<Settings::Settings> userSettings;

        bool paused = false;
        bool inGame = false;
        bool noclip = false;
        bool stopped = false;
        std::vector<KzWorld::PlayerClass> startedGames;
        std::vector<std::string> loadedSaves;
        std::vector<std::string> joinedServers;
        int closedEndpoints = 0;
        std::vector<KzWorld::Player*> newPlayers;
    };

    /// Records the world's sound and music requests and the render states
    /// handed over instead of playing or drawing them.
    class FakeThreadManager : public Engine::ThreadManager
    {
    public:
        void playMusic(const std::string& path) override { music.push_back(path); }
        void playSound(const std::string& path) override
        {
            sounds.push_back(path);
            soundLog.push_back("play " + path);
            playing = true;
        }
        void stopSound() override
        {
            soundStops++;
            soundLog.push_back("stop");
            playing = false;
        }
        bool isPlayingSound() const override { return playing; }
        void sendRenderState(KzRender::RenderState* state) override { renderStates.push_back(state); }
        void sendSpritesForPreload(std::vector<uint32_t> ids) override { preloads.push_back(std::move(ids)); }

        std::vector<std::string> music;
        std::vector<std::string> sounds;
        int soundStops = 0;
        /// "play <path>" and "stop", in the order asked.
        std::vector<std::string> soundLog;
        /// A sound was asked for since the last stop.
        bool playing = false;
        std::vector<KzRender::RenderState*> renderStates;
        std::vector<std::vector<uint32_t>> preloads;
    };

    /// A multiplayer endpoint that only keeps the set of peers with players;
    /// it hands out no input lists.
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

    /// Records the interface hooks the world and the engine call; a dialog, a
    /// panel or a prompt shows while the test says so.
    class FakeGuiManager : public KzGui::GuiManager, public KzGui::DialogManager
    {
    public:
        void update(bool inGame, bool paused, const KzWorld::HoverStatus&) override
        {
            updates.push_back({inGame, paused});
        }
        void setPlayer(KzWorld::Player* player) override { shownPlayer = player; }
        void connectingScreen() override { connectingScreenShown = true; }
        void closeAllPanels() override
        {
            closeAllPanelsCalls++;
            panelOpen = false;
        }
        KzGui::DialogManager& dialogManager() override { return *this; }
        void talk(KzWorld::Actor* npc) override { talkedTo.push_back(npc); }
        bool isModalDlgShown() const override { return modalDlgShown; }
        void popModalDlg() override
        {
            popModalDlgCalls++;
            modalDlgShown = false;
        }
        bool anyPanelIsOpen() const override { return panelOpen; }
        bool isPauseBlocked() const override { return pauseBlocked; }
        bool isSpellSelectionMenuShown() const override { return spellSelectionShown; }
        bool isInventoryShown() const override { return inventoryShown; }

        struct Update
        {
            bool inGame = false;
            bool paused = false;
        };
        std::vector<Update> updates;
        KzWorld::Player* shownPlayer = nullptr;
        bool connectingScreenShown = false;
        int closeAllPanelsCalls = 0;
        int popModalDlgCalls = 0;
        bool modalDlgShown = false;
        bool panelOpen = false;
        bool pauseBlocked = false;
        bool spellSelectionShown = false;
        bool inventoryShown = false;
        std::vector<KzWorld::Actor*> talkedTo;
    };
}
