/*
 * Drives one peer's world and network endpoint in-process the way the engine's game loop would.
 * hostGame or join builds a world and an endpoint that is given this peer as its host;
 * runIteration updates that endpoint, then runTicks advances the world once for each tick the
 * endpoint hands back an input list for. Before either runs, the session engine's endpoint pointer
 * is set to this peer's endpoint, and dropEndpoint and the destructor clear it only when it still
 * points here, so several peers can take turns on one session. runUntil interleaves peers round by
 * round until a condition holds or time runs out.
 */
#include <tests/net/localpeer.h>

#include <chrono>
#include <thread>

#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/syntheticsession.h>

namespace NetTest
{
    LocalPeer::LocalPeer(SyntheticSession& session) : mSession(session) {}

    LocalPeer::~LocalPeer()
    {
        // Cleared only if the session still points at this peer's endpoint, so destroying one peer
        // never unsets another peer's endpoint.
        if (mSession.engine.endpoint == mEndpoint.get())
            mSession.engine.endpoint = nullptr;
    }

    void LocalPeer::replaceWorld(std::unique_ptr<KzWorld::World> world)
    {
        mWorld = std::move(world);
    }

    std::vector<KzWorld::PlayerInput> LocalPeer::takeLocalInputs()
    {
        std::vector<KzWorld::PlayerInput> inputs = std::move(mInputs);
        // A moved-from vector is valid but unspecified, so the clear makes sure the next inputs
        // start from an empty list.
        mInputs.clear();
        return inputs;
    }

    void LocalPeer::addLocalInput(const KzWorld::PlayerInput& input)
    {
        mInputs.push_back(input);
    }

    void LocalPeer::hostGame(uint32_t seed, KzWorld::PlayerClass heroClass, const Engine::Server::Options& options)
    {
        mWorld = mSession.makeWorld(seed);
        mWorld->generateLevels();
        mInGame = true;
        // The endpoint gets this peer as its host, the same way join does for a client.
        mEndpoint = std::make_unique<Engine::Server>(*this, options);
        // release() gives up the factory's ownership, so the hero's lifetime rests on the world it
        // is added to.
        KzWorld::Player* hero = mSession.playerFactory.create(*mWorld, heroClass).release();
        mWorld->addCurrentPlayer(hero);
        // The town takes the hero over.
        mWorld->setLevel(0);
    }

    void LocalPeer::join(const std::string& address, const Engine::Client::Options& options)
    {
        mWorld = mSession.makeWorld(0);
        // A joining peer starts out of game, so runTicks runs nothing until setInGame(true) is
        // called through the host interface.
        mInGame = false;
        mEndpoint = std::make_unique<Engine::Client>(*this, address, options);
    }

    void LocalPeer::dropEndpoint()
    {
        if (mSession.engine.endpoint == mEndpoint.get())
            mSession.engine.endpoint = nullptr;
        mEndpoint.reset();
    }

    int LocalPeer::runIteration()
    {
        if (!mEndpoint)
            return 0;
        // Peers share one session, so each points the engine at its own endpoint before updating
        // it.
        mSession.engine.endpoint = mEndpoint.get();
        mEndpoint->update();
        return runTicks();
    }

    int LocalPeer::runTicks()
    {
        if (!mEndpoint)
            return 0;
        mSession.engine.endpoint = mEndpoint.get();
        int ran = 0;
        // Stops at the first tick the endpoint has no list for; the tick is read afresh on each
        // pass.
        while (mInGame && mWorld)
        {
            const int64_t tick = mWorld->getCurrentTick();
            std::optional<std::vector<KzWorld::PlayerInput>> inputs = mEndpoint->getAndClearInputs(tick);
            if (!inputs)
                break;
            // verify is given the tick before World::update runs on it.
            mEndpoint->verify(tick);
            mWorld->update(false, *inputs);
            // With recordLists set, running ticks 5 and 6 appends {5, list} then {6, list} to
            // ranLists.
            if (recordLists)
                ranLists.push_back({tick, *inputs});
            ran++;
            if (afterTick)
                afterTick(mWorld->getCurrentTick());
        }
        return ran;
    }

    Engine::Server& LocalPeer::server()
    {
        // dynamic_cast on a reference throws std::bad_cast when the endpoint is a client;
        // mEndpoint must not be null here.
        return dynamic_cast<Engine::Server&>(*mEndpoint);
    }

    Engine::Client& LocalPeer::client()
    {
        return dynamic_cast<Engine::Client&>(*mEndpoint);
    }

    int32_t LocalPeer::heroId() const
    {
        const KzWorld::Player* hero = mWorld ? mWorld->getCurrentPlayer() : nullptr;
        return hero ? hero->getId() : -1;
    }

    int64_t LocalPeer::tick() const
    {
        return mWorld ? mWorld->getCurrentTick() : -1;
    }

    bool runUntil(const std::vector<LocalPeer*>& peers, const std::function<bool()>& done, int timeoutMs, int paceMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done())
        {
            // done() is tested before the deadline, so a condition already true returns true even
            // with timeoutMs 0; with timeoutMs 100 and paceMs 1, at most about a hundred rounds
            // run.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            for (LocalPeer* peer : peers)
                peer->runIteration();
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
        }
        return true;
    }
}
