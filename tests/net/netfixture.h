#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <apps/ombrevel/engine/net/client.h>
#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/engine/net/server.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <tests/net/localpeer.h>
#include <tests/net/messagebodies.h>
#include <tests/net/rawenet.h>
#include <tests/net/syntheticsession.h>

#include <gtest/gtest.h>

// What the network suites share: the process's synthetic session, endpoints
// on 127.0.0.1 with short time-outs, and makers of inputs and bodies.

namespace NetTest
{
    /// Made on first use and kept for the test process.
    SyntheticSession& session();

    /// 127.0.0.1, a port the system chooses, the given peer time-outs.
    Engine::Server::Options serverOptions(uint32_t timeoutMs = 5000);
    Engine::Client::Options clientOptions(uint16_t port, uint32_t timeoutMs = 5000);

    KzWorld::PlayerInput walk(int32_t actorId, int32_t x, int32_t y);
    KzWorld::PlayerInput joined(uint32_t peerId);
    KzWorld::PlayerInput left(int32_t actorId);
    /// An input whose record takes exactly 50 characters.
    KzWorld::PlayerInput widestInput(int32_t actorId);

    /// The lists of InputsToClient bodies received by a raw peer, packet by
    /// packet; unreadable or other bodies are skipped.
    std::vector<std::vector<Engine::TickInputs>> inputPackets(const std::vector<RawPacket>& packets);

    /// A server game and the means to join it, run in this process.
    class NetFixture : public testing::Test
    {
    protected:
        NetFixture();
        ~NetFixture() override;

        /// A hosted game on 127.0.0.1 with a Warrior and the given options.
        void hostGame(const Engine::Server::Options& options = serverOptions());
        /// Makes `client` join the hosted game and runs until it has its map.
        void joinGame(LocalPeer& client, uint32_t timeoutMs = 5000);
        /// Runs the peers' iterations until `done` (fails the test after `timeoutMs`).
        void runUntil(const std::vector<LocalPeer*>& peers, const std::function<bool()>& done, int timeoutMs = 10000);
        /// Connects a raw peer and runs the server until the peer has its map;
        /// with `acknowledge` it answers as a client would.
        void rawJoin(RawPeer& raw, bool acknowledge = true);
        /// The actor id the map sent to the raw peer names.
        static int32_t mapActorId(const RawPeer& raw);

        uint16_t port() { return server.server().port(); }

        LocalPeer server;
    };
}
