/*
 * Tests the game server's lockstep endpoint through NetFixture's hosted game, with RawPeer
 * standing in as a client that sends scripted ENet bytes and keeps what arrives. A typical test
 * hosts a game and joins a raw peer. It then sets server.recordLists so that each tick's decided
 * list lands in server.ranLists. Finally it alternates raw.service() with server iterations and
 * checks what ran, what the peer received, what went to stderr and the server's peer table. Both
 * hosts run on the test thread, so neither side moves unless it is pumped. A second suite checks
 * that an in-process client runs exactly the server's lists.
 */
#include <apps/ombrevel/engine/net/server.h>

#include <algorithm>

#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/netfixture.h>

namespace
{
    using Engine::TickInputs;
    using KzWorld::PlayerInput;
    using NetTest::RawPeer;
    using NetTest::walk;

    // The helpers read server.ranLists, which fills only while server.recordLists is true, and
    // onlyPeer, which needs exactly one connected peer.
    class ServerTest : public NetTest::NetFixture
    {
    protected:
        /// Every input the server's world has run, in order.
        std::vector<PlayerInput> ranInputs() const
        {
            // Flattening loses the tick each input ran on; it is enough for membership and order
            // checks, not for checks of which tick an input landed in.
            std::vector<PlayerInput> inputs;
            for (const TickInputs& list : server.ranLists)
                inputs.insert(inputs.end(), list.inputs.begin(), list.inputs.end());
            return inputs;
        }

        // True when an equal input (by PlayerInput's ==) appears in any recorded list, whatever
        // its tick.
        bool ran(const PlayerInput& input) const
        {
            std::vector<PlayerInput> inputs = ranInputs();
            return std::find(inputs.begin(), inputs.end(), input) != inputs.end();
        }

        /// Runs the server and services the raw peer for `iterations` rounds.
        void run(RawPeer& raw, int iterations)
        {
            // The peer is serviced before each iteration, so what it sent reaches the server in
            // that iteration.
            for (int i = 0; i < iterations; i++)
            {
                raw.service();
                server.runIteration();
            }
            // The last 5 ms service collects what the final iteration sent.
            raw.service(5);
        }

        // Takes the first entry of the peers map; with no peer, begin() is the end iterator and
        // must not be dereferenced, so call it only once a peer exists.
        const Engine::Server::Peer& onlyPeer() { return server.server().peers().begin()->second; }

        /// Runs until the server has seen ENet deliver the whole map to the raw
        /// peer; that tick.
        int64_t deliveredTick(RawPeer& raw)
        {
            // The raw peer is serviced each round, so its host acknowledges the map's fragments to
            // ENet; without that, mapDeliveredTick would never be set.
            EXPECT_TRUE(NetTest::runUntil(
                {&server},
                [&]
                {
                    raw.service();
                    return onlyPeer().mapDeliveredTick.has_value();
                },
                10000))
                << "the map was never delivered";
            // Returns -1 when the map never arrived, so the caller can go on after the failed
            // expectation.
            return onlyPeer().mapDeliveredTick.value_or(-1);
        }

        /// Runs the server until its next iteration decides `tick`, servicing
        /// the raw peer now and then.
        void runToTick(RawPeer& raw, int64_t tick)
        {
            // The peer is serviced only when the tick is a multiple of 100, which lets thousands
            // of ticks run quickly while the raw host still handles its ENet traffic now and then.
            while (server.tick() < tick)
            {
                if (server.tick() % 100 == 0)
                    raw.service();
                server.runIteration();
            }
        }

        /// Connects the raw peer on its side while the server has not yet seen
        /// the connection complete (nor run a tick).
        void connectUnseen(RawPeer& raw)
        {
            // Only the endpoint's update runs, never runIteration, so no tick is decided; it stops
            // once the raw side reports the connection, after at most 500 rounds of 1 ms.
            for (int i = 0; i < 500 && !raw.isConnected(); i++)
            {
                server.endpoint()->update();
                raw.service(1);
            }
            ASSERT_TRUE(raw.isConnected());
        }
    };

    // With no client connected, getAndClearInputs hands the local inputs out once for the tick,
    // and no history is kept.
    TEST_F(ServerTest, withNoClientTheLocalInputsAreTheTicksListAndNoHistoryIsKept)
    {
        hostGame();
        const int64_t tick = server.tick();
        server.addLocalInput(walk(server.heroId(), 40, 40));
        server.endpoint()->update();
        EXPECT_FALSE(server.endpoint()->isMultiplayer());
        EXPECT_EQ(server.endpoint()->getAndClearInputs(tick), std::vector<PlayerInput>{walk(server.heroId(), 40, 40)});
        // The list was cleared by the first call, so a second call for the same tick yields
        // nullopt rather than an empty list.
        EXPECT_FALSE(server.endpoint()->getAndClearInputs(tick).has_value());
        EXPECT_EQ(server.server().historySize(), 0u);

        // Paused: nobody takes the lists, and each update replaces the last.
        server.addLocalInput(walk(server.heroId(), 41, 41));
        server.endpoint()->update();
        server.endpoint()->update();
        // The first update's list held the 41,41 walk; the second update had no new inputs and
        // replaced it, so an empty list comes back, not nullopt.
        EXPECT_EQ(server.endpoint()->getAndClearInputs(tick), std::vector<PlayerInput>{});
    }

    TEST_F(ServerTest, ofTwentyFivePendingInputsNineteenGoIntoThisTickInOrderAndSixWaitForTheNext)
    {
        hostGame();
        std::vector<PlayerInput> pending;
        for (int32_t actor = 100; actor < 125; actor++)
            pending.push_back(walk(actor, actor, 1));
        for (const PlayerInput& input : pending)
            server.addLocalInput(input);

        // These two unrecorded iterations use up the first 25 inputs (19 and then 6), so recording
        // starts with nothing pending.
        server.runIteration();
        server.runIteration();
        ASSERT_EQ(server.ranLists.size(), 0u);
        // Recorded from here on.
        server.recordLists = true;
        for (const PlayerInput& input : pending)
            server.addLocalInput(input);
        server.runIteration();
        server.runIteration();
        ASSERT_EQ(server.ranLists.size(), 2u);
        // Actors 100 to 118 walk in the first recorded tick, in the order they were added.
        EXPECT_EQ(server.ranLists[0].inputs, std::vector<PlayerInput>(pending.begin(), pending.begin() + 19));
        // Actors 119 to 124 are the six left over, run in the next tick.
        EXPECT_EQ(server.ranLists[1].inputs, std::vector<PlayerInput>(pending.begin() + 19, pending.end()));
    }

    TEST_F(ServerTest, aClientUpdateRepeatingIdsAlreadyTakenContributesOnlyTheNewOne)
    {
        hostGame();
        RawPeer raw(port());
        rawJoin(raw);
        const int32_t actor = mapActorId(raw);
        server.recordLists = true;

        // An update with id 2 holding one walk; it must run before the repeat below is sent.
        raw.send(NetTest::clientUpdateBody(server.tick(), {{2, {walk(actor, 2, 2)}}}), Engine::CHANNEL_UPDATES,
                 ENET_PACKET_FLAG_UNSEQUENCED);
        run(raw, 5);
        ASSERT_TRUE(ran(walk(actor, 2, 2)));
        server.ranLists.clear();

        // Ids 3, 2 and 1 in one update. Id 2 ran already, and id 1 was never sent, yet only id 3's
        // walk may run. An id no greater than the highest already taken contributes nothing.
        raw.send(NetTest::clientUpdateBody(
                     server.tick(), {{3, {walk(actor, 3, 3)}}, {2, {walk(actor, 2, 2)}}, {1, {walk(actor, 1, 1)}}}),
                 Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_UNSEQUENCED);
        run(raw, 5);
        EXPECT_EQ(ranInputs(), std::vector<PlayerInput>{walk(actor, 3, 3)});
    }

    TEST_F(ServerTest, aClientFortyTicksBehindGetsTheOldestTicksOnEvenTicksAndTheNewestGoingBackOnOddTicks)
    {
        hostGame();
        RawPeer raw(port());
        rawJoin(raw, false);
        // The peer never reports a tick: it stays at the one before its map.
        const int64_t confirmed = onlyPeer().lastClientTick;
        server.recordLists = true;
        // Each round adds three walks (actors 900 to 902, x = tick % 1000), services the peer and
        // runs one iteration; a 20 ms service afterwards gathers what was sent.
        auto tick = [&](int rounds)
        {
            for (int i = 0; i < rounds; i++)
            {
                // Three inputs a tick, so that a few ticks fill a packet.
                for (int32_t actor = 900; actor < 903; actor++)
                    server.addLocalInput(walk(actor, int32_t(server.tick() % 1000), actor));
                raw.service();
                server.runIteration();
            }
            raw.service(20);
        };
        // Forty-one ticks before the acknowledgement, so the peer is more than 40 ticks behind
        // when it is first served.
        tick(41);
        raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        // Three more ticks after the acknowledgement; the three expected packets are one per tick.
        tick(3);

        std::map<int64_t, std::vector<PlayerInput>> lists;
        for (const TickInputs& list : server.ranLists)
            lists[list.tick] = list.inputs;
        std::vector<std::vector<TickInputs>> packets = NetTest::inputPackets(raw.received);
        ASSERT_EQ(packets.size(), 3u);
        for (const std::vector<TickInputs>& packet : packets)
        {
            ASSERT_GT(packet.size(), 4u) << "a packet holds as many ticks as fit";
            // Every packet starts with the newest tick, at least 40 past the confirmed one.
            EXPECT_GE(packet.front().tick - confirmed, 40);
            // inputsBody rebuilds the packet's text; the length of the literal "BOOL false\n" is
            // taken off before comparing with MAX_INPUTS_TO_CLIENT_TEXT.
            EXPECT_LE(NetTest::inputsBody(packet).size() - std::string("BOOL false\n").size(),
                      Engine::MAX_INPUTS_TO_CLIENT_TEXT);
            for (const TickInputs& entry : packet)
            {
                // Each entry carries exactly the list the server ran for that tick.
                EXPECT_EQ(entry.inputs, lists[entry.tick]) << "tick " << entry.tick;
            }
        }

        // An even tick: the newest, then the oldest not confirmed going forward,
        // from the confirmed tick or from where the last even packet stopped.
        auto expectForward = [](const std::vector<TickInputs>& packet, int64_t from)
        {
            // Entries after the first run on one tick at a time: with from = 99, they are 99, 100,
            // 101 and so on.
            ASSERT_EQ(packet.front().tick % 2, 0);
            for (size_t i = 1; i < packet.size(); i++)
                EXPECT_EQ(packet[i].tick, from + int64_t(i) - 1);
        };
        // An odd tick: the newest going back.
        auto expectBackward = [](const std::vector<TickInputs>& packet)
        {
            // Entries count down from the first: a packet starting at 141 holds 141, 140, 139 and
            // so on.
            ASSERT_EQ(packet.front().tick % 2, 1);
            for (size_t i = 0; i < packet.size(); i++)
                EXPECT_EQ(packet[i].tick, packet.front().tick - int64_t(i));
        };
        // Three consecutive ticks give even-odd-even or odd-even-odd, depending on the tick on
        // which the acknowledgement was taken.
        if (packets[0].front().tick % 2 == 0)
        {
            expectForward(packets[0], confirmed);
            expectBackward(packets[1]);
            // The second even packet resumes one past the first one's last tick instead of
            // starting over at the confirmed tick, which the peer never moves.
            expectForward(packets[2], packets[0].back().tick + 1);
        }
        else
        {
            expectBackward(packets[0]);
            // In this order there is only one forward packet, and it starts at the confirmed tick.
            expectForward(packets[1], confirmed);
            expectBackward(packets[2]);
        }
    }

    TEST_F(ServerTest, aPeerThatLeavesBeforeItsJoinRunsGetsNoMapAndLeavesNoPlayerBehind)
    {
        hostGame();
        server.recordLists = true;
        RawPeer raw(port());
        // The peer completes the connection and leaves at once, so the server
        // sees both in one pass.
        connectUnseen(raw);
        raw.disconnectNow();
        server.runIteration();

        std::vector<PlayerInput> inputs = ranInputs();
        // The tick holds just the join and a leave; the leave carries -1 rather than the player id
        // the join creates.
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0], NetTest::joined(1));
        EXPECT_EQ(inputs[1], NetTest::left(-1));
        EXPECT_FALSE(server.endpoint()->isMultiplayer());

        // Every world made a player for the join; a leave follows for it.
        const std::vector<KzWorld::Player*>& players = server.world()->getPlayers();
        ASSERT_EQ(players.size(), 2u);
        KzWorld::Player* orphan = players[0]->getId() == server.heroId() ? players[1] : players[0];
        // The next iteration must queue a leave for that orphan player's real id.
        server.runIteration();
        EXPECT_TRUE(ran(NetTest::left(orphan->getId())));
        EXPECT_FALSE(orphan->hasStoredLife());
        // No client remains to confirm ticks, so the history is empty.
        EXPECT_EQ(server.server().historySize(), 0u);
    }

    TEST_F(ServerTest, anAcknowledgementCountsOnlyAfterTheMap)
    {
        hostGame();
        RawPeer raw(port());
        connectUnseen(raw);
        // This acknowledgement arrives before any map was sent and must be ignored.
        raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        // The second argument is false, so the join does not acknowledge the map; only the early
        // acknowledgement above was sent.
        rawJoin(raw, false);
        run(raw, 10);
        // No acknowledgement counted, so no input packets reach the peer.
        EXPECT_FALSE(onlyPeer().mapAcknowledged);
        EXPECT_TRUE(NetTest::inputPackets(raw.received).empty());

        // Sent after the map, this acknowledgement counts, and input packets start to flow.
        raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        run(raw, 10);
        EXPECT_TRUE(onlyPeer().mapAcknowledged);
        EXPECT_FALSE(NetTest::inputPackets(raw.received).empty());
    }

    TEST_F(ServerTest, aClientsInputsCountOnlyForItsOwnPlayerOnceItHasItsMap)
    {
        hostGame();
        RawPeer raw(port());
        rawJoin(raw, false);
        const int32_t actor = mapActorId(raw);
        const int32_t host = server.heroId();
        server.recordLists = true;

        // Before its acknowledgement nothing it sends counts.
        raw.send(NetTest::clientUpdateBody(server.tick(), {{1, {walk(actor, 1, 1)}}}), Engine::CHANNEL_UPDATES,
                 ENET_PACKET_FLAG_UNSEQUENCED);
        run(raw, 5);
        EXPECT_FALSE(ran(walk(actor, 1, 1)));
        // The ignored update did not take its id either; that is why id 2 below is still new.
        EXPECT_EQ(onlyPeer().lastUpdateId, 0u);

        raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        run(raw, 5);
        // Inputs for the host, a join, leaves (one naming the client's own player), a join naming
        // that player, a walk for -1 and the client's own walk. Only the last one may run.
        const std::vector<PlayerInput> update = {walk(host, 2, 2),
                                                 NetTest::joined(77),
                                                 NetTest::left(host),
                                                 NetTest::left(actor),
                                                 PlayerInput(PlayerInput::PlayerJoinedData{5}, actor),
                                                 walk(-1, 3, 3),
                                                 walk(actor, 4, 4)};
        raw.send(NetTest::clientUpdateBody(server.tick(), {{2, update}}), Engine::CHANNEL_UPDATES,
                 ENET_PACKET_FLAG_UNSEQUENCED);
        run(raw, 5);
        EXPECT_EQ(ranInputs(), std::vector<PlayerInput>{walk(actor, 4, 4)});
    }

    TEST_F(ServerTest, theTickAClientReportsIsKeptBetweenItsMapAndTheServersTickAndNeverGoesBack)
    {
        hostGame();
        RawPeer raw(port());
        rawJoin(raw);
        const int64_t mapTick = onlyPeer().mapTick;
        // Right after the join, the reported tick sits one before the map's tick.
        EXPECT_EQ(onlyPeer().lastClientTick, mapTick - 1);

        struct Report
        {
            int64_t tick;
            const char* expected; // "map", "server" or "same"
        };
        uint32_t id = 1;
        // Ticks 0 and INT64_MIN are raised to mapTick - 1 and INT64_MAX is lowered to the server's
        // tick. mapTick and -5 are both below the value just stored, so nothing changes.
        for (const Report& report : {Report{0, "map"}, Report{INT64_MIN, "map"}, Report{INT64_MAX, "server"},
                                     Report{mapTick, "same"}, Report{-5, "same"}})
        {
            const int64_t before = onlyPeer().lastClientTick;
            // Each report has its own update id, so none is dropped as a repeat.
            raw.send(NetTest::clientUpdateBody(report.tick, {{id++, {}}}), Engine::CHANNEL_UPDATES,
                     ENET_PACKET_FLAG_UNSEQUENCED);
            raw.service(5);
            // Only update runs, not an iteration, so server.tick() stays as it was when the report
            // was taken, and the "server" comparison is exact.
            server.endpoint()->update();
            const int64_t now = onlyPeer().lastClientTick;
            const std::string expected = report.expected;
            if (expected == "map")
                EXPECT_EQ(now, mapTick - 1) << report.tick;
            else if (expected == "server")
                EXPECT_EQ(now, server.tick()) << report.tick;
            else
                EXPECT_EQ(now, before) << report.tick;
        }
    }

    TEST_F(ServerTest, theHistoryKeepsTheTicksAClientWasSentItsMapFromUntilItConfirmsThem)
    {
        hostGame();
        server.recordLists = true;
        RawPeer raw(port());
        rawJoin(raw, false);
        const int64_t mapTick = onlyPeer().mapTick;
        // Thirty ticks, each with one host walk, while the peer has its map but has not
        // acknowledged it.
        for (int i = 0; i < 30; i++)
        {
            server.addLocalInput(walk(server.heroId(), 50 + i, 50));
            raw.service();
            server.runIteration();
        }
        // The unacknowledged peer has confirmed none of these ticks, so all of them are kept.
        EXPECT_GE(server.server().historySize(), 30u);

        // Served once it acknowledges: the real lists of the ticks since its map.
        raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        run(raw, 10);
        // If a tick arrives in several packets, the later copy replaces the earlier one.
        std::map<int64_t, std::vector<PlayerInput>> sent;
        for (const std::vector<TickInputs>& packet : NetTest::inputPackets(raw.received))
            for (const TickInputs& entry : packet)
                sent[entry.tick] = entry.inputs;
        int walked = 0;
        for (const TickInputs& list : server.ranLists)
        {
            // Ticks before the map and empty lists are skipped; every other list must have been
            // sent exactly as it ran.
            if (list.tick < mapTick || list.inputs.empty())
                continue;
            walked++;
            EXPECT_EQ(sent[list.tick], list.inputs) << "tick " << list.tick;
        }
        EXPECT_GE(walked, 30);
    }

    TEST_F(ServerTest, aClientMoreThanAMinuteBehindIsDisconnectedAndItsPlayerLeaves)
    {
        hostGame();
        // A 60 s ENet peer time-out, so that the server's lag limit, not ENet, ends the connection
        // while thousands of ticks run.
        RawPeer raw(port(), 60000);
        rawJoin(raw);
        const int32_t actor = mapActorId(raw);
        server.recordLists = true;
        testing::internal::CaptureStderr();
        // The peer never reports a tick, so its lag grows by one each iteration until the server
        // drops it or 3700 iterations pass.
        for (int i = 0; i < 3700 && server.endpoint()->isMultiplayer(); i++)
        {
            if (i % 100 == 0)
                raw.service();
            server.runIteration();
        }
        // One more iteration runs the leave queued when the peer was dropped.
        server.runIteration();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(server.endpoint()->isMultiplayer());
        // 3601 is the first lag above 3600 ticks; the line is printed exactly once.
        EXPECT_EQ(said, "Player " + std::to_string(actor) + " is 3601 ticks behind: the peer is disconnected.\n");
        EXPECT_TRUE(ran(NetTest::left(actor)));
        raw.service(50);
        EXPECT_FALSE(raw.isConnected());
    }

    TEST_F(ServerTest, aJoinerThatAcknowledgesOnTheLastTickPlaysOnAndItsLagCountsFromTheAcknowledgement)
    {
        // Loading a map for up to a minute after ENet delivered it costs the
        // client nothing; from its acknowledgement it has a minute as any client.
        hostGame();
        RawPeer raw(port(), 60000);
        rawJoin(raw, false);
        const int32_t actor = mapActorId(raw);
        const int64_t delivered = deliveredTick(raw);
        testing::internal::CaptureStderr();
        // Stops on the last tick before the acknowledgement window from delivery would close.
        runToTick(raw, delivered + Engine::Server::MAX_TICKS_TO_ACKNOWLEDGE_DELIVERED_MAP - 1);
        raw.send(Engine::writeAcknowledgeMapToServer(), Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE);
        raw.service(5);
        server.runIteration();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(server.endpoint()->isMultiplayer()) << "dropped before its acknowledgement";
        EXPECT_TRUE(onlyPeer().mapAcknowledged);
        // The acknowledgement was taken on the tick 3599 past delivery.
        EXPECT_EQ(onlyPeer().acknowledgedTick, delivered + 3599);

        testing::internal::CaptureStderr();
        int iterations = 0;
        // The iterations are counted from the acknowledgement; the drop must not come before 3600
        // of them.
        for (; iterations < 3700 && server.endpoint()->isMultiplayer(); iterations++)
        {
            if (iterations % 100 == 0)
                raw.service();
            server.runIteration();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(server.endpoint()->isMultiplayer());
        EXPECT_GE(iterations, 3600) << "dropped before a minute had passed since the acknowledgement";
        EXPECT_EQ(said, "Player " + std::to_string(actor) + " is 3601 ticks behind: the peer is disconnected.\n");
    }

    TEST_F(ServerTest, aJoinerThatNeverAcknowledgesItsMapIsDisconnectedAMinuteAfterItsDelivery)
    {
        hostGame();
        RawPeer raw(port(), 60000);
        rawJoin(raw, false);
        const int32_t actor = mapActorId(raw);
        const int64_t delivered = deliveredTick(raw);
        server.recordLists = true;
        testing::internal::CaptureStderr();
        // The tick of the iteration that dropped it, and the history just before.
        int64_t droppedAt = -1;
        size_t historyBefore = 0;
        // The tick and the history size are saved before each iteration, so after the loop they
        // describe the iteration that dropped the peer.
        while (server.endpoint()->isMultiplayer() && server.tick() < delivered + 3700)
        {
            if (server.tick() % 100 == 0)
                raw.service();
            droppedAt = server.tick();
            historyBefore = server.server().historySize();
            server.runIteration();
        }
        // Runs the leave queued by the drop.
        server.runIteration();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(server.endpoint()->isMultiplayer());
        // Dropped exactly 3600 ticks after delivery.
        EXPECT_EQ(droppedAt, delivered + 3600);
        EXPECT_EQ(said,
                  "Player " + std::to_string(actor) + " has not acknowledged its map: the peer is disconnected.\n");
        EXPECT_TRUE(ran(NetTest::left(actor)));
        // It kept the lists from its map's tick on; nobody needs them now.
        EXPECT_GT(historyBefore, 3600u);
        EXPECT_EQ(server.server().historySize(), 0u);
        raw.service(50);
        EXPECT_FALSE(raw.isConnected());
    }

    TEST_F(ServerTest, aJoinerStillTakingItsMapIsKeptUntilTenMinutesAfterItWasSent)
    {
        // ENet's time-outs are longer than the test: only the server's own
        // limit may end the peer.
        hostGame(NetTest::serverOptions(120000));
        RawPeer raw(port(), 120000);
        // The peer never services its host again, so no fragment of its map is
        // ever acknowledged.
        connectUnseen(raw);
        server.recordLists = true;
        testing::internal::CaptureStderr();
        NetTest::runUntil(
            {&server}, [&] { return onlyPeer().mapSent; }, 10000);
        ASSERT_TRUE(onlyPeer().mapSent);
        const int32_t actor = onlyPeer().playerId.value_or(-1);
        const int64_t sent = onlyPeer().mapTick;
        int64_t droppedAt = -1;
        while (server.endpoint()->isMultiplayer() && server.tick() < sent + 36100)
        {
            // At 3700 ticks after sending, past the one-minute limit for acknowledging a delivered
            // map, there is still no delivery, so that limit has not started.
            if (server.tick() == sent + 3700)
            {
                EXPECT_FALSE(onlyPeer().mapDeliveredTick.has_value());
            }
            droppedAt = server.tick();
            server.runIteration();
        }
        server.runIteration();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(server.endpoint()->isMultiplayer());
        // 36000 ticks, ten times the one-minute lag limit, after the map was sent.
        EXPECT_EQ(droppedAt, sent + 36000);
        EXPECT_EQ(said,
                  "Player " + std::to_string(actor) + " has not acknowledged its map: the peer is disconnected.\n");
        EXPECT_TRUE(ran(NetTest::left(actor)));
        EXPECT_EQ(server.server().historySize(), 0u);
    }

    TEST_F(ServerTest, aBodyOverTheReceiveLimitDisconnectsItsPeerWithOneLine)
    {
        // Each body is followed by a valid update on the same channel: after a
        // body within the limit that update is taken, after one over it the
        // peer is disconnected; neither waits behind the body.
        const struct
        {
            // Body length in bytes, the channel and ENet flags to send it with, and whether the
            // server must drop the peer.
            size_t size;
            uint8_t channel;
            uint32_t flags;
            bool dropped;
        } cases[] = {
            {Engine::MAX_SERVER_RECEIVE_SIZE, Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_RELIABLE, false},
            {Engine::MAX_SERVER_RECEIVE_SIZE + 1, Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_RELIABLE, true},
            {Engine::MAX_SERVER_RECEIVE_SIZE + 1, Engine::CHANNEL_RELIABLE, ENET_PACKET_FLAG_RELIABLE, true},
            {12 * 1024, Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_UNSEQUENCED, true},
            {Engine::MAX_SERVER_REASSEMBLY_SIZE, Engine::CHANNEL_UPDATES, ENET_PACKET_FLAG_RELIABLE, true},
        };
        hostGame();
        server.recordLists = true;
        uint32_t updateId = 1;
        // Each case joins a fresh raw peer with a fresh player.
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.size << " bytes on channel " << int(c.channel));
            RawPeer raw(port());
            rawJoin(raw);
            const int32_t actor = mapActorId(raw);
            // The y coordinate is the update id, so each case's walk differs from the others.
            const PlayerInput step = walk(actor, 5, int32_t(updateId));
            testing::internal::CaptureStderr();
            // ENet must accept the oversized body on the sending side; the limit under test is the
            // server's.
            ASSERT_TRUE(raw.send(std::string(c.size, 'x'), c.channel, c.flags));
            // The valid update follows reliably on the same channel, so its arrival shows the body
            // did not hold the channel up.
            raw.send(NetTest::clientUpdateBody(server.tick(), {{updateId++, {step}}}), c.channel,
                     ENET_PACKET_FLAG_RELIABLE);
            EXPECT_TRUE(NetTest::runUntil(
                {&server},
                [&]
                {
                    raw.service();
                    return c.dropped ? raw.disconnectCount() > 0 : ran(step);
                },
                10000));
            const std::string said = testing::internal::GetCapturedStderr();
            if (c.dropped)
            {
                EXPECT_EQ(said, "Player " + std::to_string(actor) + " sent " + std::to_string(c.size) +
                                    " bytes, over the limit of 4096: the peer is disconnected.\n");
                // The dropped peer's leave must run soon after.
                EXPECT_TRUE(NetTest::runUntil(
                    {&server}, [&] { return ran(NetTest::left(actor)); }, 1000));
            }
            else
            {
                EXPECT_EQ(said, "");
                // The kept peer leaves, and the loop waits until the server is single-player
                // again, so the next case starts with no peer.
                raw.disconnectNow();
                NetTest::runUntil(
                    {&server}, [&] { return !server.endpoint()->isMultiplayer(); }, 10000);
            }
        }
    }

    TEST_F(ServerTest, aMapOverThePacketLimitIsNotSentAndItsPeerIsDisconnected)
    {
        hostGame();
        // A crowd of players that came and went makes the world's text larger
        // than ENet delivers in one reliable packet.
        KzWorld::World& world = *server.world();
        std::vector<PlayerInput> crowd;
        // 2800 joins (peers 1000 to 3799) grow the world's text.
        for (uint32_t peer = 1000; peer < 3800; peer++)
            crowd.push_back(NetTest::joined(peer));
        // The session engine is pointed at this server's endpoint before the world is updated
        // directly, outside any server iteration.
        NetTest::session().engine.endpoint = server.endpoint();
        world.update(false, crowd);
        // The world's text must really be over MAX_PACKET_SIZE, or the test proves nothing.
        ASSERT_GT(Engine::worldDump(world).size(), Engine::MAX_PACKET_SIZE);

        RawPeer raw(port());
        testing::internal::CaptureStderr();
        NetTest::runUntil(
            {&server},
            [&]
            {
                raw.service();
                // Stops at the first disconnect or the first packet received.
                return raw.disconnectCount() > 0 || raw.received.size() > 0;
            },
            20000);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(raw.received.empty());
        EXPECT_EQ(raw.disconnectCount(), 1);
        EXPECT_FALSE(server.endpoint()->isMultiplayer());
        EXPECT_TRUE(said.starts_with("The map for player ")) << said;
        EXPECT_NE(said.find(" bytes, over the limit of 33554432: the peer is disconnected.\n"), std::string::npos)
            << said;
        // Exactly one line is printed, however many iterations ran before the drop.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }

    TEST_F(ServerTest, aSecondServerOnABusyPortSaysSoOnceAndPlaysWithoutClients)
    {
        hostGame();
        NetTest::LocalPeer second(NetTest::session());
        Engine::Server::Options options = NetTest::serverOptions();
        options.port = port();
        testing::internal::CaptureStderr();
        // The first server already listens on this port, so the second one fails to bind.
        second.hostGame(5, KzWorld::PlayerClass::rogue, options);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "Cannot listen for players on 127.0.0.1:" + std::to_string(port()) +
                            " (the port may be in use): the game goes on without them.\n");
        EXPECT_FALSE(second.server().isListening());
        // A server that is not listening reports port 0.
        EXPECT_EQ(second.server().port(), 0);

        const int64_t tick = second.tick();
        second.addLocalInput(walk(second.heroId(), 45, 45));
        // It still plays alone: one iteration returns 1 and moves the tick by one.
        EXPECT_EQ(second.runIteration(), 1);
        EXPECT_EQ(second.tick(), tick + 1);
    }
}

namespace
{
    using Engine::TickInputs;
    using KzWorld::PlayerInput;
    using NetTest::walk;

    class LockstepInProcessTest : public NetTest::NetFixture
    {
    };

    TEST_F(LockstepInProcessTest, aClientRunsEachTickOnlyWithTheServersListInTheServersOrder)
    {
        hostGame();
        server.recordLists = true;
        NetTest::LocalPeer client(NetTest::session());
        joinGame(client);
        client.recordLists = true;
        const int64_t from = client.tick();

        // For 200 ticks the server adds a walk and a drag for its hero each tick, and the client
        // adds a walk every third tick; for i = 15, x = 42.
        for (int i = 0; i < 200; i++)
        {
            // Several kinds a tick, from both heroes.
            const int32_t x = 40 + i % 13;
            server.addLocalInput(walk(server.heroId(), x, 50));
            server.addLocalInput(PlayerInput(PlayerInput::DragOverTileData{x, 51}, server.heroId()));
            if (i % 3 == 0)
                client.addLocalInput(walk(client.heroId(), 60, x));
            server.runIteration();
            // The client never runs a tick the server has not decided.
            client.runIteration();
            EXPECT_LE(client.tick(), server.tick());
        }
        // Lets the client catch up until it has run 200 ticks since `from`.
        runUntil({&server, &client}, [&] { return client.tick() >= from + 200; });

        std::map<int64_t, std::vector<PlayerInput>> decided;
        for (const TickInputs& list : server.ranLists)
            decided[list.tick] = list.inputs;
        int64_t expected = from;
        // The client's ticks are consecutive from `from`, each run with exactly the server's
        // decided list for that tick.
        for (const TickInputs& list : client.ranLists)
        {
            EXPECT_EQ(list.tick, expected++);
            ASSERT_TRUE(decided.contains(list.tick));
            EXPECT_EQ(list.inputs, decided.at(list.tick)) << "tick " << list.tick;
        }
        EXPECT_GE(client.ranLists.size(), 200u);
    }
}
