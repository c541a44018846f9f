#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/fixtures/savetext.h>
#include <tests/fixtures/syntheticgame.h>

#include <gtest/gtest.h>

// Whole worlds on the synthetic game: its archive is written once per test
// process and opened, so the town comes from its four sectors and dungeon
// levels from the archive's level files; a fake engine, sound queue,
// interface and sprite registry (with the sprites' real animation lengths)
// stand in for the program; dungeon levels come from the small test
// generator.

namespace WorldTest
{
    /// The synthetic game's files; its archive is open for the whole process.
    const Fixtures::SyntheticGameFiles& syntheticGame();
    /// The synthetic tables, loaded once; read-only.
    const DiabloExe::DiabloExe& tables();

    /// The text of a whole world's save, or of one level's section of it.
    using Fixtures::firstDifference;
    using TestDoubles::saveText;

    /// Input makers; joins and leaves carry the server's actor id -1 or the
    /// leaving player's id.
    KzWorld::PlayerInput joined(uint32_t peerId);
    KzWorld::PlayerInput left(int32_t actorId);
    KzWorld::PlayerInput targetTile(int32_t actorId, int32_t x, int32_t y);
    KzWorld::PlayerInput changeLevel(int32_t actorId, uint8_t direction);

    /// One peer of a game: its world and the endpoint that knows which of its
    /// peers have players. Several can run side by side; the fixture's engine
    /// hands each world its own endpoint while it runs.
    struct Peer
    {
        std::unique_ptr<KzWorld::World> world;
        TestDoubles::FakeMultiplayer endpoint;
    };

    class WorldFixture : public testing::Test
    {
    protected:
        WorldFixture();
        ~WorldFixture() override;

        /// A world with the test level generator, no levels yet.
        std::unique_ptr<KzWorld::World> makeWorld(uint32_t seed) const;
        /// A new game in `peer`: a world with the town made.
        void newGame(Peer& peer, uint32_t seed) const;
        /// One tick of the peer's world with its own endpoint.
        void step(Peer& peer, const std::vector<KzWorld::PlayerInput>& inputs = {});
        /// A peer whose world is loaded from `text` (as a client takes a map,
        /// with the endpoint's knowledge copied from `like`); fails the test
        /// when the load does.
        Peer loadedPeer(const std::string& text, const Peer& like) const;
        /// Loads `text` into a replacement of `peer`'s world; Serial::LoadError
        /// propagates.
        std::unique_ptr<KzWorld::World> load(const Peer& peer, const std::string& text) const;

        /// A small whole game in `peer` that holds every kind of link a save
        /// has: a town of 6 x 6 cells without NPCs, where a Warrior walks toward
        /// the item lying at tile (4, 4) that he targets; and a dungeon level 1
        /// of 8 x 8 cells with one monster, which a Rogue targets while her fire
        /// bolt is in flight. Slots 2 to 16 are empty. Returns its save.
        std::string buildCompactGame(Peer& peer);

        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager threadManager;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::ScopedFakeRenderer renderer;
        KzWorld::ItemFactory kitItems;
        KzWorld::PlayerFactory playerFactory;
        Peer game;
    };
}
