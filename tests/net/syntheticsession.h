#pragma once

#include <map>
#include <memory>
#include <string>

#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <components/diabloexe/diabloexe.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/fixtures/tempdir.h>

namespace KzWorld
{
    class World;
}

namespace NetTest
{
    /// Everything a peer's world needs in a process without the program: the
    /// synthetic game's archive written to a scratch directory and opened, its
    /// tables, the player factory, and stand-ins for the engine (whose endpoint
    /// the caller points at the peer being run), sound, interface and sprite
    /// registry (with the sprites' real animation lengths). One per process:
    /// the archive and the stand-ins are process-wide. Game thread.
    class SyntheticSession
    {
    public:
        SyntheticSession();
        ~SyntheticSession();
        SyntheticSession(const SyntheticSession&) = delete;
        SyntheticSession& operator=(const SyntheticSession&) = delete;

        /// A world with no levels, dungeon levels made by the small test generator.
        std::unique_ptr<KzWorld::World> makeWorld(uint32_t seed) const;
        /// Writes the synthetic tile set files into the process's resources
        /// directory, for worlds whose levels the dungeon generator makes.
        void installTileSets() const;
        const DiabloExe::DiabloExe& tables() const { return *mTables; }

    private:
        Fixtures::TempDir mDirectory;
        std::map<std::string, std::string> mResources;
        std::unique_ptr<DiabloExe::DiabloExe> mTables;
        KzWorld::ItemFactory mKitItems;

    public:
        KzWorld::PlayerFactory playerFactory;
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager threadManager;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::ScopedFakeRenderer renderer;
    };
}
