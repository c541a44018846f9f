// The world's tick and its save game, on the synthetic game's data.
//
// BM_WorldTick: one 200 x 200 level (a walled floor with a few blocks of
// wall) holding 4 heroes and 50, 200 or 500 monsters that each chase one of
// them; the heroes cannot be hurt and walk a little now and then. One run is
// 3,600 ticks (a minute of play); p50, p99 and the worst tick are reported in
// microseconds. The game thread's whole budget is 16 ms; the goal is a p99
// under 2 ms at 200 monsters.
//
// BM_WorldSave / BM_WorldLoad: a game with all sixteen dungeon levels made by
// the dungeon generator (100 x 100 cells, its monsters on each) and three
// heroes; the time of one save to text and of one load into a new world, and
// the size of the text.

#include <apps/ombrevel/kzlevelgen/generate.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/io/kzio.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/random/dummyrng.h>
#include <components/random/rngmersennetwister.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using TestDoubles::saveText;

    /// The synthetic game's archive open, its tile sets in the resources
    /// directory, the doubles of the program's services with the sprites'
    /// real animation lengths. Made once.
    struct Setup
    {
        Setup()
            : files(Fixtures::syntheticGameFiles()), exe(Fixtures::loadTables(Fixtures::syntheticExe())),
              kitItems(*exe, Random::DummyRng::instance), playerFactory(*exe, kitItems)
        {
            Fixtures::SyntheticGame game = Fixtures::writeSyntheticGame(files, directory.path());
            if (!KzIO::init(game.archivePath, ""))
                throw std::runtime_error("the synthetic archive does not open");
            const Fixtures::TestResources& resources = Fixtures::processResources();
            for (const auto& [relative, contents] : files.resources)
                resources.write(relative, contents);
            renderer.services.setAnimLengths(files.archive);
            engine.tables = exe.get();
            engine.factory = &playerFactory;
            engine.endpoint = &endpoint;
            engine.gui = &gui;
        }

        Fixtures::TempDir directory;
        Fixtures::SyntheticGameFiles files;
        std::unique_ptr<DiabloExe::DiabloExe> exe;
        KzWorld::ItemFactory kitItems;
        KzWorld::PlayerFactory playerFactory;
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeMultiplayer endpoint;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::ScopedFakeRenderer renderer;
    };

    Setup& setup()
    {
        static Setup instance;
        return instance;
    }

    /// 100 x 100 cells of dungeon floor (tile kinds of the synthetic tile
    /// sets), walled, with a block of wall every 12 cells.
    std::unique_ptr<KzWorld::GameLevel> arena(KzWorld::World& world)
    {
        constexpr int32_t cells = 100;
        Level::Dun dun(cells, cells);
        for (int32_t y = 0; y < cells; y++)
            for (int32_t x = 0; x < cells; x++)
            {
                bool edge = x == 0 || y == 0 || x == cells - 1 || y == cells - 1;
                bool block = x % 12 == 6 && y % 12 == 6;
                dun.get(x, y) = edge || block ? 100 : 122;
            }
        Level::Level map(std::move(dun), "levels/l1data/l1.til", "levels/l1data/l1.min", "levels/l1data/l1.sol",
                         "levels/l1data/l1.cel", "", {}, {190, 190}, {10, 10}, {}, 0, 2);
        return std::make_unique<KzWorld::GameLevel>(world, std::move(map), 1);
    }

    void BM_WorldTick(benchmark::State& state)
    {
        setup();
        const auto monsters = int32_t(state.range(0));
        std::vector<double> micros;
        for (auto _ : state)
        {
            state.PauseTiming();
            KzWorld::World world(*setup().exe, 5);
            world.insertLevel(1, arena(world));
            KzWorld::GameLevel& level = *world.getLevel(1);

            const Vec2<int32_t> heroTiles[] = {{90, 90}, {110, 90}, {90, 110}, {110, 110}};
            std::vector<KzWorld::Player*> heroes;
            for (int32_t i = 0; i < 4; i++)
            {
                KzWorld::Player* hero = setup().playerFactory.create(world, KzWorld::PlayerClass(i % 3)).release();
                hero->mInvuln = true;
                hero->teleport(&level, KzWorld::Position(heroTiles[i], Misc::Direction(Misc::Direction8::south)));
                heroes.push_back(hero);
            }
            Random::RngMersenneTwister placement(9);
            std::vector<const DiabloExe::Monster*> kinds = setup().exe->getMonstersInLevel(1);
            for (int32_t i = 0; i < monsters; i++)
            {
                Vec2<int32_t> wanted(placement.randomInRange(4, 195), placement.randomInRange(4, 195));
                Vec2<int32_t> tile = level.getFreeSpotNear(wanted, 10);
                if (tile == Vec2<int32_t>::invalid())
                    continue;
                const DiabloExe::Monster& kind = *kinds[size_t(i) % kinds.size()];
                KzWorld::Monster* monster = std::make_unique<KzWorld::Monster>(world, kind).release();
                monster->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
                monster->mTarget = KzWorld::Target(static_cast<KzWorld::Actor*>(heroes[size_t(i) % heroes.size()]));
            }

            micros.clear();
            micros.reserve(3600);
            state.ResumeTiming();
            for (int32_t tick = 0; tick < 3600; tick++)
            {
                std::vector<KzWorld::PlayerInput> inputs;
                if (tick % 120 == 0)
                {
                    for (size_t h = 0; h < heroes.size(); h++)
                    {
                        Vec2<int32_t> home = heroTiles[h];
                        int32_t step = (tick / 120) % 4 - 2;
                        inputs.emplace_back(KzWorld::PlayerInput::TargetTileData{home.x + step, home.y - step},
                                            heroes[h]->getId());
                    }
                }
                auto start = std::chrono::steady_clock::now();
                world.update(false, inputs);
                auto end = std::chrono::steady_clock::now();
                micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            }
        }
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
    BENCHMARK(BM_WorldTick)->Arg(50)->Arg(200)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

    /// A game with every level made and three heroes, one of them deep down.
    const KzWorld::World& fullWorld()
    {
        static std::unique_ptr<KzWorld::World> world = []
        {
            setup();
            auto made = std::make_unique<KzWorld::World>(*setup().exe, 77, KzLevelGen::generate);
            made->generateLevels();
            using KzWorld::PlayerInput;
            made->update(false, {PlayerInput(PlayerInput::PlayerJoinedData{1}, -1),
                                 PlayerInput(PlayerInput::PlayerJoinedData{2}, -1),
                                 PlayerInput(PlayerInput::PlayerJoinedData{3}, -1)});
            for (size_t index = 1; index <= 16; index++)
                made->getLevel(index);
            made->getPlayers()[2]->teleport(
                made->getLevel(16),
                KzWorld::Position(made->getLevel(16)->upStairsPos(), Misc::Direction(Misc::Direction8::south)));
            for (int32_t tick = 0; tick < 60; tick++)
                made->update(false, {});
            return made;
        }();
        return *world;
    }

    void BM_WorldSave(benchmark::State& state)
    {
        const KzWorld::World& world = fullWorld();
        size_t bytes = 0;
        for (auto _ : state)
        {
            std::string text = saveText(world);
            bytes = text.size();
            benchmark::DoNotOptimize(text);
        }
        state.counters["bytes"] = double(bytes);
        state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    }
    BENCHMARK(BM_WorldSave)->Unit(benchmark::kMillisecond);

    void BM_WorldLoad(benchmark::State& state)
    {
        const KzWorld::World& world = fullWorld();
        const std::string text = saveText(world);
        for (auto _ : state)
        {
            Serial::TextReadStream stream(text);
            KzSaveGame::GameLoader loader(stream);
            std::unique_ptr<KzWorld::World> loaded = world.loadReplacement(loader);
            benchmark::DoNotOptimize(loaded);
            state.PauseTiming();
            loaded.reset();
            state.ResumeTiming();
        }
        state.counters["bytes"] = double(text.size());
        state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
    }
    BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
