#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace NetTest
{
    /// A UDP relay on 127.0.0.1 between clients and one server port that loses,
    /// repeats and holds back datagrams by a seeded generator, so that the
    /// protocol's resending is exercised. Each client address gets its own
    /// socket toward the server, so the server sees one peer per client. Owns
    /// its sockets and its thread; made and destroyed on one thread, which must
    /// not touch it otherwise.
    class LossyRelay
    {
    public:
        struct Settings
        {
            uint32_t seed = 1;
            /// Out of 1000 datagrams, in each direction.
            uint32_t dropPerMille = 100;
            uint32_t duplicatePerMille = 20;
            /// Held back 1 to 20 ms, so that later ones overtake them.
            uint32_t delayPerMille = 50;
        };

        /// Listens at once; throws std::runtime_error when it cannot.
        LossyRelay(uint16_t serverPort, const Settings& settings);
        ~LossyRelay();
        LossyRelay(const LossyRelay&) = delete;
        LossyRelay& operator=(const LossyRelay&) = delete;

        /// Where clients send.
        uint16_t port() const { return mPort; }
        uint64_t forwarded() const { return mForwarded; }
        uint64_t dropped() const { return mDropped; }

    private:
        void run();

        Settings mSettings;
        uint16_t mServerPort;
        int mListenSocket = -1;
        uint16_t mPort = 0;
        std::atomic<bool> mStop{false};
        std::atomic<uint64_t> mForwarded{0};
        std::atomic<uint64_t> mDropped{0};
        std::thread mThread;
    };
}
