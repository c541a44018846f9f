#pragma once

#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>

#include <memory>
#include <string>

// A game on the synthetic data set as the renderer's suites need it: one
// hero in a small town with a door, ticked by hand, and a render state
// filled from it the way the game loop fills one. The synthetic archive is
// written and opened once per process, and its sprite sizes are this
// process's cel.ini and cl2.ini.

namespace KzRenderTesting
{
    /// Opens the synthetic archive and installs its sprite sizes, once.
    void useSyntheticGame();
    /// The synthetic archive's entries by name.
    const std::string& syntheticFile(const std::string& name);

    /// One hero in a town of 16 x 16 cells of open ground (32 x 32 tiles) with
    /// a door cell at tiles (10, 10) to (11, 11). The world reaches whatever
    /// KzRender::Renderer exists when it loads sprites. Game thread.
    class TownWorld
    {
    public:
        static constexpr int32_t doorTileX = 10;
        static constexpr int32_t doorTileY = 10;

        TownWorld();
        /// Over an engine the test already has (there is one engine at a time);
        /// it must outlive the town.
        explicit TownWorld(TestDoubles::FakeEngine& engine);
        ~TownWorld();

        KzWorld::World& world() { return *mWorld; }
        void tick();
        /// Puts the hero on the tile of the town.
        void placeHero(int32_t x, int32_t y);
        /// Opens or shuts the door.
        void toggleDoor();
        /// Saves the world and replaces it by a world loaded from the save.
        void replaceWorld();
        /// What the game loop puts into a claimed state.
        void fillState(KzRender::RenderState& state, KzRender::Renderer& renderer);

    private:
        explicit TownWorld(std::unique_ptr<TestDoubles::FakeEngine> ownEngine, TestDoubles::FakeEngine* engine);

        std::unique_ptr<TestDoubles::FakeEngine> mOwnEngine;
        TestDoubles::FakeEngine& mEngine;
        TestDoubles::FakeGuiManager mGui;
        TestDoubles::FakeMultiplayer mEndpoint;
        KzWorld::ItemFactory mItems;
        KzWorld::PlayerFactory mPlayers;
        std::unique_ptr<KzWorld::World> mWorld;
    };
}
