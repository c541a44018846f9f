#include <tests/net/syntheticsession.h>

#include <stdexcept>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/io/kzio.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticgame.h>

namespace NetTest
{
    namespace
    {
        /// Written and opened before the tables are read.
        Fixtures::SyntheticGameFiles openSyntheticGame(const std::string& directory)
        {
            Fixtures::SyntheticGameFiles files = Fixtures::syntheticGameFiles();
            Fixtures::SyntheticGame game = Fixtures::writeSyntheticGame(files, directory);
            // A failed open throws, so the constructor never finishes without an open archive, and
            // the destructor never runs for a session that failed.
            if (!KzIO::init(game.archivePath, ""))
                throw std::runtime_error("the synthetic game's archive does not open");
            return files;
        }
    }

    // The members start in declaration order: mDirectory first, so its path exists in the body,
    // then mTables, which mKitItems and playerFactory both dereference.
    SyntheticSession::SyntheticSession()
        : mTables(Fixtures::loadTables(Fixtures::syntheticExe())), mKitItems(*mTables, Random::DummyRng::instance),
          playerFactory(*mTables, mKitItems)
    {
        Fixtures::SyntheticGameFiles files = openSyntheticGame(mDirectory.path());
        mResources = files.resources;
        renderer.services.setAnimLengths(files.archive);
        engine.tables = mTables.get();
        engine.factory = &playerFactory;
        engine.gui = &gui;
    }

    SyntheticSession::~SyntheticSession()
    {
        KzIO::quit();
    }

    void SyntheticSession::installTileSets() const
    {
        const Fixtures::TestResources& resources = Fixtures::processResources();
        for (const auto& [relative, contents] : mResources)
            resources.write(relative, contents);
    }

    std::unique_ptr<KzWorld::World> SyntheticSession::makeWorld(uint32_t seed) const
    {
        // Every world gets the small test generator for its dungeon levels and shares the
        // session's tables.
        return std::make_unique<KzWorld::World>(*mTables, seed, TestDoubles::generateTestLevel);
    }
}
