/*
 * Builds and parses the multiplayer message bodies on the save stream's text writer and loader.
 * Every body starts with a MessageWriter, which saves the kind right after the stream's version
 * record. The two entry writers put a true record before each entry, roll back any entry that
 * pushes the text past its cap, and close with a false record. MessageReader loads the kind when
 * it is constructed, and the matching read* method walks the same layout, stopping its entry loops
 * at the false record.
 */
#include <apps/ombrevel/engine/net/protocol.h>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>

namespace Engine
{
    namespace
    {
        /// The shortest text one input can take: "U8 1", a line feed, "I32 1"
        /// and no more when it ends the body.
        constexpr size_t MIN_INPUT_TEXT = 10;

        // The count comes first so that readInputList can check it against the body length before
        // it reads any input.
        void writeInputList(KzSaveGame::GameSaver& saver, const std::vector<KzWorld::PlayerInput>& inputs)
        {
            saver.save(uint32_t(inputs.size()));
            for (const KzWorld::PlayerInput& input : inputs)
                input.save(saver);
        }
    }

    MessageWriter::MessageWriter(MessageType type) : mSaver(mStream)
    {
        // Saved before any other field, so MessageReader's constructor can load the kind as its
        // first record.
        mSaver.save(static_cast<uint8_t>(type));
    }

    std::string MessageWriter::text()
    {
        // Copies the stream's current contents, so anything written afterwards is not in the
        // returned string.
        auto [data, size] = mStream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    std::string writeMapToClient(bool verify, int32_t actorId, const KzWorld::World& world)
    {
        MessageWriter writer(MessageType::MapToClient);
        writer.saver().save(verify);
        writer.saver().save(actorId);
        // The world goes last, so readMap loads verify and actorId before passing the rest of the
        // stream to loadReplacement.
        world.save(writer.saver());
        return writer.text();
    }

    std::string worldDump(const KzWorld::World& world)
    {
        // Uses a fresh stream rather than a MessageWriter, so the dump has the version record but
        // no kind; writeVerifyToClient then stores it as one string field.
        Serial::TextWriteStream stream;
        KzSaveGame::GameSaver saver(stream);
        world.save(saver);
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    std::string writeVerifyToClient(int64_t tick, const std::string& dump)
    {
        MessageWriter writer(MessageType::VerifyToClient);
        writer.saver().save(tick);
        writer.saver().save(dump);
        return writer.text();
    }

    std::string writeAcknowledgeMapToServer()
    {
        MessageWriter writer(MessageType::AcknowledgeMapToServer);
        return writer.text();
    }

    InputsToClientWriter::InputsToClientWriter() : mWriter(MessageType::InputsToClient) {}

    bool InputsToClientWriter::addTick(int64_t tick, const std::vector<KzWorld::PlayerInput>& inputs)
    {
        // The length before this entry, so that an entry that overshoots can be removed whole.
        size_t before = mWriter.size();
        KzSaveGame::GameSaver& saver = mWriter.saver();
        saver.save(true);
        saver.save(tick);
        writeInputList(saver, inputs);
        // The cap is checked after writing and applies to the text without its closing record.
        // E.g. at 980 characters, a 40-character entry reaches 1020 > 1000, so the text is cut
        // back to 980 and the entry is left out.
        if (mWriter.size() > MAX_INPUTS_TO_CLIENT_TEXT)
        {
            mWriter.cutBack(before);
            return false;
        }
        // Counts only the entries that stayed, so entryCount is 0 when even the first entry was
        // rejected.
        mEntries++;
        return true;
    }

    std::string InputsToClientWriter::finish()
    {
        // The false record ends readInputs' loop; anything saved after it would not be read.
        mWriter.saver().save(false);
        return mWriter.text();
    }

    ClientUpdateWriter::ClientUpdateWriter(int64_t tick) : mWriter(MessageType::ClientUpdateToServer)
    {
        mWriter.saver().save(tick);
    }

    bool ClientUpdateWriter::addUpdate(uint32_t id, const std::vector<KzWorld::PlayerInput>& inputs)
    {
        size_t before = mWriter.size();
        KzSaveGame::GameSaver& saver = mWriter.saver();
        saver.save(true);
        saver.save(id);
        writeInputList(saver, inputs);
        // This is the same after-the-fact check as addTick, but against the smaller client cap.
        if (mWriter.size() > MAX_CLIENT_UPDATE_TEXT)
        {
            mWriter.cutBack(before);
            return false;
        }
        return true;
    }

    std::string ClientUpdateWriter::finish()
    {
        mWriter.saver().save(false);
        return mWriter.text();
    }

    // Stops at the first player with the id. If that player has no level or stands on a tile it
    // may not occupy, the result is null, even when another player has the same id.
    KzWorld::Player* mapHero(KzWorld::World& world, int32_t actorId)
    {
        for (KzWorld::Player* player : world.getPlayers())
        {
            if (player->getId() != actorId)
                continue;
            const KzWorld::GameLevel* level = player->getLevel();
            if (level && level->isPassable(player->mMoveHandler.getCurrentPosition().current(), player))
                return player;
            return nullptr;
        }
        return nullptr;
    }

    // Members are initialised in declaration order: the size is taken before the body moves into
    // the stream, and the kind is loaded last. A kind byte above 4 is kept as is, and a failed
    // load throws out of the constructor.
    MessageReader::MessageReader(std::string body)
        : mBodySize(body.size()), mStream(std::move(body)), mLoader(mStream),
          mType(static_cast<MessageType>(mLoader.load<uint8_t>()))
    {
    }

    std::vector<KzWorld::PlayerInput> MessageReader::readInputList()
    {
        uint32_t count = mLoader.load<uint32_t>();
        // Each input takes at least MIN_INPUT_TEXT characters. E.g. a 4096-character body allows
        // at most 409 inputs, and a larger count throws before anything is read or reserved.
        if (size_t(count) > mBodySize / MIN_INPUT_TEXT)
            throw Serial::LoadError("input count fits in the packet");
        std::vector<KzWorld::PlayerInput> inputs;
        for (uint32_t i = 0; i < count; i++)
        {
            KzWorld::PlayerInput input;
            input.load(mLoader);
            inputs.push_back(input);
        }
        return inputs;
    }

    MessageReader::ClientUpdate MessageReader::readClientUpdate()
    {
        ClientUpdate update;
        update.tick = mLoader.load<int64_t>();
        // Entries continue while a true record comes before them; a missing closing record makes
        // the next load throw.
        while (mLoader.load<bool>())
        {
            uint32_t id = mLoader.load<uint32_t>();
            std::vector<KzWorld::PlayerInput> inputs = readInputList();
            // emplace leaves an existing key unchanged, which is why a repeated id keeps its first
            // list.
            update.updates.emplace(id, std::move(inputs));
        }
        return update;
    }

    MessageReader::Map MessageReader::readMap(const KzWorld::World& current)
    {
        Map map;
        map.verify = mLoader.load<bool>();
        map.actorId = mLoader.load<int32_t>();
        map.world = current.loadReplacement(mLoader);
        return map;
    }

    std::vector<TickInputs> MessageReader::readInputs()
    {
        std::vector<TickInputs> ticks;
        while (mLoader.load<bool>())
        {
            TickInputs entry;
            entry.tick = mLoader.load<int64_t>();
            entry.inputs = readInputList();
            ticks.push_back(std::move(entry));
        }
        return ticks;
    }

    MessageReader::Dump MessageReader::readVerify()
    {
        Dump dump;
        dump.tick = mLoader.load<int64_t>();
        dump.dump = mLoader.load<std::string>();
        return dump;
    }
}
