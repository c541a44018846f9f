/*
 * Builds the worlds for the hero and monster suites. The constructor writes a small tileset into a
 * scratch directory and makes that the working directory, so the relative paths that addLevel
 * passes to Level resolve to those files. newWorld or newScriptedWorld replaces the world.
 * addLevel, addPlayer, addBarePlayer and addMonster all dereference world, so one of those two
 * must be called first. The destructor releases the world before it restores the old working
 * directory.
 */
#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/random/rngmersennetwister.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/levelfiles.h>

namespace HeroTest
{
    namespace
    {
        // DUN tile numbers of the test level files.
        constexpr int32_t floorTile = 1;
        constexpr int32_t wallTile = 2;
        constexpr int32_t closedDoorTile = 3;
        constexpr int32_t openDoorTile = 4;

        // Any character other than '#', 'D' or 'O' becomes floor, including '.'.
        int32_t tileOf(char c)
        {
            switch (c)
            {
                case '#': return wallTile;
                case 'D': return closedDoorTile;
                case 'O': return openDoorTile;
                default: return floorTile;
            }
        }
    }

    const DiabloExe::DiabloExe& tables()
    {
        // This is a function-local static: the tables load on the first call and are shared by
        // every later test in the process.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = Fixtures::loadTables(Fixtures::syntheticExe());
        return *exe;
    }

    LevelPlan openPlan(int32_t width, int32_t height)
    {
        LevelPlan plan;
        // The plan has `height` rows of `width` '.' characters, and tileOf turns each one into
        // floor.
        plan.rows.assign(size_t(height), std::string(size_t(width), '.'));
        return plan;
    }

    HeroWorld::HeroWorld()
    {
        // The fake engine points at the table set and at members of this fixture.
        engine.tables = &tables();
        engine.gui = &gui;
        engine.factory = &playerFactory;

        // Pillar 0 is floor, pillar 1 blocks.
        Fixtures::MinBuilder min(10);
        min.add({1, 2});
        min.add({3, 4});
        Fixtures::SolBuilder sol;
        sol.passable();
        sol.blocking();
        // There are four tiles, each built from a single pillar: tiles 0 and 3 use pillar 0 and
        // tiles 1 and 2 use pillar 1.
        Fixtures::TilBuilder til;
        til.add({0, 0, 0, 0});
        til.add({1, 1, 1, 1});
        til.add({1, 1, 1, 1});
        til.add({0, 0, 0, 0});
        // These relative paths are the same ones addLevel gives to Level, and they resolve inside
        // the scratch directory.
        mDir.write("levels/heroes/heroes.min", min.build());
        mDir.write("levels/heroes/heroes.sol", sol.build());
        mDir.write("levels/heroes/heroes.til", til.build());

        // The old directory is saved so the destructor can return to it; every test runs inside
        // the scratch directory.
        mPreviousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(mDir.path());
    }

    HeroWorld::~HeroWorld()
    {
        // The world is released while the scratch directory is still the current one.
        world.reset();
        std::filesystem::current_path(mPreviousDirectory);
    }

    KzWorld::World& HeroWorld::newWorld(uint32_t seed)
    {
        // Resetting first frees the old world before the new one is built, so two worlds never
        // exist at the same time.
        world.reset();
        world = std::make_unique<KzWorld::World>(tables(), seed);
        return *world;
    }

    KzWorld::World& HeroWorld::newScriptedWorld(TestDoubles::ScriptedRng*& rng)
    {
        world.reset();
        auto scripted = std::make_unique<TestDoubles::ScriptedRng>();
        // The raw pointer is taken before the unique_ptr moves into the World constructor, because
        // `scripted` is empty after the move. The second generator is a Mersenne twister seeded
        // with 7.
        rng = scripted.get();
        world = std::make_unique<KzWorld::World>(tables(), std::move(scripted),
                                                 std::make_unique<Random::RngMersenneTwister>(7));
        return *world;
    }

    KzWorld::GameLevel& HeroWorld::addLevel(size_t index, const LevelPlan& plan)
    {
        int32_t height = int32_t(plan.rows.size());
        // An empty plan gives a 0 by 0 map. Width comes from the first row, and every row is
        // indexed up to that width, so every row must be at least as long as the first.
        int32_t width = height ? int32_t(plan.rows[0].size()) : 0;
        Level::Dun dun(width, height);
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                dun.get(x, y) = tileOf(plan.rows[size_t(y)][size_t(x)]);

        // The door pairs map closed to open and open to closed. The stairs and the previous and
        // next values come straight from the plan.
        Level::Level map(std::move(dun), "levels/heroes/heroes.til", "levels/heroes/heroes.min",
                         "levels/heroes/heroes.sol", "levels/heroes/heroes.cel", "", {}, plan.downStairs, plan.upStairs,
                         {{closedDoorTile, openDoorTile}, {openDoorTile, closedDoorTile}}, plan.previous, plan.next);
        // The level is built against *world, so a world must already exist. The reference is taken
        // before ownership moves into insertLevel.
        auto level = std::make_unique<KzWorld::GameLevel>(*world, std::move(map), index);
        KzWorld::GameLevel& result = *level;
        world->insertLevel(index, std::move(level));
        return result;
    }

    KzWorld::Player& HeroWorld::addPlayer(KzWorld::PlayerClass playerClass, KzWorld::GameLevel& level,
                                          Vec2<int32_t> tile)
    {
        // The factory's player is released from its unique_ptr, so nothing in this function
        // deletes it. It is then placed on the tile facing south.
        KzWorld::Player* player = playerFactory.create(*world, playerClass).release();
        player->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
        return *player;
    }

    KzWorld::Player& HeroWorld::addBarePlayer(KzWorld::PlayerClass playerClass, KzWorld::GameLevel& level,
                                              Vec2<int32_t> tile)
    {
        auto classStats = tables().getCharacterStat(KzWorld::playerClassToString(playerClass));
        // Unlike addPlayer, this skips the factory: the player is built straight from its class's
        // stat record and marked initialised by hand.
        KzWorld::Player* player = std::make_unique<KzWorld::Player>(*world, playerClass, classStats).release();
        player->mPlayerInitialised = true;
        player->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
        return *player;
    }

    KzWorld::Monster& HeroWorld::addMonster(const std::string& name, KzWorld::GameLevel& level, Vec2<int32_t> tile)
    {
        // The record is looked up by name in the synthetic tables; the monster is then released
        // and placed in the same way as the players.
        KzWorld::Monster* monster = std::make_unique<KzWorld::Monster>(*world, tables().getMonster(name)).release();
        monster->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
        return *monster;
    }
}
