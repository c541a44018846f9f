/*
 * Builds a scriptable game for renderer tests. The synthetic archive, its resource files and the
 * exe tables are made once per process through function-local statics, and TownWorld forces them
 * before any table is used. TownWorld then wires a fake engine to its own GUI, player factory and
 * multiplayer endpoint. It inserts a 16 x 16-cell town as level 0 and joins one hero. Its helpers
 * advance the world, move the hero, toggle the door, round-trip the world through a save, and copy
 * the world into a render state.
 */
#include <tests/apps/ombrevel/kzrender/townworld.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/diabloexe/diabloexe.h>
#include <components/io/kzio.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/random/dummyrng.h>
#include <components/render/leveldrawing.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <stdexcept>

namespace KzRenderTesting
{
    namespace
    {
        const Fixtures::SyntheticGameFiles& files()
        {
            // Declared before `made` so the directory exists while the lambda writes into it and
            // is destroyed after it.
            static Fixtures::TempDir directory;
            static const Fixtures::SyntheticGameFiles made = []
            {
                Fixtures::SyntheticGameFiles result = Fixtures::syntheticGameFiles();
                Fixtures::SyntheticGame written = Fixtures::writeSyntheticGame(result, directory.path());
                // If this throws, the static is not initialized, so the next call runs the lambda
                // again.
                if (!KzIO::init(written.archivePath, ""))
                    throw std::runtime_error("the synthetic game's archive does not open");
                const Fixtures::TestResources& resources = Fixtures::processResources();
                // at() throws if the synthetic set lacks either file.
                for (const char* name : {"cel.ini", "cl2.ini"})
                    resources.write(name, result.resources.at(name));
                return result;
            }();
            return made;
        }

        const DiabloExe::DiabloExe& tables()
        {
            // Loaded on first call and kept for the rest of the process.
            static std::unique_ptr<DiabloExe::DiabloExe> exe = Fixtures::loadTables(Fixtures::syntheticExe());
            return *exe;
        }

        /// Open ground (cell 1) with the door (cells 2 and 3 swap).
        std::unique_ptr<KzWorld::GameLevel> makeTown(KzWorld::World& world)
        {
            Level::Dun ground(16, 16);
            for (int32_t y = 0; y < 16; y++)
                for (int32_t x = 0; x < 16; x++)
                    ground.get(x, y) = 1;
            // Cells are 2 x 2 tiles, so door tile (10, 10) is cell (5, 5), covering tiles 10 to
            // 11.
            ground.get(TownWorld::doorTileX / 2, TownWorld::doorTileY / 2) = 2;
            Level::Level map(std::move(ground), "levels/towndata/town.til", "levels/towndata/town.min",
                             "levels/towndata/town.sol", "levels/towndata/town.cel", "levels/towndata/towns.cel", {},
                             {2, 2}, {28, 28}, {{2, 3}, {3, 2}}, -1, 1);
            return std::make_unique<KzWorld::GameLevel>(world, std::move(map), 0);
        }
    }

    void useSyntheticGame()
    {
        files();
    }

    const std::string& syntheticFile(const std::string& name)
    {
        return files().archive.at(name);
    }

    // Owns its engine.
    TownWorld::TownWorld() : TownWorld(std::make_unique<TestDoubles::FakeEngine>(), nullptr) {}

    // Borrows the caller's engine; mOwnEngine stays null.
    TownWorld::TownWorld(TestDoubles::FakeEngine& engine) : TownWorld(nullptr, &engine) {}

    // Members initialize in declaration order, so mOwnEngine is set before mEngine binds to it.
    // The comma operator runs useSyntheticGame before the first tables() reaches the item factory.
    TownWorld::TownWorld(std::unique_ptr<TestDoubles::FakeEngine> ownEngine, TestDoubles::FakeEngine* engine)
        : mOwnEngine(std::move(ownEngine)), mEngine(engine ? *engine : *mOwnEngine),
          mItems((useSyntheticGame(), tables()), Random::DummyRng::instance), mPlayers(tables(), mItems)
    {
        mEngine.tables = &tables();
        // These point into this town, so the engine reaches the town's own doubles.
        mEngine.gui = &mGui;
        mEngine.factory = &mPlayers;
        mEngine.endpoint = &mEndpoint;
        mWorld = std::make_unique<KzWorld::World>(tables(), 5, TestDoubles::generateTestLevel);
        // Level 0 is the town; indices 1 to 16 are registered empty.
        mWorld->insertLevel(0, makeTown(*mWorld));
        for (size_t index = 1; index <= 16; index++)
            mWorld->insertLevel(index, nullptr);
        // The hero joins through an input in the first update, not by direct insertion.
        mWorld->update(false, {KzWorld::PlayerInput(KzWorld::PlayerInput::PlayerJoinedData{1}, -1)});
        mWorld->setFirstPlayerAsCurrent();
    }

    TownWorld::~TownWorld() = default;

    void TownWorld::tick()
    {
        // One step with no player input.
        mWorld->update(false, {});
    }

    void TownWorld::placeHero(int32_t x, int32_t y)
    {
        KzWorld::Player* hero = mWorld->getCurrentPlayer();
        // Always on level 0, facing south, whatever level the hero was on.
        hero->teleport(mWorld->getLevel(0), KzWorld::Position({x, y}, Misc::Direction(Misc::Direction8::south)));
    }

    void TownWorld::toggleDoor()
    {
        mWorld->getLevel(0)->activateDoor({doorTileX, doorTileY});
    }

    void TownWorld::replaceWorld()
    {
        Serial::TextWriteStream out;
        {
            KzSaveGame::GameSaver saver(out);
            mWorld->save(saver);
        }
        auto [data, size] = out.getData();
        // Copies the written bytes into a string for the reader.
        Serial::TextReadStream in(std::string(reinterpret_cast<const char*>(data), size));
        KzSaveGame::GameLoader loader(in);
        // Reassigning destroys the old world; the new one needs its current player set again.
        mWorld = mWorld->loadReplacement(loader);
        mWorld->setFirstPlayerAsCurrent();
    }

    void TownWorld::fillState(KzRender::RenderState& state, KzRender::Renderer& renderer)
    {
        KzWorld::Player* hero = mWorld->getCurrentPlayer();
        // Cleared first, so a reused state without a hero or level carries no stale level.
        state.level = nullptr;
        if (hero)
        {
            state.playerPosition = hero->mMoveHandler.getCurrentPosition();
            state.level = mWorld->getCurrentLevel();
            if (state.level)
            {
                // The tileset and the pillar snapshot are taken only when there is a level to take
                // them from.
                state.tileset = renderer.getTileset(*state.level);
                Render::snapshotLevel(state.level->getLevelMap(), state.levelPillars);
            }
            mWorld->fillRenderState(&state, KzWorld::HoverStatus{});
        }
        // The cursor is set the same way every frame, hero or not.
        state.cursorPath = "data/inv/objcurs.cel";
        state.cursorFrame = 0;
        state.cursorCentered = false;
    }
}
