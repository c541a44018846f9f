/*
 * Runs the serving side of a multiplayer game. Connected ENet peers are kept in mPeers by a
 * counting id, and joins and leaves become player inputs in the engine's local queue. Each update
 * services ENet events, sends the whole world to peers whose player now exists, and then forms the
 * tick's input list. Local inputs go ahead of client inputs in that list, and it holds at most
 * MAX_INPUTS_PER_TICK inputs. The list is stored for getAndClearInputs and in a history that is
 * resent to acknowledged peers until they confirm it. Peers that fall too far behind, do not
 * acknowledge their map in time, or send oversized bodies are disconnected.
 */
#include <apps/ombrevel/engine/net/server.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <utility>

#include <imgui.h>

#include <apps/ombrevel/engine/net/endpointhost.h>
#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/misc/programlocation.h>

namespace Engine
{
    // Checks at compile time that the protocol's largest body equals ENet's default packet limit.
    static_assert(MAX_PACKET_SIZE == ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE);

    namespace
    {
        using KzWorld::PlayerInput;

        // Given to enet_host_create as the peer count, so ENet has no slot for a 33rd simultaneous
        // connection.
        constexpr size_t MAX_PEERS = 32;

        PlayerInput joinInput(uint32_t peerId)
        {
            // The actor is -1 because no player exists yet; registerNewPlayer later ties the
            // created player to this peer id.
            return PlayerInput(PlayerInput::PlayerJoinedData{peerId}, -1);
        }

        PlayerInput leaveInput(int32_t actorId)
        {
            return PlayerInput(PlayerInput::PlayerLeftData{}, actorId);
        }

        ENetPacketHandle reliablePacket(const std::string& body)
        {
            // Unlike sendBody, this keeps the packet in a handle, so the caller can attach a free
            // callback before sending.
            return ENetPacketHandle(enet_packet_create(body.data(), body.size(), ENET_PACKET_FLAG_RELIABLE));
        }

        /// Carried by a map packet, owned by it: the peer goes by its id, since
        /// its record may be erased before ENet lets the packet go.
        struct MapDelivery
        {
            Server* server;
            uint32_t peerId;
        };

        /// Text placed in the current table cell: centred, or against its right edge.
        void cellText(const std::string& text, bool centred)
        {
            // The space left in the cell after the text. If the text is wider, the cursor stays
            // put. E.g. 100 free units move a centred header by 50 and a right-aligned number by
            // 100.
            float free = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(text.c_str()).x;
            if (free > 0)
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (centred ? free / 2 : free));
            ImGui::TextUnformatted(text.c_str());
        }
    }

    Server::Server(EndpointHost& host) : Server(host, Options{}) {}

    Server::Server(EndpointHost& host, const Options& options)
        : mEngine(host), mVerify(options.verify), mPeerTimeoutMs(options.peerTimeoutMs)
    {
        ENetAddress address{};
        address.port = options.port;
        // If the address does not parse, mHost stays empty and the message below is printed.
        if (enet_address_set_host_ip(&address, options.address.c_str()) == 0)
            mHost.reset(enet_host_create(&address, MAX_PEERS, CHANNEL_COUNT, 0, 0));
        if (!mHost)
        {
            std::cerr << "Cannot listen for players on " << options.address << ":" << options.port
                      << " (the port may be in use): the game goes on without them." << std::endl;
            return;
        }
        mHost->checksum = enet_crc32;
        // Clients send only small bodies; the limit is raised only while a map
        // or a dump goes out.
        mHost->maximumPacketSize = MAX_SERVER_REASSEMBLY_SIZE;
        // Reads back the port actually bound, which matters when the system chose it.
        mPort = boundPort(*mHost);
    }

    Server::~Server() = default;

    // A nullopt means no list was stored for that tick, which is not the same as an empty list
    // stored for it.
    std::optional<std::vector<PlayerInput>> Server::getAndClearInputs(int64_t tick)
    {
        auto it = mTickInputs.find(tick);
        if (it == mTickInputs.end())
            return std::nullopt;
        std::vector<PlayerInput> list = std::move(it->second);
        mTickInputs.erase(it);
        return list;
    }

    void Server::update()
    {
        // Order matters: events register joins and leaves first, maps then go to peers whose
        // player exists, and only then is the tick's list formed and sent.
        handleEvents();
        handleMapSending();
        processInputs();
        // What this tick queued goes out now rather than at the next service.
        if (mHost)
            enet_host_flush(mHost.get());
    }

    bool Server::isPlayerRegistered(uint32_t peerId) const
    {
        auto it = mPeers.find(peerId);
        return it != mPeers.end() && it->second.playerId.has_value();
    }

    void Server::registerNewPlayer(KzWorld::Player* player, uint32_t peerId)
    {
        auto it = mPeers.find(peerId);
        if (it == mPeers.end())
        {
            // The peer disconnected before its player was created, so a leave for that new player
            // is queued at once.
            mEngine.addLocalInput(leaveInput(player->getId()));
            return;
        }
        it->second.playerId = player->getId();
    }

    void Server::handleEvents()
    {
        if (!mHost)
            return;
        ENetEvent event;
        while (enet_host_service(mHost.get(), &event, 0) > 0)
        {
            switch (event.type)
            {
                case ENET_EVENT_TYPE_CONNECT:
                {
                    // The option serves as ENet's timeout limit, minimum and maximum alike.
                    enet_peer_timeout(event.peer, mPeerTimeoutMs, mPeerTimeoutMs, mPeerTimeoutMs);
                    // Ids only count up, so a MapDelivery that holds a departed peer's id finds no
                    // record.
                    uint32_t id = mNextPeerId++;
                    Peer& record = mPeers[id];
                    record.id = id;
                    record.peer = event.peer;
                    // ENet's peer points at the record, so this pointer is cleared wherever the
                    // record is erased, as the disconnect case and dropPeer do.
                    event.peer->data = &record;
                    mEngine.addLocalInput(joinInput(id));
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                {
                    Peer* record = static_cast<Peer*>(event.peer->data);
                    event.peer->data = nullptr;
                    // A null record means the peer has no entry left, so no second leave is
                    // queued.
                    if (!record)
                        break;
                    addLeaveInput(*record);
                    mPeers.erase(record->id);
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE:
                {
                    Peer* record = static_cast<Peer*>(event.peer->data);
                    // The packet is taken and freed before any check, so every early break below
                    // still releases it.
                    std::string body = takeBody(event.packet);
                    if (!record)
                        break;
                    // The host reassembles up to MAX_SERVER_REASSEMBLY_SIZE, so an oversized body
                    // reaches this point and closes the connection instead of stalling the
                    // channel.
                    if (body.size() > MAX_SERVER_RECEIVE_SIZE)
                    {
                        std::cerr << "Player " << record->playerId.value_or(-1) << " sent " << body.size()
                                  << " bytes, over the limit of " << MAX_SERVER_RECEIVE_SIZE
                                  << ": the peer is disconnected." << std::endl;
                        dropPeer(record->id);
                        break;
                    }
                    // A body that does not read whole is dropped: nothing it
                    // carried takes effect and the peer stays connected.
                    try
                    {
                        // Both the constructor and the read method can throw, so a bad header and
                        // a bad payload are handled alike.
                        MessageReader reader(std::move(body));
                        readPeerPacket(*record, reader);
                    }
                    catch (const Serial::LoadError&)
                    {
                    }
                    break;
                }
                case ENET_EVENT_TYPE_NONE: break;
            }
        }
    }

    void Server::readPeerPacket(Peer& peer, MessageReader& reader)
    {
        switch (reader.type())
        {
            case MessageType::AcknowledgeMapToServer:
                // Only a map that went out can be acknowledged.
                if (peer.mapSent && !peer.mapAcknowledged)
                {
                    peer.mapAcknowledged = true;
                    // The acknowledgement is stamped with the server's current tick, which
                    // ticksBehind then uses as a floor.
                    if (KzWorld::World* world = mEngine.world())
                        peer.acknowledgedTick = world->getCurrentTick();
                }
                break;
            case MessageType::ClientUpdateToServer: receiveClientUpdate(peer, reader); break;
            // MapToClient and the other kinds the server sends, as well as unknown values, are
            // ignored.
            default: break;
        }
    }

    void Server::receiveClientUpdate(Peer& peer, MessageReader& reader)
    {
        // The whole body is read before the checks below, so a malformed update from a client that
        // is not yet playing still throws.
        MessageReader::ClientUpdate update = reader.readClientUpdate();
        KzWorld::World* world = mEngine.world();
        // Only a client whose player exists and that has its map plays.
        if (!world || !peer.playerId || !peer.mapAcknowledged)
            return;

        // Holds the reported tick within what the peer can have. E.g. with the map sent at 100 and
        // the server at 150, a claim of 20 becomes 99 and a claim of 900 becomes 150.
        const int64_t clientTick = std::clamp(update.tick, peer.mapTick - 1, world->getCurrentTick());
        // Only moves forward, so a reordered packet cannot pull the peer's confirmed tick back.
        peer.lastClientTick = std::max(peer.lastClientTick, clientTick);

        for (auto& [id, inputs] : update.updates)
        {
            // Older updates come again in every packet until they fall out of
            // the client's window.
            if (id <= peer.lastUpdateId)
                continue;
            for (const PlayerInput& input : inputs)
            {
                // A client may not add or remove players, and its inputs count only for its own
                // actor.
                if (input.mType == PlayerInput::Type::PlayerJoined || input.mType == PlayerInput::Type::PlayerLeft)
                    continue;
                if (input.mActorId != *peer.playerId)
                    continue;
                mPendingInputs.push_back(input);
            }
            peer.lastUpdateId = id;
        }
    }

    int64_t Server::ticksBehind(const Peer& peer, int64_t tick)
    {
        // Takes the later of the client's reported tick and the tick at which its acknowledgement
        // arrived.
        return tick - std::max(peer.lastClientTick, peer.acknowledgedTick);
    }

    bool Server::isAcknowledgementOverdue(const Peer& peer, int64_t tick)
    {
        // Either deadline is enough: one counted from ENet's confirmed delivery, once that has
        // happened, and one counted from when the map was queued.
        if (peer.mapDeliveredTick && tick - *peer.mapDeliveredTick >= MAX_TICKS_TO_ACKNOWLEDGE_DELIVERED_MAP)
            return true;
        return tick - peer.mapTick >= MAX_TICKS_TO_ACKNOWLEDGE_MAP;
    }

    void Server::mapPacketFreed(ENetPacket* packet)
    {
        // Takes back the MapDelivery made in sendMapToPeer, so it is freed however the packet
        // ends.
        std::unique_ptr<MapDelivery> delivery(static_cast<MapDelivery*>(packet->userData));
        packet->userData = nullptr;
        // Without the flag a reset dropped the packet (the peer's, or the
        // host's as the server goes); the server may then be half destroyed.
        if (delivery && (packet->flags & ENET_PACKET_FLAG_SENT))
            delivery->server->mapDelivered(delivery->peerId);
    }

    void Server::mapDelivered(uint32_t peerId)
    {
        auto it = mPeers.find(peerId);
        KzWorld::World* world = mEngine.world();
        // Only the first delivery counts; an erased peer is not found by its id and is ignored.
        if (it != mPeers.end() && world && !it->second.mapDeliveredTick)
            it->second.mapDeliveredTick = world->getCurrentTick();
    }

    void Server::handleMapSending()
    {
        // Ids are gathered first, because sendMapToPeer can call dropPeer, which erases from
        // mPeers.
        std::vector<uint32_t> due;
        for (const auto& [id, peer] : mPeers)
            if (!peer.mapSent && peer.playerId)
                due.push_back(id);
        for (uint32_t id : due)
            sendMapToPeer(mPeers.at(id));
    }

    void Server::sendMapToPeer(Peer& peer)
    {
        KzWorld::World* world = mEngine.world();
        if (!world)
            return;
        // The dereference relies on handleMapSending having picked only peers with a playerId.
        std::string body = writeMapToClient(mVerify, *peer.playerId, *world);
        if (body.size() > MAX_PACKET_SIZE)
        {
            std::cerr << "The map for player " << *peer.playerId << " is " << body.size()
                      << " bytes, over the limit of " << MAX_PACKET_SIZE << ": the peer is disconnected." << std::endl;
            dropPeer(peer.id);
            return;
        }
        // Whether the peer has all of its map shows only as ENet lets the packet go.
        ENetPacketHandle packet = reliablePacket(body);
        // A null packet gets no callback; sendLarge then fails and the peer is dropped.
        if (packet)
        {
            packet->userData = new MapDelivery{this, peer.id};
            packet->freeCallback = &Server::mapPacketFreed;
        }
        if (!sendLarge(peer.peer, std::move(packet)))
        {
            std::cerr << "The map for player " << *peer.playerId << " could not be sent: the peer is disconnected."
                      << std::endl;
            dropPeer(peer.id);
            return;
        }
        // These are set only after a successful send. mapTick starts the acknowledgement clock,
        // and a lastClientTick one below it makes the history keep lists from the tick before the
        // map onward.
        peer.mapSent = true;
        peer.mapTick = world->getCurrentTick();
        peer.lastClientTick = peer.mapTick - 1;
    }

    bool Server::sendLarge(ENetPeer* peer, ENetPacketHandle packet)
    {
        // The limit is raised for this one send only, because enet_peer_send checks the packet's
        // size against it. Incoming packets stay capped at MAX_SERVER_REASSEMBLY_SIZE at all other
        // times.
        mHost->maximumPacketSize = MAX_PACKET_SIZE;
        bool sent = sendPacket(peer, CHANNEL_RELIABLE, std::move(packet));
        mHost->maximumPacketSize = MAX_SERVER_REASSEMBLY_SIZE;
        return sent;
    }

    void Server::processInputs()
    {
        KzWorld::World* world = mEngine.world();
        if (!world)
            return;

        // Local inputs, which include the server's join and leave inputs, go ahead of the client
        // inputs already queued.
        std::vector<PlayerInput> local = mEngine.takeLocalInputs();
        mPendingInputs.insert(mPendingInputs.begin(), local.begin(), local.end());
        PlayerInput::removeUnnecessaryInputs(mPendingInputs);

        // E.g. with 25 inputs pending, 19 go into this tick's list, and 6 wait behind whatever
        // local inputs arrive at the next update.
        const size_t taken = std::min(mPendingInputs.size(), MAX_INPUTS_PER_TICK);
        std::vector<PlayerInput> list(mPendingInputs.begin(), mPendingInputs.begin() + std::ptrdiff_t(taken));
        mPendingInputs.erase(mPendingInputs.begin(), mPendingInputs.begin() + std::ptrdiff_t(taken));

        sendInputsToClients(list);
        // While a single-player game is paused nobody takes the lists: each
        // update replaces the last.
        mTickInputs[world->getCurrentTick()] = std::move(list);
    }

    void Server::sendInputsToClients(const std::vector<PlayerInput>& list)
    {
        // processInputs has already checked that the world exists.
        const int64_t tick = mEngine.world()->getCurrentTick();
        // The history is written before the peers are looked at, so every sendInputsToPeer below
        // finds this tick's list.
        mInputHistory[tick] = list;

        // Peers sent the map count for the history from then on, so a joining
        // client gets the real lists of the ticks before its acknowledgement;
        // the limits on acknowledging bound what a joiner makes it keep.
        int64_t minTick = std::numeric_limits<int64_t>::max();
        // Peers to drop are collected and dropped after the loop, since dropPeer erases from
        // mPeers.
        bool anyMapSent = false;
        // Each peer to drop, with why.
        std::vector<std::pair<uint32_t, std::string>> dropped;
        for (auto& [id, peer] : mPeers)
        {
            if (!peer.mapSent)
                continue;
            if (peer.mapAcknowledged && ticksBehind(peer, tick) > MAX_TICKS_BEHIND)
            {
                dropped.emplace_back(id, "is " + std::to_string(ticksBehind(peer, tick)) + " ticks behind");
                continue;
            }
            if (!peer.mapAcknowledged && isAcknowledgementOverdue(peer, tick))
            {
                dropped.emplace_back(id, "has not acknowledged its map");
                continue;
            }
            anyMapSent = true;
            // Peers whose map is still unacknowledged also hold back the history, from the tick
            // before their map.
            minTick = std::min(minTick, peer.lastClientTick);
            if (peer.mapAcknowledged)
                sendInputsToPeer(peer, tick);
        }
        for (const auto& [id, why] : dropped)
        {
            std::cerr << "Player " << mPeers.at(id).playerId.value_or(-1) << " " << why << ": the peer is disconnected."
                      << std::endl;
            dropPeer(id);
        }

        // When no peer has a map, nothing will ask for old lists.
        if (!anyMapSent)
            mInputHistory.clear();
        else
            mInputHistory.erase(mInputHistory.begin(), mInputHistory.lower_bound(minTick));

        // At most one dump per tick, sent to every peer; mLastVerifiedTick stops a repeat when the
        // world has not advanced.
        if (mVerify && !mPeers.empty() && mLastVerifiedTick < tick)
        {
            broadcastDump(tick);
            mLastVerifiedTick = tick;
        }
    }

    void Server::sendInputsToPeer(Peer& peer, int64_t tick)
    {
        int64_t start = peer.sentUpToTick;
        // Resumes where the last even-tick pass stopped, unless that point is behind the client or
        // within 5 ticks of now. E.g. with the client at 130 and tick 150, a stored 120 or 146
        // gives a start of 130, and a stored 135 gives 135.
        if (peer.sentUpToTick < peer.lastClientTick || peer.sentUpToTick >= tick - 5)
            start = peer.lastClientTick;

        // Reset on each call, so the statistics show only this call's packet, and 0 when nothing
        // goes out.
        peer.bytesSentThisTick = 0;
        InputsToClientWriter writer;
        // Ticks missing from the history go out as empty lists.
        static const std::vector<PlayerInput> noInputs;
        auto listOf = [&](int64_t t) -> const std::vector<PlayerInput>&
        {
            auto it = mInputHistory.find(t);
            return it == mInputHistory.end() ? noInputs : it->second;
        };

        // Even ticks walk forward through unconfirmed ticks and odd ticks walk back from the
        // newest, so both old gaps and recent lists are resent.
        if (tick % 2 == 0)
        {
            // The newest tick, then the oldest the client has not confirmed.
            writer.addTick(tick, listOf(tick));
            int64_t t = start;
            // Stops at the current tick or at the first entry that does not fit; the next even
            // tick continues from there.
            while (t < tick && writer.addTick(t, listOf(t)))
                t++;
            peer.sentUpToTick = t;
        }
        else
        {
            // The newest ticks, going back.
            for (auto it = mInputHistory.find(tick); it != mInputHistory.end(); it = mInputHistory.find(it->first - 1))
                if (!writer.addTick(it->first, it->second))
                    break;
            // The even-tick position is kept, after the restart rule above.
            peer.sentUpToTick = start;
        }

        if (writer.entryCount() == 0)
            return;
        std::string body = writer.finish();
        // Unsequenced packets are not resent, because later packets carry the same ticks again.
        if (sendBody(peer.peer, CHANNEL_INPUTS, body, ENET_PACKET_FLAG_UNSEQUENCED))
            peer.bytesSentThisTick += int64_t(body.size());
    }

    void Server::broadcastDump(int64_t tick)
    {
        const std::string body = writeVerifyToClient(tick, worldDump(*mEngine.world()));
        if (!mHost || body.size() > MAX_PACKET_SIZE)
        {
            std::cerr << "The world dump of tick " << tick << " (" << body.size() << " bytes) cannot be sent."
                      << std::endl;
            return;
        }
        // Each peer gets its own packet, because ENet takes ownership of each one it accepts.
        for (auto& [id, peer] : mPeers)
            if (!sendLarge(peer.peer, reliablePacket(body)))
                std::cerr << "The world dump of tick " << tick << " did not go to peer " << id << "." << std::endl;
    }

    void Server::addLeaveInput(const Peer& peer)
    {
        // The actor is -1 when the peer left before its player was registered.
        mEngine.addLocalInput(leaveInput(peer.playerId.value_or(-1)));
    }

    void Server::dropPeer(uint32_t peerId)
    {
        auto it = mPeers.find(peerId);
        if (it == mPeers.end())
            return;
        // Reset at once: ENet reports no disconnect event for it afterwards.
        it->second.peer->data = nullptr;
        enet_peer_disconnect_now(it->second.peer, 0);
        // Queued just as for a normal disconnect, so the world removes the player either way.
        addLeaveInput(it->second);
        mPeers.erase(it);
    }

    std::vector<Server::StatisticsRow> Server::updateStatistics()
    {
        const KzWorld::World* world = mEngine.world();
        const int64_t tick = world ? world->getCurrentTick() : 0;
        // The ticks in one second, used to turn bytes per tick into bytes per second.
        const int64_t ticksPerSecond = KzWorld::World::getTicksInPeriod(FixedPoint(1));
        std::vector<StatisticsRow> rows;
        for (const auto& [id, peer] : mPeers)
        {
            const std::string name = std::to_string(peer.playerId.value_or(-1));
            StatisticsRow row;
            row.playerId = name;
            // Averages are keyed by the player id, so all peers without a player share the keys
            // for -1. Lag here is measured from lastClientTick alone, without the acknowledgement
            // floor that ticksBehind uses.
            row.ticksBehind =
                std::to_string(mStatistics.getAverage(name + "_ticks_behind", double(tick - peer.lastClientTick)));
            row.bytesPerTick =
                std::to_string(mStatistics.getAverage(name + "_bytes_sent_per_tick", double(peer.bytesSentThisTick)));
            row.bytesPerSecond = Misc::numberToHumanFileSize(mStatistics.getAverage(
                name + "_bytes_sent_per_second", double(peer.bytesSentThisTick * ticksPerSecond)));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void Server::doMultiplayerGui()
    {
        // The first rectangle only: the user may move, resize and collapse it.
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(600, 200), ImGuiCond_FirstUseEver);
        // ImGui needs End after every Begin, so End sits outside the if, while EndTable runs only
        // when BeginTable succeeded.
        if (ImGui::Begin("Players") && ImGui::BeginTable("peers", 4, ImGuiTableFlags_SizingStretchSame))
        {
            constexpr float rowHeight = 30;
            ImGui::TableNextRow(ImGuiTableRowFlags_None, rowHeight);
            // The header is drawn as an ordinary row, centred like the player ids.
            for (const char* header : {"Player ID", "Ticks behind", "Bytes/Tick", "Bytes/Second"})
            {
                ImGui::TableNextColumn();
                cellText(header, true);
            }
            for (const StatisticsRow& row : updateStatistics())
            {
                ImGui::TableNextRow(ImGuiTableRowFlags_None, rowHeight);
                ImGui::TableNextColumn();
                cellText(row.playerId, true);
                ImGui::TableNextColumn();
                cellText(row.ticksBehind, false);
                ImGui::TableNextColumn();
                cellText(row.bytesPerTick, false);
                ImGui::TableNextColumn();
                cellText(row.bytesPerSecond, false);
            }
            ImGui::EndTable();
        }
        ImGui::End();
    }
}
