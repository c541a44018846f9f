#include <tests/net/netfixture.h>

#include <apps/ombrevel/kzworld/world.h>

namespace NetTest
{
    SyntheticSession& session()
    {
        // A function-local static: it is built on the first call and kept until the process ends,
        // so every fixture and suite in the process shares one session.
        static SyntheticSession made;
        return made;
    }

    Engine::Server::Options serverOptions(uint32_t timeoutMs)
    {
        Engine::Server::Options options;
        options.address = "127.0.0.1";
        // Port 0 lets the system choose, and port() reads the bound port back from the server.
        options.port = 0;
        options.peerTimeoutMs = timeoutMs;
        return options;
    }

    Engine::Client::Options clientOptions(uint16_t port, uint32_t timeoutMs)
    {
        Engine::Client::Options options;
        options.port = port;
        options.peerTimeoutMs = timeoutMs;
        return options;
    }

    KzWorld::PlayerInput walk(int32_t actorId, int32_t x, int32_t y)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::TargetTileData{x, y}, actorId);
    }

    KzWorld::PlayerInput joined(uint32_t peerId)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::PlayerJoinedData{peerId}, -1);
    }

    KzWorld::PlayerInput left(int32_t actorId)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::PlayerLeftData{}, actorId);
    }

    KzWorld::PlayerInput widestInput(int32_t actorId)
    {
        // "U8 12", then four records "I32 " and six digits: 6 + 4 x 11 characters
        // once the actor id has six digits too.
        return KzWorld::PlayerInput(KzWorld::PlayerInput::SplitGoldStackIntoCursorData{123456, 123456, 123456},
                                    actorId);
    }

    std::vector<std::vector<Engine::TickInputs>> inputPackets(const std::vector<RawPacket>& packets)
    {
        std::vector<std::vector<Engine::TickInputs>> lists;
        for (const RawPacket& packet : packets)
        {
            try
            {
                // A packet counts only once readInputs returns, so a body that throws partway adds
                // nothing, and bodies of any other kind are passed over.
                Engine::MessageReader reader(packet.body);
                if (reader.type() == Engine::MessageType::InputsToClient)
                    lists.push_back(reader.readInputs());
            }
            catch (const Serial::LoadError&)
            {
            }
        }
        return lists;
    }

    NetFixture::NetFixture() : server(session()) {}

    NetFixture::~NetFixture() = default;

    void NetFixture::hostGame(const Engine::Server::Options& options)
    {
        // Seed 9 and a Warrior host. A failing ASSERT here returns only from this helper, not from
        // the test that called it.
        server.hostGame(9, KzWorld::PlayerClass::warrior, options);
        ASSERT_TRUE(server.server().isListening());
    }

    void NetFixture::joinGame(LocalPeer& client, uint32_t timeoutMs)
    {
        client.join("127.0.0.1", clientOptions(port()));
        // Stops as soon as the connection fails, so a refused join ends early and is reported by
        // the assertion below instead of waiting out the whole time-out.
        runUntil(
            {&server, &client}, [&] { return client.client().hasMap() || client.client().hasConnectionFailed(); },
            int(timeoutMs));
        ASSERT_TRUE(client.client().hasMap());
    }

    void NetFixture::runUntil(const std::vector<LocalPeer*>& peers, const std::function<bool()>& done, int timeoutMs)
    {
        // EXPECT, not ASSERT: a time-out marks the test failed but lets it go on.
        EXPECT_TRUE(NetTest::runUntil(peers, done, timeoutMs)) << "timed out";
    }

    void NetFixture::rawJoin(RawPeer& raw, bool acknowledge)
    {
        auto hasMap = [&]
        {
            for (const RawPacket& packet : raw.received)
                if (packet.body.starts_with("U32 3\nU8 0\n"))
                    return true;
            return false;
        };
        EXPECT_TRUE(NetTest::runUntil(
            {&server},
            [&]
            {
                // The raw peer is not one of the LocalPeers run here, so only this call inside the
                // predicate reads its events; without it nothing it receives would show.
                raw.service();
                return hasMap();
            },
            10000))
            << "the raw peer got no map";
        if (acknowledge)
        {
            raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
            // The acknowledgement is in once the server serves the peer its lists.
            const size_t before = raw.received.size();
            EXPECT_TRUE(NetTest::runUntil(
                {&server},
                [&]
                {
                    raw.service();
                    return raw.received.size() > before;
                },
                10000))
                << "the raw peer was never served";
        }
    }

    int32_t NetFixture::mapActorId(const RawPeer& raw)
    {
        // The version record, the kind, the verification flag, then the actor id.
        const std::string start = "U32 3\nU8 0\n";
        for (const RawPacket& packet : raw.received)
            if (packet.body.starts_with(start))
                return std::stoi(packet.body.substr(packet.body.find("I32 ") + 4));
        return -1;
    }
}
