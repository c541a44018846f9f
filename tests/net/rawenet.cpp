#include <tests/net/rawenet.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace NetTest
{
    void RawEndpoint::service(int milliseconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
        {
            ENetEvent event;
            // A zero time-out never blocks, so this loop drains the queued events and ends; with
            // milliseconds of 0 the outer loop makes exactly one pass and never sleeps.
            while (mHost && enet_host_service(mHost.get(), &event, 0) > 0)
            {
                switch (event.type)
                {
                    case ENET_EVENT_TYPE_CONNECT:
                        // The newest connection becomes the peer that send and disconnectNow act
                        // on.
                        mPeer = event.peer;
                        mConnected = true;
                        if (mTimeoutMs > 0)
                            enet_peer_timeout(mPeer, mTimeoutMs, mTimeoutMs, mTimeoutMs);
                        // Both sides take this: the endpoint under test never
                        // thins out what it sends here when a busy machine
                        // makes the round trip jump, so every packet can be
                        // counted on.
                        enet_peer_throttle_configure(mPeer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                                     ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
                        mConnects++;
                        break;
                    case ENET_EVENT_TYPE_DISCONNECT:
                        // Only the current peer's disconnect clears it, but every disconnect
                        // counts.
                        if (event.peer == mPeer)
                        {
                            mConnected = false;
                            mPeer = nullptr;
                        }
                        mDisconnects++;
                        break;
                    case ENET_EVENT_TYPE_RECEIVE:
                    {
                        RawPacket packet;
                        packet.channel = event.channelID;
                        packet.flags = event.packet->flags;
                        packet.body = Engine::takeBody(event.packet);
                        received.push_back(std::move(packet));
                        break;
                    }
                    case ENET_EVENT_TYPE_NONE: break;
                }
            }
            if (mHost)
                enet_host_flush(mHost.get());
            if (milliseconds > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
    }

    bool RawEndpoint::send(const std::string& body, uint8_t channel, uint32_t flags)
    {
        if (!mPeer)
            return false;
        bool sent = Engine::sendBody(mPeer, channel, body, flags);
        // Sent at once rather than at the next service.
        enet_host_flush(mHost.get());
        return sent;
    }

    void RawEndpoint::disconnectNow()
    {
        // No disconnect event follows for this peer, so the state is cleared here.
        if (mPeer)
            enet_peer_disconnect_now(mPeer, 0);
        mPeer = nullptr;
        mConnected = false;
    }

    void RawEndpoint::vanish()
    {
        // With mHost and mPeer empty, service does no ENet work and send returns false.
        mHost.reset();
        mPeer = nullptr;
        mConnected = false;
    }

    RawPeer::RawPeer(uint16_t port, uint32_t timeoutMs)
    {
        mHost.reset(enet_host_create(nullptr, 1, 0, 0, 0));
        if (!mHost)
            throw std::runtime_error("no ENet host for the raw peer");
        // Datagrams then carry a CRC32 that ENet checks on arrival, so both ends must set it
        // alike.
        mHost->checksum = enet_crc32;
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        mPeer = enet_host_connect(mHost.get(), &address, 13, 0);
        if (!mPeer)
            throw std::runtime_error("the raw peer cannot connect");
        mTimeoutMs = timeoutMs;
        // Set on the connecting peer now, and again by service once the connection is up.
        enet_peer_timeout(mPeer, timeoutMs, timeoutMs, timeoutMs);
    }

    RawServer::RawServer(uint32_t timeoutMs)
    {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        // Up to four peers and 13 channels; boundPort reads back the port the system chose.
        mHost.reset(enet_host_create(&address, 4, 13, 0, 0));
        if (!mHost)
            throw std::runtime_error("no ENet host for the raw server");
        mHost->checksum = enet_crc32;
        mPort = Engine::boundPort(*mHost);
        mTimeoutMs = timeoutMs;
    }
}
