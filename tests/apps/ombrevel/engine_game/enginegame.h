#pragma once

#include <apps/ombrevel/engine/enginemainimpl.h>
#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The engine's game thread on the synthetic game, without a window: the test's
// thread runs the set-up and single iterations, with a fake renderer, sound
// queue and interface, a scripted endpoint and a scripted clock.

namespace EngineTests
{
    /// Writes the synthetic game once per process, opens its archive and puts
    /// its resources (executable versions, sprite sizes, tile sets, the shipped
    /// hotkeys) into this process's resources directory. The executable's path.
    const std::string& syntheticExePath();

    /// A clock that stands still until told: an iteration takes as long as the
    /// test makes it (advance), and a sleep jumps to its deadline.
    class ScriptedClock final : public Engine::LoopClock
    {
    public:
        TimePoint now() override { return current; }
        void sleepUntil(TimePoint deadline) override;
        void advance(std::chrono::nanoseconds duration) { current += duration; }

        TimePoint current{};
        /// How long each sleep lasted; 0 for a deadline already passed.
        std::vector<std::chrono::nanoseconds> sleeps;
    };

    /// An endpoint whose lists the test decides. As a server it hands out, once
    /// per update, the local input handler's inputs as the list of the world's
    /// tick; as a client only the lists the test delivered.
    class ScriptedEndpoint final : public Engine::MultiplayerInterface
    {
    public:
        ScriptedEndpoint(Engine::EngineMain& engine, bool server) : mEngine(engine), mServer(server) {}

        std::optional<std::vector<KzWorld::PlayerInput>> getAndClearInputs(int64_t tick) override;
        void update() override;
        void verify(int64_t tick) override { verified.push_back(tick); }
        bool isServer() const override { return mServer; }
        bool isMultiplayer() const override { return !mServer || hasClients; }
        bool isPlayerRegistered(uint32_t peerId) const override { return registered.count(peerId) != 0; }
        void registerNewPlayer(KzWorld::Player*, uint32_t peerId) override { registered[peerId] = true; }

        /// A server with clients keeps its world running while paused.
        bool hasClients = false;
        /// A client's lists by tick, as they arrived from the server.
        std::map<int64_t, std::vector<KzWorld::PlayerInput>> delivered;
        /// Runs at every update, before anything else (a slow network pass, a
        /// world arriving).
        std::function<void()> onUpdate;
        std::vector<int64_t> verified;
        int updates = 0;
        std::map<uint32_t, bool> registered;

    private:
        Engine::EngineMain& mEngine;
        bool mServer;
        bool mListDue = false;
    };

    /// The engine of a test with everything it reaches replaced. Its hooks
    /// record every endpoint and make a FakeGuiManager.
    class EngineGame
    {
    public:
        /// Paced by `clock` when given, else by the scripted one.
        explicit EngineGame(Engine::LoopClock* loopClock = nullptr);
        ~EngineGame();

        /// The game thread's set-up for these options.
        bool setUp(const Engine::GameOptions& options);
        /// Options of a single-player game started on `level`.
        static Engine::GameOptions onLevel(int32_t level, uint32_t seed = 7);

        void iterate(int count = 1);
        int64_t tick() { return engine->world()->getCurrentTick(); }

        TestDoubles::FakeThreadManager threads;
        TestDoubles::ScopedFakeRenderer renderer;
        ScriptedClock clock;
        /// Every endpoint the engine asked for, in order.
        std::vector<Engine::EndpointRequest> requests;
        /// The endpoint the engine holds now (owned by it); null when none.
        ScriptedEndpoint* endpoint = nullptr;
        /// The engine's interface (owned by it).
        TestDoubles::FakeGuiManager* gui = nullptr;
        std::unique_ptr<Engine::EngineMainImpl> engine;
    };
}
