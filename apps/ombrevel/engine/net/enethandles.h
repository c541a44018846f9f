#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <enet/enet.h>

namespace Engine
{
    struct ENetHostDeleter
    {
        void operator()(ENetHost* host) const { enet_host_destroy(host); }
    };
    /// An ENet host; destroying it resets every peer without telling them.
    using ENetHostHandle = std::unique_ptr<ENetHost, ENetHostDeleter>;

    struct ENetPacketDeleter
    {
        void operator()(ENetPacket* packet) const { enet_packet_destroy(packet); }
    };
    /// A packet not (or no longer) handed to ENet.
    using ENetPacketHandle = std::unique_ptr<ENetPacket, ENetPacketDeleter>;

    /// Initialises ENet for its lifetime; every endpoint holds one before its
    /// host. A failure is reported once on standard error and construction goes
    /// on (creating the host then fails, and the endpoint runs without one).
    /// Game thread only.
    class ENetLibrary
    {
    public:
        ENetLibrary();
        ~ENetLibrary();
        ENetLibrary(const ENetLibrary&) = delete;
        ENetLibrary& operator=(const ENetLibrary&) = delete;

        bool isInitialised() const { return mInitialised; }

    private:
        bool mInitialised = false;
    };

    /// Sends a copy of `body` to the peer on `channel` with the packet `flags`.
    /// False when ENet refuses it (too big for the host's limit, no such channel,
    /// a peer not connected); the packet is then destroyed here.
    bool sendBody(ENetPeer* peer, uint8_t channel, const std::string& body, uint32_t flags);
    /// sendBody for a packet already made (null: false).
    bool sendPacket(ENetPeer* peer, uint8_t channel, ENetPacketHandle packet);

    /// The packet's bytes; the packet is destroyed.
    std::string takeBody(ENetPacket* packet);

    /// The port the host's socket is bound to; 0 when it cannot be read.
    uint16_t boundPort(const ENetHost& host);
}
