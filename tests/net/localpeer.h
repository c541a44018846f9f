#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <apps/ombrevel/engine/net/client.h>
#include <apps/ombrevel/engine/net/endpointhost.h>
#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/engine/net/server.h>
#include <apps/ombrevel/kzworld/playerclass.h>
#include <apps/ombrevel/kzworld/playerinput.h>

namespace KzWorld
{
    class World;
}

namespace NetTest
{
    class SyntheticSession;

    /// One peer of a game as the engine would run it, without a window: its
    /// world, the local player's pending inputs, the in-game flag and its
    /// endpoint. runIteration is the network and simulation part of one
    /// game-loop iteration. Several peers may share one session in a process;
    /// each points the session's engine at its own endpoint while it runs.
    /// Owns its world and endpoint; game thread.
    class LocalPeer : public Engine::EndpointHost
    {
    public:
        explicit LocalPeer(SyntheticSession& session);
        virtual ~LocalPeer();
        LocalPeer(const LocalPeer&) = delete;
        LocalPeer& operator=(const LocalPeer&) = delete;

        KzWorld::World* world() override { return mWorld.get(); }
        void replaceWorld(std::unique_ptr<KzWorld::World> world) override;
        std::vector<KzWorld::PlayerInput> takeLocalInputs() override;
        void addLocalInput(const KzWorld::PlayerInput& input) override;
        bool isInGame() const override { return mInGame; }
        void setInGame(bool inGame) override { mInGame = inGame; }

        /// A new game as a level option starts one: the town made, a hero of the
        /// class in it as the local player, and a server.
        void hostGame(uint32_t seed, KzWorld::PlayerClass heroClass, const Engine::Server::Options& options);
        /// A world with no levels waiting for the server's map, and a client.
        void join(const std::string& address, const Engine::Client::Options& options);
        /// Destroys the endpoint, as a program that ends would (a server then
        /// vanishes without a word).
        void dropEndpoint();

        /// The endpoint's update, then runTicks. Returns the number of ticks run.
        int runIteration();
        /// Every tick whose list the endpoint can deliver (verify, then
        /// World::update). Returns the number of ticks run.
        int runTicks();

        Engine::MultiplayerInterface* endpoint() { return mEndpoint.get(); }
        Engine::Server& server();
        Engine::Client& client();
        /// The local player's id; -1 without one.
        int32_t heroId() const;
        int64_t tick() const;

        /// Every list run, by tick, when set.
        bool recordLists = false;
        std::vector<Engine::TickInputs> ranLists;
        /// Called after each tick run with the world's new tick.
        std::function<void(int64_t)> afterTick;

    private:
        SyntheticSession& mSession;
        std::unique_ptr<KzWorld::World> mWorld;
        std::vector<KzWorld::PlayerInput> mInputs;
        bool mInGame = false;
        std::unique_ptr<Engine::MultiplayerInterface> mEndpoint;
    };

    /// Runs every peer's iteration, in order, until `done` or `timeoutMs` passed,
    /// sleeping `paceMs` between rounds. Returns whether `done` came true.
    bool runUntil(const std::vector<LocalPeer*>& peers, const std::function<bool()>& done, int timeoutMs,
                  int paceMs = 1);
}
