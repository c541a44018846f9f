#pragma once

#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/fixtures/itemtables.h>

#include <memory>

namespace Fuzz
{
    /// What a whole world reaches outside the simulation, for the fuzz targets
    /// that load one: the synthetic tables, the player factory, and the
    /// engine's stand-ins wired to them and to each other. The stand-ins
    /// register themselves process-wide: make one, in LLVMFuzzerInitialize,
    /// and keep it. Fuzz thread only.
    struct WorldServices
    {
        WorldServices()
            : exe(Fixtures::loadTables(Fixtures::syntheticExe())), kitItems(*exe, Random::DummyRng::instance),
              playerFactory(*exe, kitItems)
        {
            engine.tables = exe.get();
            engine.endpoint = &endpoint;
            engine.factory = &playerFactory;
            engine.gui = &gui;
        }

        std::unique_ptr<DiabloExe::DiabloExe> exe;
        KzWorld::ItemFactory kitItems;
        KzWorld::PlayerFactory playerFactory;
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager sounds;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::FakeMultiplayer endpoint;
        TestDoubles::ScopedFakeRenderer renderer;
    };
}
