// Arbitrary bytes as a saved level holding heroes, monsters and town NPCs (the
// text of a save file or of a server's map). Loading either succeeds or
// throws LoadError; a level that loaded saves again, and its actors run a few
// ticks, without stopping the program.

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>
#include <fuzz/fuzzsprites.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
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
    struct Setup
    {
        Setup() { engine.tables = tables.get(); }

        std::unique_ptr<DiabloExe::DiabloExe> tables = Fixtures::loadTables(Fixtures::syntheticExe());
        TestDoubles::FakeEngine engine;
        Fuzz::Sprites sprites{1, 12};
        KzRender::Renderer renderer{sprites};
        // Saved levels name the grid levels' files.
        Fixtures::GridLevels levels;
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;

    KzWorld::World world(*setup.tables, 1);
    try
    {
        Serial::TextReadStream stream(std::string(reinterpret_cast<const char*>(data), size));
        KzSaveGame::GameLoader loader(stream);
        loader.currentlyLoadingWorld = &world;
        auto level = std::make_unique<KzWorld::GameLevel>(world, loader);
        int32_t index = level->getLevelIndex();
        if (index < 0 || index > 16)
            return 0;
        world.insertLevel(size_t(index), std::move(level));
        loader.runFunctionsToRunAtEnd();
    }
    catch (const Serial::LoadError&)
    {
        return 0;
    }

    for (int32_t tick = 0; tick < 4; tick++)
    {
        world.advanceTick();
        for (size_t index = 0; index <= 16; index++)
        {
            if (KzWorld::GameLevel* level = world.getLevel(index))
                level->update(false);
        }
    }

    Serial::TextWriteStream out;
    KzSaveGame::GameSaver saver(out);
    for (size_t index = 0; index <= 16; index++)
    {
        if (KzWorld::GameLevel* level = world.getLevel(index))
            level->save(saver);
    }
    return 0;
}
