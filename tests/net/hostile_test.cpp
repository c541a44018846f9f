// A hostile peer beside an honest one: it joins like a client, then sends a
// table of bad bodies. Every bad input it sends carries the marker 7777 (a
// tile, a peer id or an actor id), so that any of them reaching a list shows.

#include <cstdint>
#include <functional>
#include <memory>
#include <unistd.h>

#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/netfixture.h>

namespace
{
    using Engine::MessageType;
    using KzWorld::PlayerInput;
    using NetTest::walk;

    constexpr int32_t marker = 7777;

    // The ids the bad bodies are built from. nextId starts at 1000 and is raised after each bad
    // body, so that every body uses an update id no earlier body took.
    struct Actors
    {
        int32_t hostile;
        int32_t host;
        uint32_t nextId;
    };

    // The name is printed when an expectation fails, and make builds the body from the current
    // ids.
    struct BadBody
    {
        const char* name;
        std::function<std::string(const Actors&)> make;
    };

    // Wraps the inputs in a client update whose id is the current nextId.
    std::string update(const Actors& actors, const std::vector<PlayerInput>& inputs)
    {
        return NetTest::clientUpdateBody(0, {{actors.nextId, inputs}});
    }

    // Prepends two header lines with the given kind to an already written rest.
    std::string withKind(uint8_t kind, const std::string& rest)
    {
        return "U32 3\nU8 " + std::to_string(kind) + "\n" + rest;
    }

    // A linear congruential generator taken modulo 2^32 through uint32_t wraparound. Each byte is
    // the top 8 bits of the state, so the same seed always gives the same bytes.
    std::string garbage(uint32_t seed, size_t size)
    {
        std::string bytes;
        uint32_t state = seed;
        for (size_t i = 0; i < size; i++)
        {
            state = state * 1664525u + 1013904223u;
            bytes.push_back(char(state >> 24));
        }
        return bytes;
    }

    const std::vector<BadBody>& badBodies()
    {
        // Built once and reused. Each entry yields a body that must not let any marked input into
        // the server's ran lists.
        static const std::vector<BadBody> bodies = {
            {"empty", [](const Actors&) { return std::string(); }},
            {"garbage", [](const Actors&) { return garbage(1, 300); }},
            {"garbageAfterAValidStart", [](const Actors&) { return "U32 3\nU8 4\nI64 9\n" + garbage(2, 200); }},
            {"anotherVersion",
             [](const Actors& a)
             {
                 // Drops the first five characters, the length of "U32 3", and puts "U32 2" in
                 // their place. The rest of a valid update stays as it was.
                 std::string body = update(a, {walk(a.hostile, marker, 1)});
                 return "U32 2" + body.substr(5);
             }},
            {"aMapForAClient",
             [](const Actors& a) { return withKind(0, "BOOL false\nI32 " + std::to_string(a.hostile) + "\n"); }},
            {"inputsForAClient",
             [](const Actors& a) {
                 return NetTest::inputsBody({{0, {walk(a.host, marker, marker)}}});
             }},
            {"aDumpForAClient", [](const Actors&) { return Engine::writeVerifyToClient(1, "U32 3\n"); }},
            {"kindFive",
             [](const Actors& a) { return withKind(5, update(a, {walk(a.hostile, marker, 1)}).substr(11)); }},
            {"kind255",
             [](const Actors& a) { return withKind(255, update(a, {walk(a.hostile, marker, 1)}).substr(11)); }},
            {"anotherPlayersInput", [](const Actors& a) { return update(a, {walk(a.host, marker, marker)}); }},
            {"noPlayersInput", [](const Actors& a) { return update(a, {walk(-1, marker, marker)}); }},
            {"aJoinForItself", [](const Actors& a)
             { return update(a, {PlayerInput(PlayerInput::PlayerJoinedData{marker}, a.hostile)}); }},
            {"aJoinAsTheServer",
             [](const Actors& a) { return update(a, {PlayerInput(PlayerInput::PlayerJoinedData{marker}, -1)}); }},
            {"aLeaveForAnother", [](const Actors& a) { return update(a, {NetTest::left(marker)}); }},
            {"aLeaveForItself", [](const Actors& a) { return update(a, {NetTest::left(a.hostile)}); }},
            {"typeZero",
             [](const Actors& a)
             {
                 // A hand-written record with the type byte 0. The hostile id and the marker are
                 // written where the walk bodies carry them.
                 return withKind(4, "I64 1\nBOOL true\nU32 " + std::to_string(a.nextId) + "\nU32 2\nU8 1\nI32 " +
                                        std::to_string(a.hostile) + "\nI32 7777\nI32 7777\nU8 0\nI32 " +
                                        std::to_string(a.hostile) + "\nBOOL false\n");
             }},
            {"type17",
             [](const Actors& a)
             {
                 return withKind(4, "I64 1\nBOOL true\nU32 " + std::to_string(a.nextId) + "\nU32 2\nU8 1\nI32 " +
                                        std::to_string(a.hostile) + "\nI32 7777\nI32 7777\nU8 17\nI32 " +
                                        std::to_string(a.hostile) + "\nBOOL false\n");
             }},
            {"aCountTheBodyCannotHold",
             [](const Actors& a)
             {
                 // Claims four billion inputs while only one record follows.
                 return withKind(4, "I64 1\nBOOL true\nU32 " + std::to_string(a.nextId) +
                                        "\nU32 4000000000\nU8 1\nI32 " + std::to_string(a.hostile) +
                                        "\nI32 7777\nI32 7777\nBOOL false\n");
             }},
            {"noClosingRecord",
             [](const Actors& a)
             {
                 // Removes the last "BOOL false\n" of an otherwise valid update.
                 std::string body = update(a, {walk(a.hostile, marker, 3)});
                 return body.substr(0, body.size() - std::string("BOOL false\n").size());
             }},
            {"anInputTooLongToForward",
             [](const Actors& a)
             {
                 // Carries both int32 minimum values after the marker.
                 return withKind(4, "I64 1\nBOOL true\nU32 " + std::to_string(a.nextId) + "\nU32 1\nU8 12\nI32 " +
                                        std::to_string(a.hostile) +
                                        "\nI32 7777\nI32 -2147483648\nI32 -2147483648\nBOOL false\n");
             }},
            {"anUpdateIdAlreadyTaken",
             [](const Actors& a) {
                 // Reuses update id 1, which the good update at the start of the test already
                 // took.
                 return NetTest::clientUpdateBody(5, {{1, {walk(a.hostile, marker, 4)}}});
             }},
        };
        return bodies;
    }

    class HostileTest : public NetTest::NetFixture
    {
    protected:
        void SetUp() override
        {
            hostGame();
            honest.join("127.0.0.1", NetTest::clientOptions(port()));
            // The honest client must have the map before the raw peer joins, so that mapActorId
            // can find the hostile peer's actor.
            ASSERT_TRUE(NetTest::runUntil(
                {&server, &honest}, [&] { return honest.client().hasMap(); }, 10000));
            hostilePeer = std::make_unique<NetTest::RawPeer>(port());
            rawJoin(*hostilePeer);
            // The update ids of the bad bodies start from 1000, apart from the good first update,
            // which uses 1.
            actors = {mapActorId(*hostilePeer), server.heroId(), 1000};
            // Without this the server would not fill ranLists, and countRan would always return 0.
            server.recordLists = true;
            // Both worlds are summed up at every tick, to be compared at the end.
            server.afterTick = [&](int64_t tick)
            { serverWorlds[tick] = std::hash<std::string>()(Engine::worldDump(*server.world())); };
            honest.afterTick = [&](int64_t tick)
            { honestWorlds[tick] = std::hash<std::string>()(Engine::worldDump(*honest.world())); };
        }

        /// A few rounds of every peer; the honest hero walks now and then.
        void play(int rounds)
        {
            for (int i = 0; i < rounds; i++)
            {
                // Every 7 ticks the honest hero is sent to a tile between (60, 60) and (68, 60),
                // so the honest peer keeps sending real inputs throughout the test.
                if (honest.tick() % 7 == 0)
                    honest.addLocalInput(walk(honest.heroId(), 60 + int32_t(honest.tick() % 9), 60));
                // The raw peer is serviced first in each round, before the server and the honest
                // client run their iterations. usleep takes microseconds, so each round pauses for
                // 0.5 ms.
                hostilePeer->service();
                server.runIteration();
                honest.runIteration();
                usleep(500);
            }
        }

        void send(const std::string& body, uint8_t channel = Engine::CHANNEL_UPDATES,
                  uint32_t flags = ENET_PACKET_FLAG_UNSEQUENCED)
        {
            hostilePeer->send(body, channel, flags);
            // Three rounds give the server a chance to receive the body and run at least one tick
            // on it.
            play(3);
        }

        /// How many inputs of all lists run so far match.
        size_t countRan(const std::function<bool(const PlayerInput&)>& match) const
        {
            // Each match that returns true adds 1 to the count.
            size_t count = 0;
            for (const Engine::TickInputs& list : server.ranLists)
                for (const PlayerInput& input : list.inputs)
                    count += match(input);
            return count;
        }

        std::string describeMarked() const
        {
            std::string text;
            for (const Engine::TickInputs& list : server.ranLists)
                for (const PlayerInput& input : list.inputs)
                    if (carriesMarker(input))
                        text += " tick " + std::to_string(list.tick) + " type " + std::to_string(int(input.mType)) +
                                " actor " + std::to_string(input.mActorId);
            return text;
        }

        /// A bad input: one with the marker anywhere in its record, or a leave
        /// of the hostile peer's player while it is still connected.
        bool carriesMarker(const PlayerInput& input) const
        {
            // A leave is bad only for the hostile player while it is still connected.
            if (input.mType == PlayerInput::Type::PlayerLeft && input.mActorId == actors.hostile)
                return true;
            // Serializes the input as text and searches for the digits. Any number containing
            // 7777, such as 77770, also matches.
            Serial::TextWriteStream stream;
            Serial::Saver saver(stream);
            input.save(saver);
            auto [data, size] = stream.getData();
            return std::string(reinterpret_cast<const char*>(data), size).find(std::to_string(marker)) !=
                   std::string::npos;
        }

        NetTest::LocalPeer honest{NetTest::session()};
        std::unique_ptr<NetTest::RawPeer> hostilePeer;
        Actors actors{};
        std::map<int64_t, size_t> serverWorlds;
        std::map<int64_t, size_t> honestWorlds;
    };

    TEST_F(HostileTest, badPacketsChangeNothingAndTheHonestPeerStaysInStep)
    {
        // A good update first: the hostile peer's own inputs do count.
        send(NetTest::clientUpdateBody(0, {{1, {walk(actors.hostile, 5555, 5555)}}}));
        // Checks that the raw peer is accepted at all. Without this, zero marked inputs later
        // would prove nothing.
        EXPECT_EQ(countRan([&](const PlayerInput& input) { return input == walk(actors.hostile, 5555, 5555); }), 1u);

        for (const BadBody& bad : badBodies())
        {
            const int64_t before = server.tick();
            send(bad.make(actors));
            // The reliable channel reads the same way.
            send(bad.make(actors), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
            // The server's tick must still advance after each body, once through the unsequenced
            // channel and once through the reliable one.
            EXPECT_GT(server.tick(), before) << bad.name;
            EXPECT_EQ(countRan([&](const PlayerInput& input) { return carriesMarker(input); }), 0u)
                << bad.name << describeMarked();
            // Moves on to a fresh update id, so that a body rejected only for a reused id cannot
            // hide a fault.
            actors.nextId++;
        }

        // Every cut of an update is dropped; only the whole one counts, once.
        const PlayerInput whole = walk(actors.hostile, 6666, 6666);
        const std::string body = NetTest::clientUpdateBody(
            0, {{actors.nextId++, {whole, PlayerInput(PlayerInput::CastSpellData{6, 6}, actors.hostile)}}});
        // Sends every prefix from length 0 to size minus 2. For example, a 100-character body is
        // sent at lengths 0 through 98.
        for (size_t length = 0; length + 1 < body.size(); length++)
            hostilePeer->send(body.substr(0, length), Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_UNSEQUENCED);
        play(5);
        // None of the cut prefixes may let the walk through, even after five more rounds.
        EXPECT_EQ(countRan([&](const PlayerInput& input) { return input == whole; }), 0u);
        send(body);
        // The whole body, sent after its cuts, still runs exactly once.
        EXPECT_EQ(countRan([&](const PlayerInput& input) { return input == whole; }), 1u);

        // A megabyte, in unreliable and in reliable fragments: over the server's
        // limit, so ENet itself drops it.
        const std::string huge = update(actors, {walk(actors.hostile, marker, 5)}) + std::string(1 << 20, 'x');
        // 1 << 20 is 1,048,576 bytes of padding after a valid marked update.
        send(huge, Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
        send(huge, Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        play(20);

        // Checked again here because the huge bodies carry the marker.
        EXPECT_EQ(countRan([&](const PlayerInput& input) { return carriesMarker(input); }), 0u);
        // The server still holds a multiplayer session, and the honest client is still connected.
        EXPECT_TRUE(server.endpoint()->isMultiplayer());
        EXPECT_TRUE(honest.client().isConnected());

        // The honest world ran every tick as the server's did.
        ASSERT_TRUE(NetTest::runUntil(
            {&server, &honest}, [&] { return honest.tick() >= server.tick() - 1; }, 5000));
        // Only ticks that both peers hashed are compared.
        size_t compared = 0;
        for (const auto& [tick, sum] : honestWorlds)
        {
            if (!serverWorlds.contains(tick))
                continue;
            EXPECT_EQ(sum, serverWorlds.at(tick)) << "tick " << tick;
            compared++;
        }
        // Requires more than 100 common ticks, so that the comparison covers a real stretch of the
        // game.
        EXPECT_GT(compared, 100u);
    }
}
