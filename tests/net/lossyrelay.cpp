/*
 * Relays UDP datagrams on the loopback interface between clients and one server port on a
 * background thread, dropping, duplicating or delaying each one by rolls of a seeded generator.
 * The constructor binds the listening socket before starting the thread. run polls that socket and
 * one socket per client address, sending client datagrams to the server from that client's own
 * socket and server replies back out of the listening socket to the client the socket belongs to.
 * Delayed datagrams wait in a list until due; the destructor sets the stop flag, joins the thread
 * and closes the listening socket.
 */
#include <tests/net/lossyrelay.h>

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace NetTest
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        sockaddr_in loopback(uint16_t port)
        {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return address;
        }

        /// A UDP socket bound to 127.0.0.1 at a port the system chooses.
        int boundSocket()
        {
            // Nonblocking, so a recvfrom that finds nothing returns at once instead of stalling
            // the loop.
            int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                throw std::runtime_error("relay: no socket");
            sockaddr_in address = loopback(0);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            {
                ::close(fd);
                throw std::runtime_error("relay: cannot bind");
            }
            return fd;
        }

        uint16_t portOf(int fd)
        {
            sockaddr_in address{};
            socklen_t length = sizeof(address);
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
            return ntohs(address.sin_port);
        }

        /// xorshift64*: the relay's decisions follow the seed and the order of datagrams.
        class Dice
        {
        public:
            // The same seed always yields the same sequence of rolls.
            explicit Dice(uint32_t seed) : mState(0x9E3779B97F4A7C15ull ^ seed) {}
            uint32_t perMille()
            {
                mState ^= mState >> 12;
                mState ^= mState << 25;
                mState ^= mState >> 27;
                // Keeps the top 31 bits of the multiplied state, then reduces them to 0..999.
                return uint32_t((mState * 0x2545F4914F6CDD1Dull) >> 33) % 1000;
            }

        private:
            uint64_t mState;
        };

        struct Held
        {
            Clock::time_point due;
            int fd;
            sockaddr_in to;
            std::string bytes;
        };
    }

    LossyRelay::LossyRelay(uint16_t serverPort, const Settings& settings)
        : mSettings(settings), mServerPort(serverPort), mListenSocket(boundSocket()), mPort(portOf(mListenSocket))
    {
        // Started last, once every field run() reads is set.
        mThread = std::thread([this] { run(); });
    }

    LossyRelay::~LossyRelay()
    {
        // run checks mStop once per loop and poll waits at most 1 ms, so the join returns quickly.
        mStop = true;
        mThread.join();
        ::close(mListenSocket);
    }

    void LossyRelay::run()
    {
        Dice dice(mSettings.seed);
        // Client address (as host-order address and port) to its socket toward the server.
        std::map<uint64_t, int> upstream;
        std::map<int, sockaddr_in> clientOf;
        std::vector<Held> held;
        const sockaddr_in server = loopback(mServerPort);
        char buffer[65536];

        auto deliver = [&](int fd, const sockaddr_in& to, std::string bytes)
        {
            // Every datagram takes one roll, a kept one two more, and a held one a fourth for its
            // delay, so the outcome depends on the seed and arrival order.
            const uint32_t roll = dice.perMille();
            if (roll < mSettings.dropPerMille)
            {
                mDropped++;
                return;
            }
            // A held copy replaces one immediate send: with a duplicate and a delay, one goes now
            // and one later; with a delay alone, nothing goes now.
            int copies = dice.perMille() < mSettings.duplicatePerMille ? 2 : 1;
            if (dice.perMille() < mSettings.delayPerMille)
            {
                held.push_back({Clock::now() + std::chrono::milliseconds(1 + dice.perMille() % 20), fd, to, bytes});
                copies--;
            }
            for (int i = 0; i < copies; i++)
                ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
            // Counts datagrams kept, not copies sent.
            mForwarded++;
        };

        while (!mStop)
        {
            // Rebuilt each round because upstream may gain a socket for a new client.
            std::vector<pollfd> fds{{mListenSocket, POLLIN, 0}};
            for (const auto& [key, fd] : upstream)
                fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 1);

            for (const pollfd& entry : fds)
            {
                if (!(entry.revents & POLLIN))
                    continue;
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                ssize_t got =
                    ::recvfrom(entry.fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (got < 0)
                    continue;
                std::string bytes(buffer, size_t(got));
                if (entry.fd == mListenSocket)
                {
                    const uint64_t key = (uint64_t(ntohl(from.sin_addr.s_addr)) << 16) | ntohs(from.sin_port);
                    auto it = upstream.find(key);
                    if (it == upstream.end())
                    {
                        // Each new client address gets its own socket, so the server sees a
                        // distinct source port per client.
                        it = upstream.emplace(key, boundSocket()).first;
                        clientOf[it->second] = from;
                    }
                    deliver(it->second, server, std::move(bytes));
                }
                else
                    deliver(mListenSocket, clientOf.at(entry.fd), std::move(bytes));
            }

            const Clock::time_point now = Clock::now();
            // Held datagrams go out once due, with no further rolls.
            for (auto it = held.begin(); it != held.end();)
            {
                if (it->due > now)
                {
                    ++it;
                    continue;
                }
                ::sendto(it->fd, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
                         sizeof(it->to));
                it = held.erase(it);
            }
        }
        // The per-client sockets are closed here; the listening socket is closed by the
        // destructor.
        for (const auto& [key, fd] : upstream)
            ::close(fd);
    }
}
