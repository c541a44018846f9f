#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/serial/textstream.h>

namespace KzWorld
{
    class Player;
    class World;
}

// The multiplayer wire protocol: five message kinds whose bodies are text in
// the save stream's typed line format, each starting with the stream's version
// record and then the kind. Readers and writers here touch no socket, so they
// are tested and fuzzed without ENet.

namespace Engine
{
    /// The first field of every body after the version record (U8).
    enum class MessageType : uint8_t
    {
        MapToClient = 0,            ///< server to one client, reliable, channel 10
        InputsToClient = 1,         ///< server to one client, unsequenced, channel 11
        VerifyToClient = 2,         ///< server to every client, reliable, channel 10
        AcknowledgeMapToServer = 3, ///< client to server, reliable, channel 10
        ClientUpdateToServer = 4,   ///< client to server, unsequenced, channel 12
    };

    /// The ENet channels: both hosts open CHANNEL_COUNT of them.
    constexpr uint8_t CHANNEL_RELIABLE = 10;
    constexpr uint8_t CHANNEL_INPUTS = 11;
    constexpr uint8_t CHANNEL_UPDATES = 12;
    constexpr size_t CHANNEL_COUNT = 13;

    /// The most inputs the server puts into one tick's list.
    constexpr size_t MAX_INPUTS_PER_TICK = 19;
    /// What an InputsToClient body holds before its first tick entry's inputs,
    /// at most: version, kind, the entry's opening, tick and count.
    constexpr size_t UPDATE_PACKET_START_PADDING = 50;
    /// Characters of an InputsToClient body before its closing record, at most.
    constexpr size_t MAX_INPUTS_TO_CLIENT_TEXT = 1000;
    /// Characters of a ClientUpdateToServer body before its closing record, at most.
    constexpr size_t MAX_CLIENT_UPDATE_TEXT = 500;
    static_assert(UPDATE_PACKET_START_PADDING + MAX_INPUTS_PER_TICK * KzWorld::PlayerInput::MAX_SERIALISED_INPUT_SIZE <=
                      MAX_INPUTS_TO_CLIENT_TEXT,
                  "the newest tick's entry always fits into one input packet");

    /// The largest body either side sends: ENet's own default ceiling. ENet 1.3
    /// acknowledges no fragment 7 x 4096 past the first of a reliable packet, so
    /// one over about 39 MB would be resent until the peer times out.
    constexpr size_t MAX_PACKET_SIZE = size_t(32) * 1024 * 1024;
    /// The largest body the server receives: its clients send only small ones.
    constexpr size_t MAX_SERVER_RECEIVE_SIZE = 4096;
    /// The largest packet the server's ENet host reassembles. ENet drops a
    /// larger one without a word and never acknowledges its fragments, which
    /// stalls the peer's channel; up to this size the server sees the packet
    /// and disconnects a peer whose body is over MAX_SERVER_RECEIVE_SIZE.
    constexpr size_t MAX_SERVER_REASSEMBLY_SIZE = size_t(64) * 1024;

    /// One tick's list in an InputsToClient body.
    struct TickInputs
    {
        int64_t tick = 0;
        std::vector<KzWorld::PlayerInput> inputs;

        bool operator==(const TickInputs&) const = default;
    };

    /// A body being written: the version record and the kind go first. Owns its
    /// text; one thread at a time.
    class MessageWriter
    {
    public:
        explicit MessageWriter(MessageType type);
        MessageWriter(const MessageWriter&) = delete;
        MessageWriter& operator=(const MessageWriter&) = delete;

        KzSaveGame::GameSaver& saver() { return mSaver; }
        size_t size() const { return size_t(mStream.getCurrentSize()); }
        /// Drops everything written after the first `size` characters.
        void cutBack(size_t size) { mStream.resize(size); }
        /// The text so far.
        std::string text();

    private:
        Serial::TextWriteStream mStream;
        KzSaveGame::GameSaver mSaver;
    };

    /// MapToClient: the verification flag, the receiving client's actor id and
    /// the whole world.
    std::string writeMapToClient(bool verify, int32_t actorId, const KzWorld::World& world);
    /// A complete save-stream text of the world: its version record and the world.
    std::string worldDump(const KzWorld::World& world);
    /// VerifyToClient: the tick and the server's dump of the world before it runs.
    std::string writeVerifyToClient(int64_t tick, const std::string& dump);
    std::string writeAcknowledgeMapToServer();

    /// InputsToClient, entry by entry: an entry that would take the text before
    /// the closing record past MAX_INPUTS_TO_CLIENT_TEXT is left out whole.
    class InputsToClientWriter
    {
    public:
        InputsToClientWriter();

        /// Appends the tick's entry; false, with nothing appended, when it does not fit.
        bool addTick(int64_t tick, const std::vector<KzWorld::PlayerInput>& inputs);
        size_t entryCount() const { return mEntries; }
        /// The body with its closing record.
        std::string finish();

    private:
        MessageWriter mWriter;
        size_t mEntries = 0;
    };

    /// ClientUpdateToServer for the client's current tick, update by update (the
    /// caller goes from the newest id to older ones): an update that would take
    /// the text before the closing record past MAX_CLIENT_UPDATE_TEXT is left
    /// out whole.
    class ClientUpdateWriter
    {
    public:
        explicit ClientUpdateWriter(int64_t tick);

        /// Appends the update's entry; false, with nothing appended, when it does not fit.
        bool addUpdate(uint32_t id, const std::vector<KzWorld::PlayerInput>& inputs);
        /// The body with its closing record.
        std::string finish();

    private:
        MessageWriter mWriter;
    };

    /// The hero a map gives its client: the registered player with the actor id,
    /// standing on a tile of its level that it may stand on; null otherwise.
    KzWorld::Player* mapHero(KzWorld::World& world, int32_t actorId);

    /// Reads one received body, whole, before anyone acts on it. The constructor
    /// reads the version record and the kind; then the one read* that matches
    /// the kind reads the rest. Every failure is a Serial::LoadError: another
    /// stream version, a malformed or missing record, an input whose type is not
    /// 1 to 16, or a count of inputs the body is too short to hold. No count read
    /// from the body sizes an allocation. Owns a copy of the body; one thread.
    class MessageReader
    {
    public:
        explicit MessageReader(std::string body);
        MessageReader(const MessageReader&) = delete;
        MessageReader& operator=(const MessageReader&) = delete;

        /// The kind as sent; a value above 4 names no message.
        MessageType type() const { return mType; }

        struct ClientUpdate
        {
            /// The client's current world tick.
            int64_t tick = 0;
            /// Its updates by id; an id given twice keeps its first entry.
            std::map<uint32_t, std::vector<KzWorld::PlayerInput>> updates;
        };
        ClientUpdate readClientUpdate();

        struct Map
        {
            bool verify = false;
            int32_t actorId = -1;
            /// Loaded over `current`'s tables and level generator; `current` is untouched.
            std::unique_ptr<KzWorld::World> world;
        };
        Map readMap(const KzWorld::World& current);

        /// Every tick entry, in the order sent.
        std::vector<TickInputs> readInputs();

        struct Dump
        {
            int64_t tick = 0;
            std::string dump;
        };
        Dump readVerify();

    private:
        std::vector<KzWorld::PlayerInput> readInputList();

        size_t mBodySize;
        Serial::TextReadStream mStream;
        KzSaveGame::GameLoader mLoader;
        MessageType mType;
    };
}
