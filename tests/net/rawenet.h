#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <apps/ombrevel/engine/net/enethandles.h>

namespace NetTest
{
    /// One packet as it arrived.
    struct RawPacket
    {
        uint8_t channel = 0;
        uint32_t flags = 0;
        std::string body;
    };

    /// An ENet host that sends whatever bytes a test scripts and keeps what
    /// arrives, with no protocol of its own: the hostile peer and the fake
    /// server of the network tests. One connection at a time; on it, ENet's
    /// packet throttle is set never to drop packets, on both sides. Owns its
    /// host; test thread only.
    class RawEndpoint
    {
    public:
        RawEndpoint(const RawEndpoint&) = delete;
        RawEndpoint& operator=(const RawEndpoint&) = delete;

        /// Takes events for about `milliseconds` (0: what is waiting now).
        void service(int milliseconds = 0);
        /// Sends `body` to the connected peer; false when ENet refuses it.
        bool send(const std::string& body, uint8_t channel, uint32_t flags);
        /// Disconnects at once, without waiting for the other side.
        void disconnectNow();
        /// Destroys the host without a word, as a program that vanishes.
        void vanish();

        bool isConnected() const { return mConnected; }
        /// The port the connected peer sends from; 0 without one.
        uint16_t remotePort() const { return mPeer ? mPeer->address.port : 0; }
        int connectCount() const { return mConnects; }
        int disconnectCount() const { return mDisconnects; }
        /// Everything received, in order.
        std::vector<RawPacket> received;

    protected:
        RawEndpoint() = default;
        ~RawEndpoint() = default;

        Engine::ENetLibrary mLibrary;
        Engine::ENetHostHandle mHost;
        ENetPeer* mPeer = nullptr;
        /// Set on each connection; 0 keeps ENet's own.
        uint32_t mTimeoutMs = 0;
        bool mConnected = false;
        int mConnects = 0;
        int mDisconnects = 0;
    };

    /// A client-side raw endpoint connecting to 127.0.0.1:port with 13 channels,
    /// CRC-32 checksums and the given peer time-outs.
    class RawPeer : public RawEndpoint
    {
    public:
        RawPeer(uint16_t port, uint32_t timeoutMs = 5000);
    };

    /// A raw server on 127.0.0.1 at a port the system chooses, setting the given
    /// time-outs on each connection.
    class RawServer : public RawEndpoint
    {
    public:
        explicit RawServer(uint32_t timeoutMs = 5000);
        uint16_t port() const { return mPort; }

    private:
        uint16_t mPort = 0;
    };
}
