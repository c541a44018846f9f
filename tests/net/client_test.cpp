/*
 * Drives a network game client against a scripted fake server and checks how it takes a map,
 * acknowledges it, runs per-tick input lists and sends its own updates. The ClientTest fixture
 * hosts a separate game whose world supplies the maps, and connects the client to the fake. Its
 * pump helper services both sides until a condition holds or a time limit passes. Parameterised
 * tests feed maps the client must reject, and HostileServerTest sends tables of malformed bodies
 * before and after a good map. Output is captured to check the exact messages, and an exit test
 * checks that a desync writes two dump files and ends the process.
 */
#include <apps/ombrevel/engine/net/client.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <unistd.h>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/fixtures/tempdir.h>
#include <tests/net/guiframe.h>
#include <tests/net/netfixture.h>

#include <imgui_internal.h>

namespace
{
    using Engine::MessageReader;
    using Engine::MessageType;
    using Engine::TickInputs;
    using KzWorld::PlayerInput;
    using NetTest::LocalPeer;
    using NetTest::RawServer;
    using NetTest::walk;

    /// A client of a fake server that sends what the test scripts. The maps
    /// it sends come from a game hosted aside, whose hero the client takes.
    class ClientTest : public testing::Test
    {
    protected:
        // fake, the first member declared, is built before either peer. The hosted game then runs
        // three iterations so its map carries a tick after the join.
        ClientTest() : client(NetTest::session()), game(NetTest::session())
        {
            game.hostGame(11, KzWorld::PlayerClass::rogue, NetTest::serverOptions());
            // A server's map is never of tick 0: the tick of the join has run.
            for (int i = 0; i < 3; i++)
                game.runIteration();
        }

        void connect(const Engine::Client::Options& options)
        {
            // join starts the connection, and pump services both ends until each sees the other as
            // connected.
            client.join("127.0.0.1", options);
            pump([&] { return fake.isConnected() && client.client().isConnected(); });
            // A failed ASSERT here returns from this helper only, so the calling test carries on
            // after the failure is recorded.
            ASSERT_TRUE(fake.isConnected());
        }
        // The default options aim the client at the fake server's port.
        void connect() { connect(NetTest::clientOptions(fake.port())); }

        /// Services both sides until `done`, for at most `milliseconds`.
        bool pump(const std::function<bool()>& done, int milliseconds = 20000)
        {
            // The deadline uses the real steady clock, not the client's replaceable one, so tests
            // that freeze the client's clock still time out.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            while (!done() && std::chrono::steady_clock::now() < deadline)
            {
                fake.service();
                client.runIteration();
                // A half-millisecond pause between rounds gives local packets time to be
                // delivered.
                usleep(500);
            }
            // One more service of the fake after the loop picks up anything sent in the last
            // round, before done is checked a final time.
            fake.service(2);
            return done();
        }
        /// A moment for anything under way to arrive, where nothing is expected.
        void settle()
        {
            // Runs for 50 milliseconds with a condition that never holds. It is used where nothing
            // is meant to change.
            pump([] { return false; }, 50);
        }

        // Serialises the hosted world as a map for the hosted hero. verify sets the request that
        // the client check every tick.
        std::string map(bool verify = false) { return Engine::writeMapToClient(verify, game.heroId(), *game.world()); }
        void sendMap(const std::string& body)
        {
            fake.send(body, Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
            // Waits for either outcome of a map arriving: the client takes it, or it fails the
            // connection.
            pump([&] { return client.client().hasMap() || client.client().hasConnectionFailed(); });
        }
        void sendInputs(const std::vector<TickInputs>& ticks, uint32_t flags = ENET_PACKET_FLAG_UNSEQUENCED)
        {
            // Lists go on the inputs channel, unsequenced by default. Tests pass the reliable flag
            // to show that the client drops lists sent that way.
            fake.send(NetTest::inputsBody(ticks), Engine::CHANNEL_INPUTS, flags);
        }
        /// The client updates received, read.
        std::vector<MessageReader::ClientUpdate> updates()
        {
            // Decodes every packet the fake has received and keeps only client updates, skipping
            // acknowledgements. The result grows as fake.received grows, so callers read it again
            // after pumping.
            std::vector<MessageReader::ClientUpdate> read;
            for (const NetTest::RawPacket& packet : fake.received)
            {
                MessageReader reader(packet.body);
                if (reader.type() == MessageType::ClientUpdateToServer)
                    read.push_back(reader.readClientUpdate());
            }
            return read;
        }

        // Declared first, so the fake is built before the peers and destroyed after them.
        RawServer fake;
        LocalPeer client;
        LocalPeer game;
    };

    TEST_F(ClientTest, aMapIsTakenOnceAndAnsweredWithAnAcknowledgement)
    {
        connect();
        // The client's world before the map is kept, so the test can tell whether a map replaced
        // it.
        const KzWorld::World* waiting = client.world();
        testing::internal::CaptureStdout();
        sendMap(map());
        ASSERT_TRUE(client.client().hasMap());
        EXPECT_TRUE(client.isInGame());
        EXPECT_NE(client.world(), waiting);
        // The new world matches the hosted one by dump, and the client takes the same hero id.
        EXPECT_EQ(Engine::worldDump(*client.world()), Engine::worldDump(*game.world()));
        EXPECT_EQ(client.heroId(), game.heroId());
        ASSERT_TRUE(pump([&] { return !fake.received.empty(); }));
        // The first packet back is the acknowledgement, compared byte for byte and sent on the
        // reliable channel with the reliable flag.
        EXPECT_EQ(fake.received.front().body, "U32 3\nU8 3\n");
        EXPECT_EQ(fake.received.front().channel, Engine::CHANNEL_RELIABLE);
        EXPECT_TRUE(fake.received.front().flags & ENET_PACKET_FLAG_RELIABLE);

        // A second map, of a world that went on, is not taken.
        for (int i = 0; i < 5; i++)
            game.runIteration();
        // Five more iterations make the hosted world differ. The client keeps the world it took,
        // and the captured output holds one RECEIVED MAP line for the two maps.
        const KzWorld::World* taken = client.world();
        sendMap(map());
        settle();
        EXPECT_EQ(client.world(), taken);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "RECEIVED MAP\n\n");
    }

    // One map the client must reject: a test name, a function that builds the body from the hosted
    // game and may change that game first, and the start of the single error line expected.
    struct UnusableMap
    {
        const char* name;
        /// Changes the hosted game or the body before it is sent.
        std::function<std::string(LocalPeer& game)> make;
        const char* says;
    };

    // Lets gtest print a parameter by its name in failure messages.
    std::ostream& operator<<(std::ostream& stream, const UnusableMap& map)
    {
        return stream << map.name;
    }

    class UnusableMapTest : public ClientTest, public testing::WithParamInterface<UnusableMap>
    {
    };

    TEST_P(UnusableMapTest, failsTheConnectionAndKeepsTheWorldWaiting)
    {
        connect();
        const KzWorld::World* waiting = client.world();
        // make runs after connect, so any change it makes to the hosted game happens while the
        // client waits.
        const std::string body = GetParam().make(game);
        testing::internal::CaptureStderr();
        sendMap(body);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(client.client().hasConnectionFailed());
        EXPECT_FALSE(client.client().hasMap());
        EXPECT_FALSE(client.isInGame());
        EXPECT_EQ(client.world(), waiting);
        // The error must begin with the expected text and be exactly one line long.
        EXPECT_TRUE(said.starts_with(GetParam().says)) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // The server hears no acknowledgement; the connection is gone.
        EXPECT_TRUE(pump([&] { return !fake.isConnected(); }));
        EXPECT_TRUE(fake.received.empty());
    }

    // The last argument names each instance after its case's name field.
    INSTANTIATE_TEST_SUITE_P(
        ClientTest, UnusableMapTest,
        testing::Values(
            UnusableMap{"anActorThatIsNoPlayer",
                        [](LocalPeer& game) { return Engine::writeMapToClient(false, 999999, *game.world()); },
                        "The server's map holds no hero for this client on a free tile."},
            UnusableMap{"aTownNpc",
                        [](LocalPeer& game)
                        {
                            // Offers the first actor with an npc id as the client's hero. The
                            // empty string comes back only if the world has no such actor.
                            std::vector<KzWorld::Actor*> actors;
                            game.world()->getAllActors(actors);
                            for (KzWorld::Actor* actor : actors)
                                if (!actor->mNpcId.empty())
                                    return Engine::writeMapToClient(false, actor->getId(), *game.world());
                            return std::string();
                        },
                        "The server's map holds no hero for this client on a free tile."},
            UnusableMap{"aHeroSharingItsTile",
                        [](LocalPeer& game)
                        {
                            KzWorld::World& world = *game.world();
                            KzWorld::Player* hero = world.getCurrentPlayer();
                            // A second player is created in the same world and moved onto the
                            // hero's tile, so the hero no longer stands alone there. release keeps
                            // the unique_ptr from destroying the player when the lambda ends.
                            KzWorld::Player* other =
                                NetTest::session().playerFactory.create(world, KzWorld::PlayerClass::warrior).release();
                            other->teleport(hero->getLevel(), hero->mMoveHandler.getCurrentPosition());
                            return Engine::writeMapToClient(false, hero->getId(), world);
                        },
                        "The server's map holds no hero for this client on a free tile."},
            UnusableMap{"aWorldCutShort",
                        [](LocalPeer& game)
                        {
                            std::string body = Engine::writeMapToClient(false, game.heroId(), *game.world());
                            // Half the body, so the reader runs out of data part way through the
                            // world.
                            return body.substr(0, body.size() / 2);
                        },
                        "The server's map cannot be read: "},
            UnusableMap{"aWorldWithoutPlayers",
                        [](LocalPeer&)
                        {
                            // A map message written by hand: a false flag, an int32 of 1, and a
                            // fresh world from makeWorld. The expected error shows it cannot be
                            // read as a server map.
                            Engine::MessageWriter writer(MessageType::MapToClient);
                            writer.saver().save(false);
                            writer.saver().save(int32_t(1));
                            std::unique_ptr<KzWorld::World> empty = NetTest::session().makeWorld(1);
                            empty->save(writer.saver());
                            return writer.text();
                        },
                        "The server's map cannot be read: "}),
        [](const testing::TestParamInfo<UnusableMap>& info) { return std::string(info.param.name); });

    TEST_F(ClientTest, aVerificationRequestIsHonouredOnlyWhereATestAllowedIt)
    {
        Fixtures::TempDir directory;
        const std::filesystem::path before = std::filesystem::current_path();
        // The working directory moves to a scratch directory, so any dump files would appear there
        // and can be checked.
        std::filesystem::current_path(directory.path());
        connect();
        testing::internal::CaptureStderr();
        sendMap(map(true));
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(client.client().hasMap());
        // With default options the verification request is declined with one line, and the map is
        // still taken.
        EXPECT_EQ(said, "The server asks to verify every tick; this client does not: the game goes on without.\n");

        // Lists alone run the game; dumps that differ are not even looked at.
        const int64_t tick = client.tick();
        // A verify message whose dump cannot match the world. Because verification is off, the
        // client never compares it.
        fake.send(Engine::writeVerifyToClient(tick, "U32 3\nI64 0\n"), Engine::CHANNEL_RELIABLE,
                  ENET_PACKET_FLAG_RELIABLE);
        sendInputs({{tick, {}}, {tick + 1, {}}});
        pump([&] { return client.tick() == tick + 2; });
        EXPECT_EQ(client.tick(), tick + 2);
        // Even calling verify directly for a tick writes neither SERVER.txt nor CLIENT.txt.
        client.endpoint()->verify(tick + 2);
        EXPECT_FALSE(std::filesystem::exists("SERVER.txt"));
        EXPECT_FALSE(std::filesystem::exists("CLIENT.txt"));
        std::filesystem::current_path(before);
    }

    TEST_F(ClientTest, aDumpThatDiffersFromTheWorldIsWrittenOutAndEndsTheProgram)
    {
        Fixtures::TempDir directory;
        const std::string dump = Engine::worldDump(*game.world());
        // EXPECT_EXIT runs the block in a child process, so the directory change, connect and exit
        // all happen there. tick's dump is the hosted world's own, and tick + 1's is a short text
        // that differs. The parent checks only the exit code and the standard error pattern, then
        // reads the files the child left behind.
        EXPECT_EXIT(
            {
                std::filesystem::current_path(directory.path());
                Engine::Client::Options options = NetTest::clientOptions(fake.port());
                options.allowVerification = true;
                connect(options);
                sendMap(map(true));
                const int64_t tick = client.tick();
                fake.send(Engine::writeVerifyToClient(tick, dump), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
                fake.send(Engine::writeVerifyToClient(tick + 1, "U32 3\nI64 0\n"), Engine::CHANNEL_RELIABLE,
                          ENET_PACKET_FLAG_RELIABLE);
                sendInputs({{tick, {}}, {tick + 1, {}}, {tick + 2, {}}});
                pump([&] { return client.tick() > tick + 1; });
                std::exit(0);
            },
            testing::ExitedWithCode(EXIT_FAILURE), "^desync detected\n$");
        // SERVER.txt holds the server's dump exactly, and CLIENT.txt the client's own world dump.
        EXPECT_EQ(Fixtures::readFile(directory.file("SERVER.txt")), "U32 3\nI64 0\n");
        EXPECT_TRUE(Fixtures::readFile(directory.file("CLIENT.txt")).starts_with("U32 3\n"));
    }

    TEST_F(ClientTest, listsComeOnlyUnsequencedForTicksToComeWithinAMinuteAndRunOnce)
    {
        connect();
        sendMap(map());
        const int64_t tick = client.tick();
        // With recordLists set, ranLists collects each list as it runs.
        client.recordLists = true;

        // Reliable, already run, or more than a minute ahead: dropped on arrival.
        sendInputs({{tick, {walk(1, 1, 1)}}}, ENET_PACKET_FLAG_RELIABLE);
        // tick - 1 has already run, and tick + 3601 is one past the furthest tick kept.
        sendInputs({{tick - 1, {walk(1, 2, 2)}}, {tick + 3601, {walk(1, 3, 3)}}});
        settle();
        EXPECT_EQ(client.tick(), tick);
        // getAndClearInputs returns no value for a tick whose list was dropped on arrival.
        EXPECT_FALSE(client.endpoint()->getAndClearInputs(tick + 3601).has_value());
        EXPECT_FALSE(client.endpoint()->getAndClearInputs(tick - 1).has_value());

        // A list that comes twice runs once; one a minute ahead is kept.
        sendInputs({{tick + 3600, {walk(1, 4, 4)}}, {tick, {walk(1, 5, 5)}}});
        sendInputs({{tick, {walk(1, 5, 5)}}});
        pump([&] { return !client.ranLists.empty(); });
        settle();
        ASSERT_EQ(client.ranLists.size(), 1u);
        EXPECT_EQ(client.ranLists[0], (TickInputs{tick, {walk(1, 5, 5)}}));
        EXPECT_EQ(client.endpoint()->getAndClearInputs(tick + 3600), std::vector<PlayerInput>{walk(1, 4, 4)});
    }

    TEST_F(ClientTest, aLongWaitForTheServersNextListIsToldInOneLineUntilTheListComes)
    {
        // The client's clock moves only when the test moves it.
        auto now = std::make_shared<std::chrono::steady_clock::time_point>();
        Engine::Client::Options options = NetTest::clientOptions(fake.port());
        // The clock option replaces the client's time source with the shared time point, so time
        // moves only when *now is advanced.
        options.clock = [now] { return *now; };
        // hostWaitNotice is the wait after which the client reports that it is waiting for the
        // host.
        const std::chrono::milliseconds notice = options.hostWaitNotice;
        const std::chrono::milliseconds moment{1};
        connect(options);
        NetTest::GuiFrame gui;
        // Draws one GUI frame of the client's multiplayer interface and reports whether the
        // "waiting for host" window was active in it.
        auto shown = [&]
        {
            gui.draw([&] { client.endpoint()->doMultiplayerGui(); });
            ImGuiWindow* window = ImGui::FindWindowByName("waiting for host");
            return window != nullptr && window->Active;
        };
        // Still joining: the world has no list to wait for.
        *now += 2 * notice;
        EXPECT_FALSE(client.client().isWaitingForHost());
        EXPECT_FALSE(shown());

        sendMap(map());
        const int64_t tick = client.tick();
        *now += notice - moment;
        settle();
        EXPECT_FALSE(client.client().isWaitingForHost());
        EXPECT_FALSE(shown());
        *now += 2 * moment;
        EXPECT_TRUE(client.client().isWaitingForHost());
        EXPECT_EQ(client.tick(), tick);
        EXPECT_TRUE(shown());
        // At the top of the window, centred, once its size is known.
        EXPECT_TRUE(shown());
        const ImGuiWindow* window = ImGui::FindWindowByName("waiting for host");
        ASSERT_NE(window, nullptr);
        // The window sits 8 pixels from the top, centred to within a pixel, and takes no input.
        EXPECT_EQ(window->Pos.y, 8);
        EXPECT_NEAR(window->Pos.x + window->Size.x / 2, ImGui::GetIO().DisplaySize.x / 2, 1);
        EXPECT_NE(window->Flags & ImGuiWindowFlags_NoInputs, 0);

        // The list that comes starts the wait for the next one afresh.
        sendInputs({{tick, {}}});
        // Running the list resets the wait. The same notice-minus-a-moment, then two-moments
        // pattern is repeated from the new tick.
        ASSERT_TRUE(pump([&] { return client.tick() > tick; }));
        EXPECT_FALSE(client.client().isWaitingForHost());
        EXPECT_FALSE(shown());
        *now += notice - moment;
        settle();
        EXPECT_FALSE(client.client().isWaitingForHost());
        *now += 2 * moment;
        EXPECT_TRUE(client.client().isWaitingForHost());
        EXPECT_EQ(client.tick(), tick + 1);
    }

    TEST_F(ClientTest, aClientBehindRunsEveryTickThatCameInOneIterationThenSendsOneUpdate)
    {
        connect();
        sendMap(map());
        const int64_t tick = client.tick();
        client.recordLists = true;
        // The update the client sends on taking the map.
        ASSERT_TRUE(pump([&] { return updates().size() == 1; }));
        const size_t updatesBefore = updates().size();

        // Three ticks' lists arrive out of order in one batch. service(20) on the fake sends them
        // before the client iterates.
        sendInputs({{tick + 2, {walk(1, 3, 3)}}, {tick, {walk(1, 1, 1)}}, {tick + 1, {walk(1, 2, 2)}}});
        fake.service(20);
        // Only the network pass brings them in; the ticks all run afterwards.
        EXPECT_EQ(client.runIteration(), 3);
        // The next iteration sends a single new update, for tick + 3, the tick after the last one
        // run.
        client.runIteration();
        fake.service(20);
        EXPECT_EQ(client.ranLists,
                  (std::vector<TickInputs>{
                      {tick, {walk(1, 1, 1)}}, {tick + 1, {walk(1, 2, 2)}}, {tick + 2, {walk(1, 3, 3)}}}));
        std::vector<MessageReader::ClientUpdate> sent = updates();
        ASSERT_EQ(sent.size(), updatesBefore + 1);
        EXPECT_EQ(sent.back().tick, tick + 3);
    }

    TEST_F(ClientTest, updatesGoNewestFirstAndRepeatOlderOnesUntilTheyNoLongerFit)
    {
        connect();
        sendMap(map());
        const int32_t hero = client.heroId();
        // One input a tick for 20 ticks, each update naming another tile.
        for (int32_t i = 0; i < 20; i++)
        {
            // Each tick gets one walk to a different tile, plus a list from the fake so that the
            // tick can run.
            client.addLocalInput(walk(hero, i, 1));
            sendInputs({{client.tick(), {}}});
            const int64_t next = client.tick() + 1;
            pump([&] { return client.tick() == next; });
        }
        // Until the update of the last tick run is in.
        pump([&] { return !updates().empty() && updates().back().tick == client.tick(); });
        std::vector<MessageReader::ClientUpdate> sent = updates();
        // 21 updates: the one sent on taking the map, and one for each of the 20 ticks.
        ASSERT_EQ(sent.size(), 21u);
        // The first carries update 1 alone: what the player did while joining.
        ASSERT_EQ(sent[0].updates.size(), 1u);
        EXPECT_EQ(sent[0].updates.begin()->first, 1u);
        for (const MessageReader::ClientUpdate& update : sent)
        {
            // Each update is encoded again newest first, as it was sent. Its size, less the
            // trailing BOOL false line, must not exceed MAX_CLIENT_UPDATE_TEXT.
            const std::string body =
                NetTest::clientUpdateBody(update.tick, {update.updates.rbegin(), update.updates.rend()});
            EXPECT_LE(body.size() - std::string("BOOL false\n").size(), Engine::MAX_CLIENT_UPDATE_TEXT);
            // Consecutive ids: the newest and as many older ones as fit.
            EXPECT_EQ(update.updates.rbegin()->first - update.updates.begin()->first + 1, update.updates.size());
        }
        // Update 2 carried the first walk; later packets repeat it until it
        // no longer fits, then it is gone for good.
        size_t carrying = 0;
        // More than five packets carrying update 2 shows that it was repeated, and its absence
        // from the last packet shows that it was eventually dropped.
        for (const MessageReader::ClientUpdate& update : sent)
            carrying += update.updates.contains(2);
        EXPECT_GT(carrying, 5u);
        EXPECT_FALSE(sent.back().updates.contains(2));
        // No input was queued for the tick after the loop, so the newest update in the last packet
        // is empty.
        EXPECT_EQ(sent.back().updates.rbegin()->second, std::vector<PlayerInput>{});
    }

    TEST_F(ClientTest, anUpdateTooLongForItsPacketSendsWhatFitsAndTheRestLeadsTheNext)
    {
        connect();
        sendMap(map());
        ASSERT_TRUE(pump([&] { return updates().size() == 1; }));
        const size_t before = updates().size();
        std::vector<PlayerInput> many;
        // Fifteen of the widest inputs, queued at once, are more than one update can hold.
        for (int32_t i = 0; i < 15; i++)
            many.push_back(NetTest::widestInput(123400 + i));
        for (const PlayerInput& input : many)
            client.addLocalInput(input);
        // Two ticks run, so two updates follow the one sent on taking the map.
        for (int i = 0; i < 2; i++)
        {
            sendInputs({{client.tick(), {}}});
            const int64_t next = client.tick() + 1;
            pump([&] { return client.tick() == next; });
        }
        pump([&] { return updates().size() == before + 2; });
        std::vector<MessageReader::ClientUpdate> sent = updates();
        ASSERT_EQ(sent.size(), before + 2);
        const MessageReader::ClientUpdate& first = sent[before];
        const MessageReader::ClientUpdate& second = sent[before + 1];
        // The first update's newest entry holds a leading part of more than five inputs, and the
        // second's holds the rest. Joined, they give back the original order.
        const std::vector<PlayerInput>& fitted = first.updates.rbegin()->second;
        const std::vector<PlayerInput>& rest = second.updates.rbegin()->second;
        EXPECT_GT(fitted.size(), 5u);
        std::vector<PlayerInput> together = fitted;
        together.insert(together.end(), rest.begin(), rest.end());
        EXPECT_EQ(together, many);
    }

    TEST_F(ClientTest, otherPeersConnectingToTheClientAreTurnedAway)
    {
        connect();
        // The fake sees the client at remotePort, so this raw peer tries to connect to the client
        // itself.
        NetTest::RawPeer stranger(fake.remotePort());
        bool connected = false;
        // Up to 500 one-millisecond rounds, stopping once the stranger has connected and then been
        // dropped. While connected, it tries to send a map.
        for (int i = 0; i < 500 && !(connected && !stranger.isConnected()); i++)
        {
            stranger.service();
            connected |= stranger.isConnected();
            if (stranger.isConnected())
                stranger.send(map(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
            fake.service();
            client.runIteration();
            usleep(1000);
        }
        // The stranger is dropped exactly once, its map is ignored, and the client's link to the
        // fake is untouched.
        EXPECT_EQ(stranger.disconnectCount(), 1);
        EXPECT_FALSE(client.client().hasMap());
        EXPECT_TRUE(client.client().isConnected());
        EXPECT_FALSE(client.client().hasConnectionFailed());
    }

    TEST_F(ClientTest, anAddressThatDoesNotResolveFailsAtOnce)
    {
        testing::internal::CaptureStderr();
        // An empty address fails during join itself, with one line on standard error. The client
        // never reaches the fake, whose connect count stays 0.
        client.join("", NetTest::clientOptions(fake.port()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot resolve the server address \"\".\n");
        EXPECT_TRUE(client.client().hasConnectionFailed());
        client.runIteration();
        fake.service(20);
        EXPECT_EQ(fake.connectCount(), 0);
    }
}

namespace
{
    using Engine::MessageType;
    using KzWorld::PlayerInput;
    using NetTest::walk;

    /// A fake server that sends a table of bad bodies, before its map and after.
    class HostileServerTest : public ClientTest
    {
    protected:
        // Each body goes out twice: unsequenced on the inputs channel and reliably on the reliable
        // channel. A settle then lets them arrive.
        void sendAll(const std::vector<std::string>& bodies)
        {
            for (const std::string& body : bodies)
            {
                fake.send(body, Engine::CHANNEL_INPUTS, ENET_PACKET_FLAG_UNSEQUENCED);
                fake.send(body, Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
            }
            settle();
        }

        /// Bad maps are left out before the map: one fails the connection (see
        /// UnusableMapTest); afterwards no map is read at all.
        std::vector<std::string> badBodies(int64_t tick, bool withMaps)
        {
            // Bodies include an empty one, truncated ones, ones with unexpected leading values, a
            // count at the 32-bit maximum, a huge string length and a mebibyte of newlines. The
            // given tick is inserted where a list names one.
            std::vector<std::string> bodies = {
                "",
                "U32 3\n",
                "U32 4\nU8 1\nBOOL true\nI64 " + std::to_string(tick) + "\nU32 0\nBOOL false\n",
                "U32 3\nU8 9\n",
                "U32 3\nU8 3\n",
                "U32 3\nU8 4\nI64 1\nBOOL false\n",
                "U32 3\nU8 1\nBOOL true\nI64 " + std::to_string(tick) + "\nU32 4294967295\nBOOL false\n",
                "U32 3\nU8 1\nBOOL true\nI64 " + std::to_string(tick) + "\nU32 1\nU8 0\nI32 1\nBOOL false\n",
                "U32 3\nU8 2\nI64 " + std::to_string(tick) + "\nSTRING 99999999\nU32 3\n",
                std::string(1 << 20, '\n'),
            };
            if (withMaps)
            {
                // After the map, a short body and a real map cut to its first 5000 bytes are added
                // as well.
                bodies.push_back("U32 3\nU8 0\nBOOL true\n");
                bodies.push_back(map(true).substr(0, 5000));
            }
            std::string noise;
            // 4000 bytes from a fixed-seed linear recurrence, taking the top byte of each state,
            // so the noise is the same on every run.
            uint32_t state = 5;
            for (int i = 0; i < 4000; i++)
            {
                state = state * 1664525u + 1013904223u;
                noise.push_back(char(state >> 24));
            }
            bodies.push_back(noise);
            // Every cut of a good list of this tick.
            const std::string good = NetTest::inputsBody({{tick, {walk(1, 4, 4)}}, {tick + 1, {}}});
            // Every strict prefix of a good two-tick list, from empty to one byte short.
            for (size_t length = 0; length + 1 < good.size(); length++)
                bodies.push_back(good.substr(0, length));
            return bodies;
        }
    };

    TEST_F(HostileServerTest, badBodiesBeforeAndAfterTheMapChangeNothingAndWriteNoFile)
    {
        Fixtures::TempDir directory;
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(directory.path());
        connect();
        const KzWorld::World* waiting = client.world();
        client.recordLists = true;

        // Before the map, none of the bad bodies gives the client a map or fails its connection.
        sendAll(badBodies(0, false));
        EXPECT_FALSE(client.client().hasMap());
        EXPECT_FALSE(client.client().hasConnectionFailed());
        EXPECT_EQ(client.world(), waiting);

        sendMap(map(true));
        ASSERT_TRUE(client.client().hasMap());
        const int64_t tick = client.tick();
        // After the map, no bad body runs a list or moves the tick, including every cut of the
        // good list.
        sendAll(badBodies(tick, true));
        EXPECT_EQ(client.tick(), tick);
        EXPECT_TRUE(client.ranLists.empty());
        // Lists far ahead, far behind and in the past never stay.
        sendInputs({{tick + 3601, {}},
                    {tick - 1, {}},
                    {std::numeric_limits<int64_t>::max(), {}},
                    {std::numeric_limits<int64_t>::min(), {}}});
        settle();
        // A list for the largest int64_t tick is not kept as pending.
        EXPECT_FALSE(client.endpoint()->getAndClearInputs(std::numeric_limits<int64_t>::max()).has_value());

        // The client still plays on what a good list brings.
        sendInputs({{tick, {walk(1, 4, 4)}}, {tick + 1, {}}});
        pump([&] { return client.tick() == tick + 2; });
        EXPECT_EQ(client.ranLists, (std::vector<Engine::TickInputs>{{tick, {walk(1, 4, 4)}}, {tick + 1, {}}}));
        EXPECT_TRUE(client.client().isConnected());
        EXPECT_FALSE(std::filesystem::exists("SERVER.txt"));
        EXPECT_FALSE(std::filesystem::exists("CLIENT.txt"));
        std::filesystem::current_path(before);
    }
}
