/*
 * Builds what the world tests share: the synthetic game's archive and tables are made once per
 * process through function-local statics, and each fixture wires the fake engine to those tables,
 * the fake interface, a player factory and the default peer's endpoint. `step` points the engine
 * at the stepping peer's endpoint for one update and then back at `game`'s, so several peers can
 * share one engine. `load` and `loadedPeer` rebuild a world from save text through a GameLoader.
 * `buildCompactGame` assembles two levels by hand and drives the world with inputs until the items
 * and missile it needs exist, then returns the save.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <stdexcept>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <components/io/kzio.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/random/dummyrng.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/tempdir.h>

namespace WorldTest
{
    // The TempDir is declared before the files so it exists when the lambda writes into it, and it
    // keeps the archive on disk for the whole process. The lambda runs on the first call only; if
    // it throws, the static stays uninitialised and the next call tries again.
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
        // Loaded on the first call; every later call returns the same object.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = Fixtures::loadTables(Fixtures::syntheticExe());
        return *exe;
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

    // Members initialise in header order, and kitItems is declared before playerFactory, so the
    // factory receives an item factory that is already built.
    WorldFixture::WorldFixture() : kitItems(tables(), Random::DummyRng::instance), playerFactory(tables(), kitItems)
    {
        // Calling syntheticGame() here means the first fixture writes and opens the archive before
        // anything reads sprites.
        renderer.services.setAnimLengths(syntheticGame().archive);
        engine.tables = &tables();
        engine.gui = &gui;
        engine.factory = &playerFactory;
        // The default endpoint; step puts this one back after each tick.
        engine.endpoint = &game.endpoint;
    }

    WorldFixture::~WorldFixture() = default;

    std::unique_ptr<KzWorld::World> WorldFixture::makeWorld(uint32_t seed) const
    {
        return std::make_unique<KzWorld::World>(tables(), seed, TestDoubles::generateTestLevel);
    }

    void WorldFixture::newGame(Peer& peer, uint32_t seed) const
    {
        // Replaces any world the peer held; makeWorld leaves the world with no levels, so
        // generateLevels fills them through the test generator.
        peer.world = makeWorld(seed);
        peer.world->generateLevels();
    }

    void WorldFixture::step(Peer& peer, const std::vector<KzWorld::PlayerInput>& inputs)
    {
        // The world reaches the network through the engine's endpoint, so it points at this peer's
        // endpoint only while the update runs.
        engine.endpoint = &peer.endpoint;
        peer.world->update(false, inputs);
        engine.endpoint = &game.endpoint;
    }

    std::unique_ptr<KzWorld::World> WorldFixture::load(const Peer& peer, const std::string& text) const
    {
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        // The replacement comes from the peer's existing world, so peer.world must not be null.
        return peer.world->loadReplacement(loader);
    }

    Peer WorldFixture::loadedPeer(const std::string& text, const Peer& like) const
    {
        Peer peer;
        // Only the endpoint's registered peers are copied; the world is loaded through like's
        // world, not through this new peer.
        peer.endpoint.registeredPeers = like.endpoint.registeredPeers;
        try
        {
            peer.world = load(like, text);
        }
        catch (const Serial::LoadError& error)
        {
            // A LoadError marks the test failed without ending it, and the returned peer then has
            // a null world.
            ADD_FAILURE() << "the save does not load: " << error.what();
        }
        return peer;
    }

    std::string WorldFixture::buildCompactGame(Peer& peer)
    {
        peer.world = makeWorld(21);
        KzWorld::World& world = *peer.world;

        // Town ground: a 6 x 6 Dun whose cells are all 1.
        Level::Dun ground(6, 6);
        for (int32_t y = 0; y < 6; y++)
            for (int32_t x = 0; x < 6; x++)
                ground.get(x, y) = 1;
        Level::Level townMap(std::move(ground), "levels/towndata/town.til", "levels/towndata/town.min",
                             "levels/towndata/town.sol", "levels/towndata/town.cel", "levels/towndata/towns.cel", {},
                             {2, 2}, {9, 9}, {}, -1, 1);
        world.insertLevel(0, std::make_unique<KzWorld::GameLevel>(world, std::move(townMap), 0));

        Level::Dun room(8, 8);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++)
                room.get(x, y) = (x == 0 || y == 0 || x == 7 || y == 7) ? 100 : 122;
        Level::Level roomMap(std::move(room), "levels/l1data/l1.til", "levels/l1data/l1.min", "levels/l1data/l1.sol",
                             "levels/l1data/l1.cel", "", {}, {12, 12}, {3, 3}, {}, 0, 2);
        world.insertLevel(1, std::make_unique<KzWorld::GameLevel>(world, std::move(roomMap), 1));
        // Fifteen null slots, 2 through 16, after the town and dungeon level 1.
        for (size_t index = 2; index <= 16; index++)
            world.insertLevel(index, nullptr);
        KzWorld::GameLevel& town = *world.getLevel(0);
        KzWorld::GameLevel& dungeon = *world.getLevel(1);

        // release hands on the raw pointer; teleport then places the monster at (10, 10) of the
        // dungeon, facing south.
        KzWorld::Monster* monster =
            std::make_unique<KzWorld::Monster>(world, tables().getMonster("Grave Walker")).release();
        monster->teleport(&dungeon, KzWorld::Position({10, 10}, Misc::Direction(Misc::Direction8::south)));

        // Both joins are applied in one tick; the first player in getPlayers() is taken as the
        // warrior and the second as the rogue.
        step(peer, {joined(1), joined(2)});
        KzWorld::Player& warrior = *world.getPlayers()[0];
        KzWorld::Player& rogue = *world.getPlayers()[1];
        step(peer, {changeLevel(rogue.getId(), 1),
                    KzWorld::PlayerInput(KzWorld::PlayerInput::SetActiveSpellData{1}, rogue.getId())});

        // The dropped item is not on the map at once, so the loop steps the world for up to 200
        // ticks until the item map shows it at (4, 4).
        town.dropItem(kitItems.generateBaseItem(KzWorld::ItemId(1)), warrior, KzWorld::Tile({4, 4}));
        for (int32_t tick = 0; tick < 200 && !town.getItemMap().getItemAt({4, 4}); tick++)
            step(peer);
        // In the same tick, the warrior targets the floor item and the rogue casts at (10, 10),
        // where the monster stands.
        step(peer, {KzWorld::PlayerInput(KzWorld::PlayerInput::TargetItemOnFloorData{{4, 4}, 0}, warrior.getId()),
                    KzWorld::PlayerInput(KzWorld::PlayerInput::CastSpellData{10, 10}, rogue.getId())});
        for (int32_t tick = 0; tick < 200 && rogue.getMissiles().empty(); tick++)
            step(peer);
        // Targeting the monster one tick after the missile appears keeps both in the save: a
        // missile in flight and an actor target.
        step(peer, {KzWorld::PlayerInput(KzWorld::PlayerInput::TargetActorData{monster->getId()}, rogue.getId())});

        // These checks confirm that each link exists at the moment of saving; even when one fails,
        // the save text is still returned.
        EXPECT_FALSE(rogue.getMissiles().empty());
        EXPECT_EQ(warrior.mTarget.getType(), KzWorld::Target::Type::Item);
        EXPECT_EQ(rogue.mTarget.getType(), KzWorld::Target::Type::Actor);
        return saveText(world);
    }
}
