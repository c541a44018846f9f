/*
 * Runs the joining side of a lockstep game over ENet. The constructor resolves the address and
 * starts connecting, and update drains network events, then sends one update of local inputs each
 * time the world has advanced. Server messages feed three paths: a map that replaces the world
 * once and starts the game, per-tick input lists held until getAndClearInputs takes them and, with
 * verification on, world dumps that verify compares against the local world. Outgoing updates
 * carry the newest inputs plus older ones repeated while they fit. fail ends an attempt before the
 * game begins; a loss afterwards only marks the connection lost.
 */
#include <apps/ombrevel/engine/net/client.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <apps/ombrevel/engine/net/endpointhost.h>
#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>

#include <imgui.h>

namespace Engine
{
    namespace
    {
        using KzWorld::PlayerInput;

        // These size the ENet host; connections from any peer other than the server are refused in
        // handleEvents.
        constexpr size_t MAX_PEERS = 32;
        constexpr size_t CHANNEL_LIMIT = 2;
        constexpr uint32_t CONNECTED_TIMEOUT_MS = 99999;

        void writeFile(const char* path, const std::string& text)
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(text.data(), std::streamsize(text.size()));
        }
    }

    Client::Client(EndpointHost& host, const std::string& address) : Client(host, address, Options{}) {}

    Client::Client(EndpointHost& host, const std::string& address, const Options& options)
        : mEngine(host), mOptions(options)
    {
        ENetAddress server{};
        server.port = options.port;
        // A dotted address needs no resolver; anything else is a host name.
        if (address.empty() || (enet_address_set_host_ip(&server, address.c_str()) != 0 &&
                                enet_address_set_host(&server, address.c_str()) != 0))
        {
            fail("Cannot resolve the server address \"" + address + "\".");
            return;
        }

        // No bound address, so ENet picks the local port; bandwidth limits of 0 mean unlimited in
        // ENet.
        mHost.reset(enet_host_create(nullptr, MAX_PEERS, CHANNEL_LIMIT, 0, 0));
        if (!mHost)
        {
            fail("Cannot open a network connection.");
            return;
        }
        mHost->checksum = enet_crc32;
        // Maps are large: the client takes anything up to the ceiling.
        mHost->maximumPacketSize = MAX_PACKET_SIZE;
        // Only starts the handshake; the connection counts as made when a CONNECT event for this
        // peer arrives in handleEvents.
        mServerPeer = enet_host_connect(mHost.get(), &server, CHANNEL_COUNT, 0);
        if (!mServerPeer)
        {
            fail("Cannot connect to the server.");
            return;
        }
        // Time-outs from the options apply from the attempt on; without them ENet's defaults hold
        // until the connection is made, when they are raised.
        if (options.peerTimeoutMs)
            enet_peer_timeout(mServerPeer, *options.peerTimeoutMs, *options.peerTimeoutMs, *options.peerTimeoutMs);
    }

    Client::~Client()
    {
        // The disconnect is only queued, so it is flushed here, before the host member is
        // destroyed and the message could no longer go out.
        if (mHost && mServerPeer)
        {
            enet_peer_disconnect(mServerPeer, 0);
            enet_host_flush(mHost.get());
        }
    }

    std::optional<std::vector<PlayerInput>> Client::getAndClearInputs(int64_t tick)
    {
        auto it = mServerInputs.find(tick);
        // A tick's list is handed out only when it is present and, with verification on, only when
        // the server's dump for that tick is there too, so no tick runs that cannot be checked.
        // Taking a list restarts the wait that isWaitingForHost measures.
        if (it == mServerInputs.end() || (mVerify && !mServerDumps.contains(tick)))
            return std::nullopt;
        std::vector<PlayerInput> list = std::move(it->second);
        mServerInputs.erase(it);
        mLastList = mOptions.clock();
        return list;
    }

    bool Client::isWaitingForHost() const
    {
        // Example: with the default 5000 ms, a game whose last list was taken 6 s ago and whose
        // server is still connected reports waiting; before the map is taken or after the loss it
        // never does.
        return mMapTaken && !mConnectionLost && mOptions.clock() - mLastList >= mOptions.hostWaitNotice;
    }

    void Client::doMultiplayerGui()
    {
        // A server that died is noticed only at ENet's time-out, long after;
        // until then the world stands still and the player is told why.
        if (!ImGui::GetCurrentContext() || !isWaitingForHost())
            return;
        const ImGuiIO& io = ImGui::GetIO();
        // The 0.5 pivot puts the window's middle at half the display width, 8 pixels from the top.
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, 8), ImGuiCond_Always, ImVec2(0.5f, 0));
        constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
        if (ImGui::Begin("waiting for host", nullptr, flags))
            ImGui::TextUnformatted("Waiting for the host...");
        // End is called whether or not Begin returned true, as Dear ImGui requires.
        ImGui::End();
    }

    void Client::update()
    {
        handleEvents();

        KzWorld::World* world = mEngine.world();
        if (mServerPeer && mMapTaken && mEngine.isInGame() && world && world->getCurrentTick() != mLastSentTick)
        {
            // One update per iteration in which the world advanced, however
            // many ticks it ran.
            sendClientUpdate();
            mLastSentTick = world->getCurrentTick();
        }
        // Flushing on every call sends queued packets now instead of at the next service call.
        if (mHost)
            enet_host_flush(mHost.get());
    }

    void Client::handleEvents()
    {
        ENetEvent event;
        // A zero time-out polls: the loop drains every waiting event without blocking, and does
        // nothing when the constructor left no host.
        while (mHost && enet_host_service(mHost.get(), &event, 0) > 0)
        {
            switch (event.type)
            {
                case ENET_EVENT_TYPE_CONNECT:
                {
                    // Nobody but the server may use this host.
                    if (event.peer != mServerPeer)
                    {
                        enet_peer_disconnect_now(event.peer, 0);
                        break;
                    }
                    mConnected = true;
                    // Uses the options' time-out if set, otherwise 99999 ms for limit, minimum and
                    // maximum alike.
                    const uint32_t timeout = mOptions.peerTimeoutMs.value_or(CONNECTED_TIMEOUT_MS);
                    enet_peer_timeout(mServerPeer, timeout, timeout, timeout);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                {
                    if (event.peer != mServerPeer)
                        break;
                    mServerPeer = nullptr;
                    mConnected = false;
                    // Before the map, the loss is a failed join; after it, the world stays and the
                    // loss is reported once.
                    if (!mMapTaken)
                        fail("The connection to the server failed.");
                    else if (!mConnectionLost)
                    {
                        mConnectionLost = true;
                        std::cerr << "The connection to the server was lost." << std::endl;
                    }
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE:
                {
                    const bool reliable = (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
                    std::string body = takeBody(event.packet);
                    if (event.peer != mServerPeer)
                        break;
                    // A body that does not read whole is dropped.
                    try
                    {
                        MessageReader reader(std::move(body));
                        processServerPacket(reader, reliable);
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

    void Client::processServerPacket(MessageReader& reader, bool reliable)
    {
        switch (reader.type())
        {
            case MessageType::MapToClient: receiveMap(reader); break;
            case MessageType::InputsToClient:
                // Lists travel unsequenced; one that came reliable is not taken.
                if (!reliable && mMapTaken)
                    receiveInputs(reader.readInputs());
                break;
            case MessageType::VerifyToClient:
            {
                if (!mVerify || !mMapTaken)
                    break;
                MessageReader::Dump dump = reader.readVerify();
                const int64_t current = mEngine.world()->getCurrentTick();
                // Dumps are kept only from the current tick up to 3600 ahead. Example: at tick
                // 100, a dump of tick 3700 is kept, while 3701 or 99 is dropped.
                if (dump.tick >= current && dump.tick - current <= MAX_TICKS_AHEAD)
                    mServerDumps[dump.tick] = std::move(dump.dump);
                break;
            }
            default: break;
        }
    }

    void Client::receiveMap(MessageReader& reader)
    {
        // A map is taken once, and only while no game runs.
        if (mMapTaken || mEngine.isInGame())
            return;
        std::cout << "RECEIVED MAP\n" << std::endl;

        KzWorld::World* current = mEngine.world();
        if (!current)
        {
            fail("There is no world to load the server's map into.");
            return;
        }
        MessageReader::Map map;
        try
        {
            // Any read error ends the join, with the reader's message appended.
            map = reader.readMap(*current);
        }
        catch (const Serial::LoadError& error)
        {
            fail(std::string("The server's map cannot be read: ") + error.what());
            return;
        }
        KzWorld::Player* hero = mapHero(*map.world, map.actorId);
        if (!hero)
        {
            fail("The server's map holds no hero for this client on a free tile.");
            return;
        }
        if (map.verify && !mOptions.allowVerification)
        {
            std::cerr << "The server asks to verify every tick; this client does not: the game goes on without."
                      << std::endl;
            map.verify = false;
        }

        mVerify = map.verify;
        // The hero becomes the current player of the new world before the engine takes ownership
        // of that world.
        map.world->addCurrentPlayer(hero);
        mEngine.replaceWorld(std::move(map.world));
        mMapTaken = true;
        // The wait for the first list is measured from here, not from the connection.
        mLastList = mOptions.clock();
        // The acknowledgement goes reliably, before the game is marked as running.
        sendBody(mServerPeer, CHANNEL_RELIABLE, writeAcknowledgeMapToServer(), ENET_PACKET_FLAG_RELIABLE);
        mEngine.setInGame(true);
    }

    void Client::receiveInputs(std::vector<TickInputs> ticks)
    {
        // Lists of ticks already run are never asked for again.
        const int64_t current = mEngine.world()->getCurrentTick();
        for (TickInputs& entry : ticks)
        {
            // Same window as for dumps: ticks behind the world or more than MAX_TICKS_AHEAD ahead
            // are ignored.
            if (entry.tick < current || entry.tick - current > MAX_TICKS_AHEAD)
                continue;
            // The server resends ticks; a resent list is the same.
            mServerInputs[entry.tick] = std::move(entry.inputs);
        }
    }

    void Client::sendClientUpdate()
    {
        // Inputs carried over from the previous update come first and this tick's local inputs
        // after them, so their order holds across updates.
        std::vector<PlayerInput> inputs = std::move(mCarriedInputs);
        mCarriedInputs.clear();
        std::vector<PlayerInput> local = mEngine.takeLocalInputs();
        inputs.insert(inputs.end(), local.begin(), local.end());
        PlayerInput::removeUnnecessaryInputs(inputs);

        mUpdateId++;
        ClientUpdateWriter writer(mEngine.world()->getCurrentTick());

        // The newest update takes as many inputs as fit; the rest lead the next
        // update instead of being lost. An empty update always fits.
        const size_t mostThatFit = MAX_CLIENT_UPDATE_TEXT / 10;
        // Starts at MAX_CLIENT_UPDATE_TEXT / 10 inputs and drops one at a time until addUpdate
        // accepts; zero inputs always fit, so the loop ends. Example: 50 inputs with room for 30
        // send 30 and carry 20.
        size_t fitting = std::min(inputs.size(), mostThatFit);
        while (!writer.addUpdate(mUpdateId, {inputs.begin(), inputs.begin() + std::ptrdiff_t(fitting)}))
            fitting--;
        mCarriedInputs.assign(inputs.begin() + std::ptrdiff_t(fitting), inputs.end());
        inputs.resize(fitting);
        // The part that was sent is stored under its id so later updates can repeat it.
        mUnacknowledgedUpdates[mUpdateId] = std::move(inputs);

        // Older updates repeat until they no longer fit; the server never
        // confirms them.
        for (uint32_t id = mUpdateId - 1; mUnacknowledgedUpdates.contains(id); id--)
        {
            if (!writer.addUpdate(id, mUnacknowledgedUpdates.at(id)))
            {
                mUnacknowledgedUpdates.erase(mUnacknowledgedUpdates.begin(), mUnacknowledgedUpdates.upper_bound(id));
                break;
            }
        }

        // Sent unsequenced: a lost packet is covered by the repeats in later updates.
        sendBody(mServerPeer, CHANNEL_UPDATES, writer.finish(), ENET_PACKET_FLAG_UNSEQUENCED);
    }

    void Client::verify(int64_t tick)
    {
        if (!mVerify)
            return;
        auto it = mServerDumps.find(tick);
        if (it == mServerDumps.end())
            return;
        const std::string own = worldDump(*mEngine.world());
        if (own == it->second)
        {
            mServerDumps.erase(it);
            return;
        }
        writeFile("SERVER.txt", it->second);
        writeFile("CLIENT.txt", own);
        std::cerr << "desync detected" << std::endl;
        std::exit(EXIT_FAILURE);
    }

    void Client::fail(const std::string& reason)
    {
        // Only the first reason is printed; later calls still reset the connection state.
        if (!mConnectionFailed)
            std::cerr << reason << std::endl;
        mConnectionFailed = true;
        mConnected = false;
        // An immediate ENet disconnect produces no DISCONNECT event, so handleEvents will not see
        // this peer go.
        if (mServerPeer)
            enet_peer_disconnect_now(mServerPeer, 0);
        mServerPeer = nullptr;
    }
}
