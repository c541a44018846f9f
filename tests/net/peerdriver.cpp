// One peer of a scripted game, run as its own process the way the engine's
// loop runs it, without a window: each iteration its hero's scripted commands
// go to the local inputs, the endpoint updates, and every tick whose list has
// come runs (verify, World::update). At chosen ticks the whole world is
// written to a file, so that peers can be compared byte for byte.
//
//   --role server|client      --address A (server: bind; client: connect)
//   --port P                  --port-file F (server writes its port; client reads it)
//   --class C                 the server's hero: Warrior, Rogue or Sorceror
//   --seed S                  --script none|host|first|second
//   --end-tick N              a client ends there; the server once alone after it
//   --clients N               the server ends only after N clients have come
//   --dump-at T1,T2           --dump-prefix P (writes P-T1.txt ...)
//   --pace-ms M               sleep between iterations
//   --join-pace-ms M          the server's sleep while a client is joining, or
//                             while a client is awaited: the first from the
//                             start, all --clients from --mark-at on (default:
//                             --pace-ms)
//   --verify                  server: broadcast dumps; client: allow verification
//   --timeout-ms T            peer time-outs
//   --mark-at T --mark-file F the server creates F once its world reaches T
//   --wait-file F             a client connects only once F exists
//   --deadline-s S            gives up (exit 3) after S seconds
//   --list-log F              writes every list run, tick by tick, to F
//
// Exit status: 0 done, 2 connection failed, 3 deadline passed, 4 connection
// lost, 5 bad arguments. The server prints "ACTIVITY" and the kinds of play
// its world went through.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/heroscript.h>
#include <tests/net/localpeer.h>
#include <tests/net/syntheticsession.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    struct Arguments
    {
        std::map<std::string, std::string> values;
        std::set<std::string> flags;

        std::string get(const std::string& name, const std::string& otherwise = "") const
        {
            auto it = values.find(name);
            return it == values.end() ? otherwise : it->second;
        }
        long long number(const std::string& name, long long otherwise) const
        {
            auto it = values.find(name);
            return it == values.end() ? otherwise : std::stoll(it->second);
        }
    };

    Arguments parse(int argc, char** argv)
    {
        static const std::set<std::string> flagNames = {"--verify"};
        Arguments arguments;
        for (int i = 1; i < argc; i++)
        {
            std::string name = argv[i];
            if (flagNames.contains(name))
                arguments.flags.insert(name);
            else if (name.starts_with("--") && i + 1 < argc)
                arguments.values[name] = argv[++i];
            else
                throw std::invalid_argument("unexpected argument " + name);
        }
        return arguments;
    }

    std::set<int64_t> ticksOf(const std::string& list)
    {
        std::set<int64_t> ticks;
        std::stringstream stream(list);
        std::string item;
        while (std::getline(stream, item, ','))
            if (!item.empty())
                ticks.insert(std::stoll(item));
        return ticks;
    }

    bool waitForFile(const std::string& path, Clock::time_point deadline)
    {
        while (!std::filesystem::exists(path))
        {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    /// Written aside and renamed, so that a reader never sees half of it.
    void writeWhole(const std::string& path, const std::string& text)
    {
        const std::string partial = path + ".partial";
        {
            std::ofstream file(partial, std::ios::binary | std::ios::trunc);
            file << text;
        }
        std::filesystem::rename(partial, path);
    }

    int run(const Arguments& arguments)
    {
        const std::string role = arguments.get("--role");
        if (role != "server" && role != "client")
            throw std::invalid_argument("--role is server or client");
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(arguments.number("--deadline-s", 50));
        const NetTest::HeroRole script = NetTest::heroRoleFromString(arguments.get("--script", "none"));
        const int64_t endTick = arguments.number("--end-tick", 600);
        const std::set<int64_t> dumpTicks = ticksOf(arguments.get("--dump-at"));
        const std::string dumpPrefix = arguments.get("--dump-prefix", "dump");
        const auto pace = std::chrono::milliseconds(arguments.number("--pace-ms", 2));
        const auto joinPace = std::chrono::milliseconds(arguments.number("--join-pace-ms", pace.count()));
        const bool verify = arguments.flags.contains("--verify");
        const int64_t markAt = arguments.number("--mark-at", -1);
        const std::string markFile = arguments.get("--mark-file");
        const std::string portFile = arguments.get("--port-file");
        const long long clientsExpected = arguments.number("--clients", 0);

        NetTest::SyntheticSession session;
        NetTest::LocalPeer peer(session);
        NetTest::Activity activity;
        bool reachedEnd = false;
        long long clientsSeen = 0;
        int64_t joinedAt = 0;
        int64_t scriptedUpTo = -1;
        std::ofstream listLog;
        if (arguments.values.contains("--list-log"))
        {
            listLog.open(arguments.get("--list-log"), std::ios::binary | std::ios::trunc);
            peer.recordLists = true;
        }
        peer.afterTick = [&](int64_t tick)
        {
            if (listLog.is_open())
            {
                const Engine::TickInputs& ran = peer.ranLists.back();
                Serial::TextWriteStream text;
                Serial::Saver saver(text);
                saver.save(ran.tick);
                for (const KzWorld::PlayerInput& input : ran.inputs)
                    input.save(saver);
                auto [data, size] = text.getData();
                listLog.write(reinterpret_cast<const char*>(data), std::streamsize(size));
                peer.ranLists.clear();
            }
            activity.observe(*peer.world());
            if (dumpTicks.contains(tick))
                writeWhole(dumpPrefix + "-" + std::to_string(tick) + ".txt", Engine::worldDump(*peer.world()));
            if (tick == markAt && !markFile.empty())
                writeWhole(markFile, "");
            reachedEnd |= tick >= endTick;
        };

        if (role == "server")
        {
            Engine::Server::Options options;
            options.address = arguments.get("--address", options.address);
            options.port = uint16_t(arguments.number("--port", options.port));
            options.peerTimeoutMs = uint32_t(arguments.number("--timeout-ms", options.peerTimeoutMs));
            options.verify = verify;
            peer.hostGame(uint32_t(arguments.number("--seed", 9)),
                          KzWorld::playerClassFromString(arguments.get("--class", "Warrior")), options);
            if (!portFile.empty())
                writeWhole(portFile, std::to_string(peer.server().port()));
        }
        else
        {
            const std::string waitFile = arguments.get("--wait-file");
            if (!waitFile.empty() && !waitForFile(waitFile, deadline))
            {
                std::cerr << "peer driver: " << waitFile << " never came" << std::endl;
                return 3;
            }
            Engine::Client::Options options;
            options.port = uint16_t(arguments.number("--port", options.port));
            if (!portFile.empty())
            {
                if (!waitForFile(portFile, deadline))
                {
                    std::cerr << "peer driver: no port in " << portFile << std::endl;
                    return 3;
                }
                std::ifstream file(portFile);
                unsigned port = 0;
                file >> port;
                options.port = uint16_t(port);
            }
            if (arguments.values.contains("--timeout-ms"))
                options.peerTimeoutMs = uint32_t(arguments.number("--timeout-ms", 0));
            options.allowVerification = verify;
            peer.join(arguments.get("--address", "127.0.0.1"), options);
        }

        while (true)
        {
            if (Clock::now() > deadline)
            {
                std::cerr << "peer driver: deadline passed at tick " << peer.tick() << std::endl;
                return 3;
            }
            // The hero acts once at each tick its world reached, also where an
            // iteration ran several.
            if (peer.isInGame())
            {
                if (scriptedUpTo < 0)
                    scriptedUpTo = peer.tick() - 1;
                for (; scriptedUpTo < peer.tick(); scriptedUpTo++)
                    for (const KzWorld::PlayerInput& input :
                         NetTest::heroCommands(script, *peer.world(), scriptedUpTo + 1))
                        peer.addLocalInput(input);
            }
            peer.runIteration();

            if (role == "server")
            {
                const std::map<uint32_t, Engine::Server::Peer>& peers = peer.server().peers();
                if (!peers.empty())
                    clientsSeen = std::max<long long>(clientsSeen, peers.rbegin()->first);
                if (reachedEnd && clientsSeen >= clientsExpected && !peer.endpoint()->isMultiplayer())
                    break;
                // A slow machine gets the time to bring its clients in.
                const bool joining = std::any_of(peers.begin(), peers.end(),
                                                 [](const auto& entry) { return !entry.second.mapAcknowledged; });
                const long long due =
                    markAt >= 0 && peer.tick() < markAt ? std::min(clientsExpected, 1LL) : clientsExpected;
                const bool awaited = clientsSeen < due;
                if (joining || awaited)
                {
                    std::this_thread::sleep_for(joinPace);
                    continue;
                }
            }
            else
            {
                if (peer.isInGame() && !joinedAt)
                {
                    joinedAt = peer.tick();
                    std::cerr << "peer driver: joined at tick " << joinedAt << std::endl;
                }
                if (peer.client().hasConnectionFailed())
                    return 2;
                if (peer.client().hasConnectionBeenLost())
                    return 4;
                if (reachedEnd)
                    break;
            }
            std::this_thread::sleep_for(pace);
        }

        if (role == "server")
            std::cout << "ACTIVITY " << activity.describe() << std::endl;
        // A client says goodbye to its server here.
        peer.dropEndpoint();
        return 0;
    }
}

int main(int argc, char** argv)
{
    try
    {
        return run(parse(argc, argv));
    }
    catch (const std::exception& error)
    {
        std::cerr << "peer driver: " << error.what() << std::endl;
        return 5;
    }
}
