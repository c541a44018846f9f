#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <apps/ombrevel/engine/net/enethandles.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/playerinput.h>

namespace Engine
{
    class EndpointHost;
    class MessageReader;
    struct TickInputs;

    /// The endpoint of a game joined by address: connects to the server, takes
    /// the world it sends, then runs each tick only with the list the server
    /// decided for it while sending its own player's inputs once per tick run.
    /// Owns its ENet host and the lists received; reaches the world, the local
    /// inputs and the in-game flag through the host it is given, which outlives
    /// it. Game thread only.
    class Client final : public MultiplayerInterface
    {
    public:
        static constexpr uint16_t SERVER_PORT = 6666;
        /// Lists further ahead of the world than this (a minute) are dropped.
        static constexpr int64_t MAX_TICKS_AHEAD = 3600;

        /// The game connects to port 6666, raises the server's time-outs to
        /// 99999 ms once connected and never verifies; tests choose otherwise.
        struct Options
        {
            uint16_t port = SERVER_PORT;
            /// When set: the time-out limit, minimum and maximum from the start of
            /// the connection on, the connection attempt included.
            std::optional<uint32_t> peerTimeoutMs;
            /// Whether a server may switch verification on with its map.
            bool allowVerification = false;
            /// How long the game may wait for the server's next list before
            /// the window says that it is waiting for the host.
            std::chrono::milliseconds hostWaitNotice{5000};
            /// The time that wait is measured in; called on the game thread.
            std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
        };

        /// Starts connecting. An address that does not resolve fails at once.
        Client(EndpointHost& host, const std::string& address);
        Client(EndpointHost& host, const std::string& address, const Options& options);
        /// Disconnects from the server and sends that out before the host goes.
        ~Client() override;
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        std::optional<std::vector<KzWorld::PlayerInput>> getAndClearInputs(int64_t tick) override;
        /// Network events, then one update to the server when the world advanced.
        void update() override;
        /// With verification on: compares the world with the server's dump of
        /// `tick`; on a difference writes both to SERVER.txt and CLIENT.txt,
        /// reports "desync detected" and ends the program with a failure status.
        void verify(int64_t tick) override;
        bool isServer() const override { return false; }
        bool isMultiplayer() const override { return true; }
        bool isPlayerRegistered(uint32_t peerId) const override { return mRegisteredPeers.count(peerId) != 0; }
        /// Remembers the peer only; the player itself is not kept.
        void registerNewPlayer(KzWorld::Player*, uint32_t peerId) override { mRegisteredPeers.insert(peerId); }

        /// The connection ended before the game began: the address did not
        /// resolve, nobody answered, the server went before sending a map, or the
        /// map was unusable. The connecting screen reports it.
        bool hasConnectionFailed() const override { return mConnectionFailed; }
        /// The server went after the game began: the world is kept as it was and
        /// waits; reported on standard error once.
        bool hasConnectionBeenLost() const override { return mConnectionLost; }
        bool isConnected() const { return mConnected; }
        /// In a game whose server is still there, the world has waited longer
        /// than the options allow for the server's next list.
        bool isWaitingForHost() const;
        /// While waiting for the host: one line saying so at the window's top.
        void doMultiplayerGui() override;
        /// Whether the server's map was taken and the game began.
        bool hasMap() const { return mMapTaken; }

    private:
        void handleEvents();
        void processServerPacket(MessageReader& reader, bool reliable);
        void receiveMap(MessageReader& reader);
        void receiveInputs(std::vector<TickInputs> ticks);
        void sendClientUpdate();
        /// Ends the attempt to join: reported once, disconnected at once.
        void fail(const std::string& reason);

        EndpointHost& mEngine;
        std::set<uint32_t> mRegisteredPeers;
        int64_t mLastSentTick = 0;
        uint32_t mUpdateId = 0;
        /// Updates still being resent, by id.
        std::map<uint32_t, std::vector<KzWorld::PlayerInput>> mUnacknowledgedUpdates;
        /// Local inputs that did not fit into the last update; they lead the next.
        std::vector<KzWorld::PlayerInput> mCarriedInputs;
        /// Lists received and not yet taken, by tick.
        std::map<int64_t, std::vector<KzWorld::PlayerInput>> mServerInputs;
        bool mVerify = false;
        /// The server's world dumps by tick (verification only).
        std::map<int64_t, std::string> mServerDumps;
        Options mOptions;
        ENetLibrary mLibrary;
        ENetHostHandle mHost;
        ENetPeer* mServerPeer = nullptr;
        bool mConnected = false;
        bool mConnectionFailed = false;
        bool mConnectionLost = false;
        bool mMapTaken = false;
        /// When the map was taken or the last list was handed to the world.
        std::chrono::steady_clock::time_point mLastList;
    };
}
