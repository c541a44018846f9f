#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <apps/ombrevel/engine/net/enethandles.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/misc/averager.h>

namespace Engine
{
    class EndpointHost;
    class MessageReader;

    /// The endpoint of every game this program starts itself: it decides each
    /// tick's input list from the local player's inputs and its clients', sends
    /// every list to the clients that have their map, sends joining clients the
    /// world, and shows the "Players" statistics window. With nobody joined it
    /// is the single-player endpoint and still listens. Owns its ENet host and
    /// the lists; reaches the world, the local inputs and the in-game flag
    /// through the host it is given, which outlives it. Game thread only.
    ///
    /// Rules of this server beyond the exchange of lists, each ending a peer
    /// with one line on standard error: a map over MAX_PACKET_SIZE is not sent;
    /// a body over MAX_SERVER_RECEIVE_SIZE is not read (ENet's own limit is
    /// MAX_SERVER_REASSEMBLY_SIZE, so a peer makes the server hold at most that
    /// much per packet); a client more than MAX_TICKS_BEHIND behind, counted
    /// from when it acknowledged its map, is disconnected; so is a peer that has
    /// not acknowledged its map MAX_TICKS_TO_ACKNOWLEDGE_DELIVERED_MAP after ENet
    /// showed every fragment of it acknowledged, or, however slow its link,
    /// MAX_TICKS_TO_ACKNOWLEDGE_MAP after it was sent (ENet's time-out covers
    /// a dead link). Nobody thus holds a player slot or the input history for
    /// longer than those limits without playing.
    class Server final : public MultiplayerInterface
    {
    public:
        static constexpr const char* SERVER_ADDRESS = "0.0.0.0";
        static constexpr uint16_t SERVER_PORT = 6666;
        /// Ticks a client may fall behind before it is disconnected (a minute),
        /// counted from its map's acknowledgement.
        static constexpr int64_t MAX_TICKS_BEHIND = 3600;
        /// Ticks a peer may take to load and acknowledge its map once ENet has
        /// delivered all of it (a minute).
        static constexpr int64_t MAX_TICKS_TO_ACKNOWLEDGE_DELIVERED_MAP = 3600;
        /// Ticks a peer may take to acknowledge its map from when it was sent,
        /// delivery included (ten minutes: a map at MAX_PACKET_SIZE needs about
        /// four at 1 Mbit/s).
        static constexpr int64_t MAX_TICKS_TO_ACKNOWLEDGE_MAP = 36000;

        /// The game listens on all addresses at port 6666 with 99999 ms peer
        /// time-outs and no verification; tests choose otherwise.
        struct Options
        {
            /// A dotted address to bind.
            std::string address = SERVER_ADDRESS;
            /// 0 lets the system choose (see port()).
            uint16_t port = SERVER_PORT;
            /// The time-out limit, minimum and maximum set on every connected peer.
            uint32_t peerTimeoutMs = 99999;
            /// Broadcast a dump of the world every tick for clients to compare.
            bool verify = false;
        };

        /// One connection, from its connect event to its disconnect.
        struct Peer
        {
            uint32_t id = 0;
            ENetPeer* peer = nullptr;
            bool mapAcknowledged = false;
            bool mapSent = false;
            /// The tick the client last reported, clamped into [mapTick - 1, the
            /// server's tick]; never moves back.
            int64_t lastClientTick = 0;
            /// The highest client update id taken.
            uint32_t lastUpdateId = 0;
            /// The actor id of the peer's player; none until it is registered.
            std::optional<int32_t> playerId;
            /// Size of the last input packet sent to it.
            int64_t bytesSentThisTick = 0;
            /// The first tick not yet covered by the forward resend.
            int64_t sentUpToTick = -1;
            /// The tick of the world the map held, the server's tick when it was sent.
            int64_t mapTick = 0;
            /// The server's tick when ENet first showed every fragment of the map
            /// acknowledged by the peer; none before.
            std::optional<int64_t> mapDeliveredTick;
            /// The server's tick when the map was acknowledged: how far behind
            /// the client is counts from here.
            int64_t acknowledgedTick = 0;
        };

        /// One row of the "Players" window, formatted.
        struct StatisticsRow
        {
            std::string playerId;
            std::string ticksBehind;
            std::string bytesPerTick;
            std::string bytesPerSecond;
        };

        /// Binds the host. When it cannot (the port is in use) one line goes to
        /// standard error and the game runs without accepting clients.
        explicit Server(EndpointHost& host);
        Server(EndpointHost& host, const Options& options);
        /// Destroys the host without telling the clients; they time out.
        ~Server() override;
        Server(const Server&) = delete;
        Server& operator=(const Server&) = delete;

        std::optional<std::vector<KzWorld::PlayerInput>> getAndClearInputs(int64_t tick) override;
        /// Network events, then maps for newly registered peers, then this tick's list.
        void update() override;
        void verify(int64_t) override {}
        bool isServer() const override { return true; }
        /// While any peer is connected, also before its map.
        bool isMultiplayer() const override { return !mPeers.empty(); }
        bool isPlayerRegistered(uint32_t peerId) const override;
        /// A peer that left before its join ran gets its player removed again by
        /// a leave input, on every peer alike, so no orphan stays in the game.
        void registerNewPlayer(KzWorld::Player* player, uint32_t peerId) override;
        /// The "Players" window; needs a current ImGui frame.
        void doMultiplayerGui() override;

        /// Whether clients can connect.
        bool isListening() const { return mHost != nullptr; }
        /// The port listened on; 0 when not listening.
        uint16_t port() const { return mPort; }
        const std::map<uint32_t, Peer>& peers() const { return mPeers; }
        /// Ticks whose lists are kept for resending.
        size_t historySize() const { return mInputHistory.size(); }
        /// The window's rows for the peers in id order, each average fed one sample.
        std::vector<StatisticsRow> updateStatistics();

    private:
        void handleEvents();
        void readPeerPacket(Peer& peer, MessageReader& reader);
        void receiveClientUpdate(Peer& peer, MessageReader& reader);
        void handleMapSending();
        void sendMapToPeer(Peer& peer);
        /// Ticks since the later of the client's reported tick and its acknowledgement.
        static int64_t ticksBehind(const Peer& peer, int64_t tick);
        /// Whether a peer sent its map has let a limit for acknowledging it pass.
        static bool isAcknowledgementOverdue(const Peer& peer, int64_t tick);
        /// The map packet's free callback: latches the delivery when ENet frees
        /// the packet because every fragment was acknowledged.
        static void mapPacketFreed(ENetPacket* packet);
        void mapDelivered(uint32_t peerId);
        void processInputs();
        void sendInputsToClients(const std::vector<KzWorld::PlayerInput>& list);
        void sendInputsToPeer(Peer& peer, int64_t tick);
        void broadcastDump(int64_t tick);
        /// Disconnects at once and makes the peer's player leave.
        void dropPeer(uint32_t peerId);
        void addLeaveInput(const Peer& peer);
        /// Sends reliably with the host's receive limit raised for this one packet.
        bool sendLarge(ENetPeer* peer, ENetPacketHandle packet);

        EndpointHost& mEngine;
        bool mVerify;
        int64_t mLastVerifiedTick = -1;
        uint32_t mPeerTimeoutMs;
        std::vector<KzWorld::PlayerInput> mPendingInputs;
        /// Lists already decided, kept for resending, by tick.
        std::map<int64_t, std::vector<KzWorld::PlayerInput>> mInputHistory;
        /// Decided lists not taken yet, by tick.
        std::map<int64_t, std::vector<KzWorld::PlayerInput>> mTickInputs;
        ENetLibrary mLibrary;
        ENetHostHandle mHost;
        uint16_t mPort = 0;
        uint32_t mNextPeerId = 1;
        std::map<uint32_t, Peer> mPeers;
        Misc::Averager mStatistics;
    };
}
