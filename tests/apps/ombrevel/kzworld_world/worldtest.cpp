#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <cstring>
#include <stdexcept>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/io/kzio.h>
#include <components/random/dummyrng.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/tempdir.h>

namespace WorldTest
{
    namespace
    {
        uint32_t read32(const std::string& bytes, size_t at)
        {
            if (at + 4 > bytes.size())
                return 0;
            uint32_t value = 0;
            std::memcpy(&value, bytes.data() + at, 4);
            return value;
        }

        /// Frames of one facing of a sprite file: the frame count of its first
        /// group, or of the file when it has none.
        int32_t animLengthOf(const std::string& bytes)
        {
            uint32_t first = read32(bytes, 0);
            if (first == 32)
                return int32_t(read32(bytes, read32(bytes, 0)));
            return int32_t(first);
        }

        bool isSprite(const std::string& name)
        {
            return name.ends_with(".cl2") || name.ends_with(".cel");
        }
    }

    const Fixtures::SyntheticGameFiles& syntheticGame()
    {
        static Fixtures::TempDir directory;
        static const Fixtures::SyntheticGameFiles files = []
        {
            Fixtures::SyntheticGameFiles made = Fixtures::syntheticGameFiles();
            Fixtures::SyntheticGame written = Fixtures::writeSyntheticGame(made, directory.path());
            if (!KzIO::init(written.archivePath, ""))
                throw std::runtime_error("the synthetic game's archive does not open");
            return made;
        }();
        return files;
    }

    const DiabloExe::DiabloExe& tables()
    {
        static std::unique_ptr<DiabloExe::DiabloExe> exe = Fixtures::loadTables(Fixtures::syntheticExe());
        return *exe;
    }

    std::string saveText(const KzWorld::World& world)
    {
        Serial::TextWriteStream stream;
        KzSaveGame::GameSaver saver(stream);
        world.save(saver);
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    std::string levelText(const KzWorld::GameLevel& level)
    {
        Serial::TextWriteStream stream;
        KzSaveGame::GameSaver saver(stream);
        level.save(saver);
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    KzWorld::PlayerInput joined(uint32_t peerId)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::PlayerJoinedData{peerId}, -1);
    }

    KzWorld::PlayerInput left(int32_t actorId)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::PlayerLeftData{}, actorId);
    }

    KzWorld::PlayerInput targetTile(int32_t actorId, int32_t x, int32_t y)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::TargetTileData{x, y}, actorId);
    }

    KzWorld::PlayerInput changeLevel(int32_t actorId, uint8_t direction)
    {
        return KzWorld::PlayerInput(KzWorld::PlayerInput::ChangeLevelData{direction}, actorId);
    }

    WorldFixture::WorldFixture() : kitItems(tables(), Random::DummyRng::instance), playerFactory(tables(), kitItems)
    {
        for (const auto& [name, bytes] : syntheticGame().archive)
            if (isSprite(name))
                renderer.services.setAnimLength(name, animLengthOf(bytes));
        engine.tables = &tables();
        engine.gui = &gui;
        engine.factory = &playerFactory;
        engine.endpoint = &game.endpoint;
    }

    WorldFixture::~WorldFixture() = default;

    std::unique_ptr<KzWorld::World> WorldFixture::makeWorld(uint32_t seed) const
    {
        return std::make_unique<KzWorld::World>(tables(), seed, TestDoubles::generateTestLevel);
    }

    void WorldFixture::newGame(Peer& peer, uint32_t seed) const
    {
        peer.world = makeWorld(seed);
        peer.world->generateLevels();
    }

    void WorldFixture::step(Peer& peer, const std::vector<KzWorld::PlayerInput>& inputs)
    {
        engine.endpoint = &peer.endpoint;
        peer.world->update(false, inputs);
        engine.endpoint = &game.endpoint;
    }

    std::unique_ptr<KzWorld::World> WorldFixture::load(const Peer& peer, const std::string& text) const
    {
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        return peer.world->loadReplacement(loader);
    }

    Peer WorldFixture::loadedPeer(const std::string& text, const Peer& like) const
    {
        Peer peer;
        peer.endpoint.registeredPeers = like.endpoint.registeredPeers;
        try
        {
            peer.world = load(like, text);
        }
        catch (const Serial::LoadError& error)
        {
            ADD_FAILURE() << "the save does not load: " << error.what();
        }
        return peer;
    }
}
