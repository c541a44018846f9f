/*
 * Wraps ENet's setup and teardown, and moves packets between owning handles and ENet. A handle
 * keeps its packet until enet_peer_send accepts it and only then lets go, so a refused send still
 * frees the packet when the handle goes out of scope.
 */
#include <apps/ombrevel/engine/net/enethandles.h>

#include <iostream>

namespace Engine
{
    ENetLibrary::ENetLibrary()
    {
        mInitialised = enet_initialize() == 0;
        if (!mInitialised)
            std::cerr << "Unable to initialize networking library." << std::endl;
    }

    ENetLibrary::~ENetLibrary()
    {
        if (mInitialised)
            enet_deinitialize();
    }

    bool sendBody(ENetPeer* peer, uint8_t channel, const std::string& body, uint32_t flags)
    {
        return sendPacket(peer, channel, ENetPacketHandle(enet_packet_create(body.data(), body.size(), flags)));
    }

    bool sendPacket(ENetPeer* peer, uint8_t channel, ENetPacketHandle packet)
    {
        if (!packet || enet_peer_send(peer, channel, packet.get()) < 0)
            return false;
        // ENet owns it from here and frees it once it has gone out.
        static_cast<void>(packet.release());
        return true;
    }

    std::string takeBody(ENetPacket* packet)
    {
        // Wrapping the packet first frees it on return, after its bytes have been copied into the
        // string.
        ENetPacketHandle owned(packet);
        return std::string(reinterpret_cast<const char*>(owned->data), owned->dataLength);
    }

    uint16_t boundPort(const ENetHost& host)
    {
        ENetAddress address{};
        if (enet_socket_get_address(host.socket, &address) < 0)
            return 0;
        return address.port;
    }
}
