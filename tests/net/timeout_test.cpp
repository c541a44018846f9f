// Peers that go without a word, with time-outs of a few hundred milliseconds
// instead of the game's hundred seconds.

#include <chrono>
#include <unistd.h>

#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/netfixture.h>

namespace
{
    using namespace std::chrono_literals;
    using NetTest::LocalPeer;

    // This is given to both the server and client options. By the file's own note it is a few
    // hundred milliseconds, far shorter than the game's own time-out.
    constexpr uint32_t shortTimeout = 300;

    class TimeoutTest : public NetTest::NetFixture
    {
    protected:
        /// Runs the peers until `done` or five seconds.
        bool runFor(const std::vector<LocalPeer*>& peers, const std::function<bool()>& done)
        {
            // Five seconds is about sixteen of the short time-outs, so a condition that never
            // holds ends the test instead of hanging it.
            return NetTest::runUntil(peers, done, 5000);
        }
    };

    TEST_F(TimeoutTest, aClientWhoseServerVanishesSaysSoOnceAndKeepsItsWorld)
    {
        hostGame(NetTest::serverOptions(shortTimeout));
        LocalPeer client(NetTest::session());
        client.join("127.0.0.1", NetTest::clientOptions(port(), shortTimeout));
        // Waits until the client has run a tick and is at most one tick behind. For example, with
        // the server at tick 10, the client needs tick 9 or more.
        ASSERT_TRUE(runFor({&server, &client}, [&] { return client.tick() > 0 && client.tick() + 2 > server.tick(); }));

        // Only the endpoint goes, so the client hears nothing more and must time out on its own.
        server.dropEndpoint();
        const KzWorld::World* world = client.world();
        // This dump is compared at the end to show that losing the server left the world
        // unchanged.
        const std::string before = Engine::worldDump(*world);
        testing::internal::CaptureStderr();
        const bool lost = runFor({&client}, [&] { return client.client().hasConnectionBeenLost(); });
        // Nothing more is said however long it waits.
        NetTest::runUntil(
            {&client}, [] { return false; }, 500);
        const std::string said = testing::internal::GetCapturedStderr();

        ASSERT_TRUE(lost);
        EXPECT_EQ(said, "The connection to the server was lost.\n");
        EXPECT_FALSE(client.client().hasConnectionFailed());
        EXPECT_FALSE(client.client().isConnected());
        EXPECT_TRUE(client.isInGame());
        EXPECT_EQ(client.world(), world);
        EXPECT_EQ(Engine::worldDump(*client.world()), before);
    }

    TEST_F(TimeoutTest, aClientCutOffBeforeItsMapReportsAFailedConnection)
    {
        // A raw server stands in for the host so the client can be cut off after connecting but
        // before it has a map.
        NetTest::RawServer fake(shortTimeout);
        LocalPeer client(NetTest::session());
        client.join("127.0.0.1", NetTest::clientOptions(fake.port(), shortTimeout));
        ASSERT_TRUE(runFor({&client},
                           [&]
                           {
                               // The raw server is serviced only inside this predicate, so it
                               // works only while the client is waiting to connect.
                               fake.service();
                               return client.client().isConnected();
                           }));
        // The failure check at the end expects this same world object, not a replacement.
        const KzWorld::World* waiting = client.world();
        fake.vanish();

        testing::internal::CaptureStderr();
        const bool failed = runFor({&client}, [&] { return client.client().hasConnectionFailed(); });
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(failed);
        EXPECT_EQ(said, "The connection to the server failed.\n");
        EXPECT_FALSE(client.client().hasConnectionBeenLost());
        EXPECT_FALSE(client.isInGame());
        EXPECT_EQ(client.world(), waiting);
    }

    TEST_F(TimeoutTest, aClientThatReachesNobodyReportsAFailedConnectionAndRunsNothing)
    {
        uint16_t nobody = 0;
        {
            // The raw server is opened only to get a free port and is closed at the end of the
            // block, so the client most likely finds nobody listening there.
            NetTest::RawServer gone;
            nobody = gone.port();
        }
        LocalPeer client(NetTest::session());
        client.join("127.0.0.1", NetTest::clientOptions(nobody, shortTimeout));
        testing::internal::CaptureStderr();
        const bool failed = runFor({&client}, [&] { return client.client().hasConnectionFailed(); });
        // The captured text is discarded; this test checks only the flags and the tick count.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(failed);
        EXPECT_FALSE(client.client().isConnected());
        EXPECT_EQ(client.tick(), 0);
        EXPECT_FALSE(client.isInGame());
    }

    TEST_F(TimeoutTest, aClientThatVanishesLeavesTheServersGame)
    {
        hostGame(NetTest::serverOptions(shortTimeout));
        // With recordLists set, ranLists keeps each tick's inputs for the search below.
        server.recordLists = true;
        NetTest::RawPeer raw(port(), shortTimeout);
        rawJoin(raw);
        const int32_t actor = mapActorId(raw);
        raw.vanish();
        // The server stops being multiplayer once it has dropped the silent peer.
        ASSERT_TRUE(runFor({&server}, [&] { return !server.endpoint()->isMultiplayer(); }));
        // One more iteration runs before ranLists is searched, so the tick after the drop is
        // included.
        server.runIteration();
        bool left = false;
        // The leave input for the vanished peer's actor may sit in any recorded tick, and one
        // match is enough.
        for (const Engine::TickInputs& list : server.ranLists)
            for (const KzWorld::PlayerInput& input : list.inputs)
                left |= input == NetTest::left(actor);
        EXPECT_TRUE(left);
    }
}
