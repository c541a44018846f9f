// The multiplayer server on the loopback, with whole client peers in this
// process on the synthetic game.
//
// BM_ServerWithClients: a server and 2, 8 or 31 clients run 3,600 ticks in
// step, one iteration each per server iteration; every hero walks now and
// then, and the first client stalls for two seconds half way. Reported: the
// server's update in microseconds (p50, p99), the largest input packet sent,
// the input bytes a second that each client gets while nobody acts (at the
// loop's 62.5 iterations a second), and the longest history kept with the
// slowest client's lag at that moment.
//
// BM_MapDelivery: a game with 1, 4 or 12 dungeon levels made by the dungeon
// generator; one client joins. Reported: the map's size and the time from the
// client's start until it has taken the map.

#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/engine/net/server.h>
#include <apps/ombrevel/kzlevelgen/generate.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/localpeer.h>
#include <tests/net/syntheticsession.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    using KzWorld::PlayerInput;

    NetTest::SyntheticSession& session()
    {
        static NetTest::SyntheticSession made;
        return made;
    }

    Engine::Server::Options loopback()
    {
        Engine::Server::Options options;
        options.address = "127.0.0.1";
        options.port = 0;
        return options;
    }

    Engine::Client::Options clientOf(uint16_t port)
    {
        Engine::Client::Options options;
        options.port = port;
        return options;
    }

    /// Runs every peer once per round until `done`; false after a minute.
    bool runUntil(NetTest::LocalPeer& server, std::vector<std::unique_ptr<NetTest::LocalPeer>>& clients,
                  const std::function<bool()>& done)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
        while (!done())
        {
            if (Clock::now() > deadline)
                return false;
            server.runIteration();
            for (auto& client : clients)
                client->runIteration();
        }
        return true;
    }

    void BM_ServerWithClients(benchmark::State& state)
    {
        const auto count = size_t(state.range(0));
        for (auto _ : state)
        {
            NetTest::LocalPeer server(session());
            server.hostGame(5, KzWorld::PlayerClass::warrior, loopback());
            const uint16_t port = server.server().port();
            std::vector<std::unique_ptr<NetTest::LocalPeer>> clients;
            for (size_t i = 0; i < count; i++)
            {
                clients.push_back(std::make_unique<NetTest::LocalPeer>(session()));
                clients.back()->join("127.0.0.1", clientOf(port));
            }
            auto everyoneIn = [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [](const auto& client) { return client->client().hasMap(); });
            };
            if (!runUntil(server, clients, everyoneIn))
            {
                state.SkipWithError("the clients did not all join");
                return;
            }

            std::vector<double> micros;
            int64_t largestPacket = 0;
            size_t longestHistory = 0;
            int64_t lagThen = 0;
            const int64_t start = server.tick();
            const int64_t stallFrom = start + 1200;
            const int64_t stallTo = stallFrom + 120;
            for (int64_t round = 0; round < 3600; round++)
            {
                const int64_t tick = server.tick();
                for (size_t i = 0; i < clients.size(); i++)
                {
                    NetTest::LocalPeer& client = *clients[i];
                    if ((tick + int64_t(i)) % 30 == 0 && client.heroId() >= 0)
                        client.addLocalInput(
                            PlayerInput(PlayerInput::TargetTileData{40 + int32_t(tick % 20), 40 + int32_t(i % 20)},
                                        client.heroId()));
                }
                const Clock::time_point before = Clock::now();
                server.endpoint()->update();
                micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
                server.runTicks();
                for (size_t i = 0; i < clients.size(); i++)
                    if (!(i == 0 && tick >= stallFrom && tick < stallTo))
                        clients[i]->runIteration();

                int64_t slowest = tick;
                for (const auto& [id, peer] : server.server().peers())
                {
                    largestPacket = std::max(largestPacket, peer.bytesSentThisTick);
                    slowest = std::min(slowest, peer.lastClientTick);
                }
                if (server.server().historySize() > longestHistory)
                {
                    longestHistory = server.server().historySize();
                    lagThen = tick - slowest;
                }
            }

            // Nobody acts: what the resending alone costs.
            int64_t idleBytes = 0;
            constexpr int64_t idleRounds = 600;
            for (int64_t round = 0; round < idleRounds; round++)
            {
                server.runIteration();
                for (auto& client : clients)
                    client->runIteration();
                for (const auto& [id, peer] : server.server().peers())
                    idleBytes += peer.bytesSentThisTick;
            }

            std::sort(micros.begin(), micros.end());
            state.counters["update_p50_us"] = micros[micros.size() / 2];
            state.counters["update_p99_us"] = micros[micros.size() * 99 / 100];
            state.counters["largest_packet_bytes"] = double(largestPacket);
            state.counters["idle_bytes_per_s_per_client"] = double(idleBytes) / double(idleRounds * count) * 62.5;
            state.counters["longest_history_ticks"] = double(longestHistory);
            state.counters["slowest_lag_then_ticks"] = double(lagThen);
        }
    }
    BENCHMARK(BM_ServerWithClients)->Arg(2)->Arg(8)->Arg(31)->Iterations(1)->Unit(benchmark::kSecond);

    void BM_MapDelivery(benchmark::State& state)
    {
        const auto levels = size_t(state.range(0));
        session().installTileSets();
        for (auto _ : state)
        {
            NetTest::LocalPeer server(session());
            server.hostGame(5, KzWorld::PlayerClass::warrior, loopback());
            // The same game over the dungeon generator, with its levels made.
            auto world = std::make_unique<KzWorld::World>(session().tables(), 77, KzLevelGen::generate);
            world->generateLevels();
            world->addCurrentPlayer(session().playerFactory.create(*world, KzWorld::PlayerClass::warrior).release());
            world->setLevel(0);
            for (size_t index = 1; index <= levels; index++)
                world->getLevel(index);
            const size_t bytes = Engine::worldDump(*world).size();
            server.replaceWorld(std::move(world));

            std::vector<std::unique_ptr<NetTest::LocalPeer>> clients;
            const Clock::time_point before = Clock::now();
            clients.push_back(std::make_unique<NetTest::LocalPeer>(session()));
            clients.back()->join("127.0.0.1", clientOf(server.server().port()));
            if (!runUntil(server, clients, [&] { return clients.back()->client().hasMap(); }))
            {
                state.SkipWithError("the map never arrived");
                return;
            }
            state.counters["map_bytes"] = double(bytes);
            state.counters["join_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        }
    }
    BENCHMARK(BM_MapDelivery)->Arg(1)->Arg(4)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond);
}

BENCHMARK_MAIN();
