// Whole games of peer-driver processes on 127.0.0.1: each peer runs its own
// world on the synthetic game, as the engine's loop would, and the worlds are
// compared byte for byte.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tests/fixtures/savetext.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>
#include <tests/net/lossyrelay.h>

#include <gtest/gtest.h>

namespace
{
    using namespace std::chrono_literals;
    using Fixtures::ChildProcess;
    using Fixtures::ProcessResult;

    // Bound on each wait for a child process; the drivers' own --timeout-ms is 10000.
    constexpr auto processTimeout = 55s;

    using Fixtures::firstDifference;

    class LockstepTest : public testing::Test
    {
    protected:
        std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments)
        {
            // The inserted name becomes the driver's first argument, ahead of the role options.
            arguments.insert(arguments.begin(), "ombrevel_net_peer_driver");
            return std::make_unique<ChildProcess>(PEER_DRIVER, arguments, directory.path());
        }

        /// A server on 127.0.0.1 that writes its port to "port" and marks tick 1,000.
        std::unique_ptr<ChildProcess> startServer(int64_t endTick, int clients, std::vector<std::string> more = {})
        {
            // Port 0 lets the system pick a free port, which the driver writes to "port" for
            // clients or a relay to read.
            std::vector<std::string> arguments = {"--role",         "server",
                                                  "--address",      "127.0.0.1",
                                                  "--port",         "0",
                                                  "--port-file",    "port",
                                                  "--class",        "Sorceror",
                                                  "--script",       "host",
                                                  "--end-tick",     std::to_string(endTick),
                                                  "--mark-at",      "1000",
                                                  "--mark-file",    "tick1000",
                                                  "--dump-prefix",  "server",
                                                  "--timeout-ms",   "10000",
                                                  "--clients",      std::to_string(clients),
                                                  "--join-pace-ms", "100",
                                                  "--list-log",     "server.lists"};
            // Extra arguments go after the defaults.
            arguments.insert(arguments.end(), more.begin(), more.end());
            return start(arguments);
        }

        std::unique_ptr<ChildProcess> startClient(const std::string& name, const std::string& portFile, int64_t endTick,
                                                  std::vector<std::string> more = {})
        {
            // The client reads its port from portFile, which may be the server's own file or a
            // relay's.
            std::vector<std::string> arguments = {
                "--role",        "client",   "--address",    "127.0.0.1",  "--port-file",
                portFile,        "--script", name,           "--end-tick", std::to_string(endTick),
                "--dump-prefix", name,       "--timeout-ms", "10000",      "--list-log",
                name + ".lists"};
            arguments.insert(arguments.end(), more.begin(), more.end());
            return start(arguments);
        }

        bool waitForFile(const std::string& name)
        {
            // A process builds the synthetic game before it listens: on a busy
            // machine, and in the sanitizer tree, that takes a while.
            for (int i = 0; i < 9000 && !std::filesystem::exists(directory.file(name)); i++)
                std::this_thread::sleep_for(5ms);
            // Checked again so a file that appears on the last try still counts.
            return std::filesystem::exists(directory.file(name));
        }

        std::string dump(const std::string& peer, int64_t tick)
        {
            const std::string path = directory.file(peer + "-" + std::to_string(tick) + ".txt");
            // A missing dump reads as empty; for the server that fails the test, for a client it
            // shows up as a difference.
            return std::filesystem::exists(path) ? Fixtures::readFile(path) : std::string();
        }

        static void expectDone(const ProcessResult& result, const std::string& name)
        {
            EXPECT_EQ(result.exitStatus, 0) << name << " stderr:\n" << result.err;
        }

        /// Three heroes over 3,000 ticks, the second client joining after tick
        /// 1,000, its clients reaching the server through `clientPortFile`.
        void playThreeHeroes(const std::string& clientPortFile, const std::function<void()>& afterServerStarts,
                             const std::vector<std::string>& more = {})
        {
            // Each peer dumps its world at ticks 1500 and 3000 as name-tick.txt, which dump()
            // reads back.
            std::vector<std::string> dumps = {"--dump-at", "1500,3000"};
            dumps.insert(dumps.end(), more.begin(), more.end());
            std::unique_ptr<ChildProcess> server = startServer(3000, 2, dumps);
            ASSERT_TRUE(waitForFile("port"));
            // Runs once the port file exists, so a relay can read the server's port before any
            // client starts.
            afterServerStarts();
            std::unique_ptr<ChildProcess> first = startClient("first", clientPortFile, 3000, dumps);
            std::vector<std::string> later = dumps;
            // The second client waits for the tick1000 file, so it joins after the server marks
            // tick 1,000.
            later.insert(later.end(), {"--wait-file", "tick1000"});
            std::unique_ptr<ChildProcess> second = startClient("second", clientPortFile, 3000, later);

            // Clients are awaited before the server; later wait(0ms) calls read each finished
            // process's output again.
            expectDone(first->wait(processTimeout), "first client");
            expectDone(second->wait(processTimeout), "second client");
            const ProcessResult& served = server->wait(processTimeout);
            expectDone(served, "server");

            EXPECT_EQ(first->wait(0ms).out, "RECEIVED MAP\n\n");
            EXPECT_EQ(second->wait(0ms).out, "RECEIVED MAP\n\n");
            // Dumps at 1,500 need the second client in by then.
            EXPECT_NE(second->wait(0ms).err.find("joined at tick 1"), std::string::npos) << second->wait(0ms).err;
            // The server reports which kinds of activity its script produced.
            EXPECT_EQ(served.out, "ACTIVITY walks fights spells levels inventory\n") << second->wait(0ms).err;
            for (int64_t tick : {1500, 3000})
            {
                const std::string expected = dump("server", tick);
                ASSERT_FALSE(expected.empty()) << "no server dump at " << tick;
                // firstDifference gives an empty string when the two dumps match.
                EXPECT_EQ(firstDifference(expected, dump("first", tick)), "") << "first client, tick " << tick;
                EXPECT_EQ(firstDifference(expected, dump("second", tick)), "") << "second client, tick " << tick << "\n"
                                                                               << second->wait(0ms).err;
            }
        }

        Fixtures::TempDir directory;
    };

    TEST_F(LockstepTest, threeHeroesOverThreeThousandTicksEndInTheSameWorldOnEveryPeer)
    {
        // Clients read the server's port file directly, with nothing to do once the server starts.
        playThreeHeroes("port", [] {});
    }

    TEST_F(LockstepTest, behindALossyRelayEveryPeerStillEndsInTheSameWorld)
    {
        // A lost connection request costs its sender half a second or more, so
        // the peers are paced a little slower.
        NetTest::LossyRelay::Settings lossy;
        // Seed 22 fixes which datagrams are lost; 50 per mille drops about one in twenty each way,
        // while duplicates and delays keep their defaults of 20 and 50.
        lossy.seed = 22;
        lossy.dropPerMille = 50;
        std::unique_ptr<NetTest::LossyRelay> relay;
        playThreeHeroes("relayport",
                        [&]
                        {
                            // The relay forwards to the server's real port and publishes its own
                            // in relayport for the clients.
                            const int port = std::stoi(Fixtures::readFile(directory.file("port")));
                            relay = std::make_unique<NetTest::LossyRelay>(uint16_t(port), lossy);
                            Fixtures::writeFile(directory.file("relayport"), std::to_string(relay->port()));
                        },
                        {"--pace-ms", "3", "--timeout-ms", "10000"});
        // Checks that the relay really lost datagrams, so the test did exercise resending.
        EXPECT_GT(relay->dropped(), 0u);
    }

    TEST_F(LockstepTest, threeHundredTicksOfVerificationFindNoDifference)
    {
        // Both peers run 320 ticks with --verify, paced 5 ms apart.
        std::unique_ptr<ChildProcess> server = startServer(320, 1, {"--verify", "--pace-ms", "5"});
        ASSERT_TRUE(waitForFile("port"));
        std::unique_ptr<ChildProcess> client = startClient("first", "port", 320, {"--verify", "--pace-ms", "5"});

        const ProcessResult& joined = client->wait(processTimeout);
        expectDone(joined, "client");
        expectDone(server->wait(processTimeout), "server");
        // The client's stderr must not report a desync.
        EXPECT_EQ(joined.err.find("desync detected"), std::string::npos);
        // The test requires that no SERVER.txt or CLIENT.txt appears in the directory.
        EXPECT_FALSE(std::filesystem::exists(directory.file("SERVER.txt")));
        EXPECT_FALSE(std::filesystem::exists(directory.file("CLIENT.txt")));
    }

    // The game itself listens on 0.0.0.0:6666, which only a private network
    // namespace may give a test.
    class PrivateNetworkTest : public LockstepTest
    {
    protected:
        void SetUp() override
        {
            // Runs /bin/true inside a private namespace; a nonzero exit means none can be made
            // here, so the test is skipped.
            ProcessResult probe = Fixtures::runProcess(PRIVATE_NETWORK_HELPER, {"in-private-network", "/bin/true"},
                                                       directory.path(), {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
            if (probe.exitStatus != 0)
                GTEST_SKIP() << "no private network namespace here: " << probe.err;
        }
    };

    TEST_F(PrivateNetworkTest, aServerOnTheDefaultAddressAndPortIsJoinedByAddressAlone)
    {
        const std::string driver = PEER_DRIVER;
        // The server runs in the background with its output in server.out; the client runs in
        // front, its exit status is kept, then the shell waits for the server and prints "server"
        // with the server's status.
        const std::string script = "'" + driver +
                                   "' --role server --end-tick 200 --clients 1 --script host >server.out 2>&1 & " +
                                   "'" + driver + "' --role client --address 127.0.0.1 --end-tick 200 --script first;" +
                                   " status=$?; wait $!; echo server $?; exit $status";
        ProcessResult result =
            Fixtures::runProcess(PRIVATE_NETWORK_HELPER, {"in-private-network", "/bin/sh", "-c", script},
                                 directory.path(), {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // The client's stdout followed by the server's exit status of 0.
        EXPECT_EQ(result.out, "RECEIVED MAP\n\nserver 0\n");
        EXPECT_TRUE(Fixtures::readFile(directory.file("server.out")).starts_with("ACTIVITY walks"));
    }
}
