/*
 * Runs two worlds built from one seed with the dungeon generator through the same inputs tick by
 * tick and checks that their save texts match. The fixture writes tile sets and level files into a
 * temporary directory, makes it the working directory, wires the fake engine's doubles, and
 * restores the old directory only after the worlds are destroyed. step applies one input list to
 * both worlds, resetting the shared endpoint registry between them. The test joins one hero, walks
 * it down to level 16 comparing levels and worlds along the way, then swaps in a world loaded from
 * a save and checks that it keeps pace with the original.
 */
#include <apps/ombrevel/kzlevelgen/generate.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/savetext.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/tilesets.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using KzWorld::PlayerInput;

    using LevelGenTest::tables;

    template <typename Object> std::string saveText(const Object& object)
    {
        // Renders any saveable object as save text, the form every comparison here uses.
        return Fixtures::saveText<KzSaveGame::GameSaver>(object);
    }

    /// Two worlds of one seed over the dungeon generator, with the engine's
    /// doubles for joining heroes, fed the same inputs tick by tick as
    /// lockstep peers are.
    class WorldDescent : public ::testing::Test
    {
    protected:
        WorldDescent()
        {
            Fixtures::writeTileSets(Fixtures::processResources());
            Fixtures::writeDungeonLevelFiles(mDir.path());
            // The previous directory is kept before the switch so the destructor can return to it.
            mPreviousDirectory = std::filesystem::current_path();
            std::filesystem::current_path(mDir.path());

            // The engine double hands out these tables, the fake endpoint, the player factory and
            // the GUI, all members of this fixture.
            engine.tables = &tables();
            engine.endpoint = &endpoint;
            engine.factory = &playerFactory;
            engine.gui = &gui;
        }
        ~WorldDescent() override
        {
            // Worlds go first, while the doubles they point to and the directory they were made in
            // still stand.
            worlds.clear();
            std::filesystem::current_path(mPreviousDirectory);
        }

        void makeWorlds(uint32_t seed)
        {
            for (int i = 0; i < 2; i++)
            {
                // Each world is built and its levels generated from the same seed, so both start
                // from the same dungeon.
                worlds.push_back(std::make_unique<KzWorld::World>(tables(), seed, KzLevelGen::generate));
                worlds.back()->generateLevels();
            }
        }

        /// One tick of both worlds. The endpoint's registry stands for each
        /// peer's own, so it is rolled back between the two.
        void step(const std::vector<PlayerInput>& inputs)
        {
            // Whatever world 0 registers during its update is undone, so world 1 updates against
            // the same registry world 0 saw.
            std::set<uint32_t> before = endpoint.registeredPeers;
            worlds[0]->update(false, inputs);
            endpoint.registeredPeers = before;
            worlds[1]->update(false, inputs);
        }

        KzWorld::Player& hero(size_t world) { return *worlds[world]->getPlayers().at(0); }

        TestDoubles::FakeEngine engine;
        TestDoubles::FakeMultiplayer endpoint;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::ScopedFakeRenderer renderer;
        KzWorld::ItemFactory itemFactory{tables(), Random::DummyRng::instance};
        KzWorld::PlayerFactory playerFactory{tables(), itemFactory};
        std::vector<std::unique_ptr<KzWorld::World>> worlds;

    private:
        Fixtures::TempDir mDir;
        std::filesystem::path mPreviousDirectory;
    };

    TEST_F(WorldDescent, two_worlds_of_one_seed_stay_identical_down_to_level_16_and_a_loaded_one_goes_on_alike)
    {
        makeWorlds(2024);
        // After the join both worlds hold exactly one hero, whose id every later input carries.
        step({PlayerInput(PlayerInput::PlayerJoinedData{1}, -1)});
        ASSERT_EQ(worlds[0]->getPlayers().size(), 1u);
        const int32_t heroId = hero(0).getId();
        // The hero must live to reach the bottom.
        hero(0).mInvuln = true;
        hero(1).mInvuln = true;
        EXPECT_EQ(saveText(*worlds[0]), saveText(*worlds[1]));

        for (int32_t dLvl = 1; dLvl <= 16; dLvl++)
        {
            SCOPED_TRACE(dLvl);
            // Each pass asks for the next level, so after the step the hero's level index must
            // equal dLvl in both worlds.
            step({PlayerInput(PlayerInput::ChangeLevelData{1}, heroId)});
            ASSERT_EQ(hero(0).getLevel()->getLevelIndex(), dLvl);
            ASSERT_EQ(hero(1).getLevel()->getLevelIndex(), dLvl);
            // A level of 200 x 200 pillars with its monsters.
            EXPECT_GT(hero(0).getLevel()->width(), 100);

            for (int tick = 0; tick < 20; tick++)
            {
                std::vector<PlayerInput> inputs;
                // Every fifth tick the hero is sent to the tile 3 right and 1 down of where world
                // 0 has it; the same input goes to both worlds.
                if (tick % 5 == 0)
                {
                    Vec2<int32_t> at = hero(0).mMoveHandler.getCurrentPosition().current();
                    inputs.push_back(PlayerInput(PlayerInput::TargetTileData{at.x + 3, at.y + 1}, heroId));
                }
                step(inputs);
                // Levels are compared on ticks 3, 7, 11, 15 and 19, and whole worlds after levels
                // 4, 8, 12 and 16.
                if (tick % 4 == 3)
                {
                    ASSERT_EQ(saveText(*hero(0).getLevel()), saveText(*hero(1).getLevel())) << "tick " << tick;
                }
            }
            if (dLvl % 4 == 0)
            {
                ASSERT_EQ(saveText(*worlds[0]), saveText(*worlds[1]));
            }
        }
        // There is no level below the sixteenth.
        step({PlayerInput(PlayerInput::ChangeLevelData{1}, heroId)});
        EXPECT_EQ(hero(0).getLevel()->getLevelIndex(), 16);

        // Save, load, save gives the same text, and the loaded world plays on as the original does.
        const std::string text = saveText(*worlds[0]);
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        // loadReplacement builds a new world from the loader; it then replaces world 1, so world 0
        // is the original and world 1 the loaded copy.
        std::unique_ptr<KzWorld::World> loaded = worlds[0]->loadReplacement(loader);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(saveText(*loaded), text);
        worlds[1] = std::move(loaded);
        for (int tick = 0; tick < 30; tick++)
        {
            std::vector<PlayerInput> inputs;
            if (tick == 10)
                inputs.push_back(PlayerInput(PlayerInput::ChangeLevelData{0}, heroId));
            step(inputs);
        }
        EXPECT_EQ(hero(1).getLevel()->getLevelIndex(), 15);
        EXPECT_EQ(saveText(*worlds[0]), saveText(*worlds[1]));
    }
}
