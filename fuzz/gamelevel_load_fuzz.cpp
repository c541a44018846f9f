// Arbitrary text as a saved game level with its actors, their states,
// targets, behaviours and missiles, and the items on its floor (a save file's
// or a server's map): either a level that loads into a world, saves, loads and
// saves again to the same text, and then runs for a second of ticks and fills
// render states; or LoadError. Nothing may end the program, and no tick may
// run for ever.
//
// The level map files a save names come from a small archive made at start-up,
// so that the working directory (and the corpus paths relative to it) stay as
// they are.

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/rngmersennetwister.h>
#include <components/serial/textstream.h>
#include <fuzz/fuzzarchive.h>
#include <fuzz/fuzzsprites.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/gridlevel.h>
#include <tests/fixtures/itemtables.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace
{
    using TestDoubles::saveText;

    struct Setup
    {
        Setup()
            : exe(Fixtures::loadTables(Fixtures::syntheticExe())),
              renderer(std::make_unique<KzRender::Renderer>(sprites))
        {
            engine.tables = exe.get();
        }

        std::unique_ptr<DiabloExe::DiabloExe> exe;
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager sounds;
        Fuzz::Sprites sprites{1, 8};
        std::unique_ptr<KzRender::Renderer> renderer;
    };

    Setup* setup = nullptr;

    std::unique_ptr<KzWorld::World> makeWorld()
    {
        return std::make_unique<KzWorld::World>(*setup->exe, std::make_unique<Random::RngMersenneTwister>(1),
                                                std::make_unique<Random::RngMersenneTwister>(2));
    }

    /// Loads the level into the world's slot of its own index, as the world's
    /// load does: the level's read, then the fix-ups.
    KzWorld::GameLevel& load(KzWorld::World& world, const std::string& text)
    {
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        loader.currentlyLoadingWorld = &world;
        auto level = std::make_unique<KzWorld::GameLevel>(world, loader);
        KzWorld::GameLevel* raw = level.get();
        world.insertLevel(size_t(raw->getLevelIndex()), std::move(level));
        loader.runFunctionsToRunAtEnd();
        return *raw;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::openArchiveOf(Fixtures::GridLevels::files(), "/tmp/gamelevel-load-fuzz-XXXXXX");
    setup = new Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // The sound double records every request; only this run's are kept.
    setup->sounds.music.clear();
    setup->sounds.sounds.clear();
    std::unique_ptr<KzWorld::World> world = makeWorld();
    try
    {
        KzWorld::GameLevel& level = load(*world, text);

        std::string saved = saveText(level);
        std::unique_ptr<KzWorld::World> again = makeWorld();
        if (saveText(load(*again, saved)) != saved)
            __builtin_trap();

        std::vector<KzWorld::Actor*> actors;
        level.getActors(actors);
        KzRender::RenderState state;
        KzWorld::HoverStatus hover;
        for (int32_t tick = 0; tick < 60; tick++)
        {
            world->advanceTick();
            level.update(false);
            hover.mHoveredActorId = actors.empty() ? -1 : actors[size_t(tick) % actors.size()]->getId();
            hover.mHoveredItemTile = Vec2<int32_t>(tick % 8, tick / 8);
            level.fillRenderState(&state, actors.empty() ? nullptr : actors.front(), hover);
            hover.getDescription(level);
        }
        level.getFreeSpotNear(level.upStairsPos(), INT32_MAX);
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
