#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/doubles/scriptedrng.h>
#include <tests/fixtures/savetext.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

// Worlds for the hero and monster suites: the synthetic executable tables
// behind a fake engine, sound and interface, a sprite registry without files,
// and small levels drawn as text.

namespace HeroTest
{
    /// The synthetic table set, loaded once per process; read-only.
    const DiabloExe::DiabloExe& tables();

    /// A level map drawn one DUN tile per character, two by two tiles each:
    /// '.' floor, '#' wall, 'D' a closed door, 'O' an open one. Its down stairs
    /// are at tile (1, 1) and its up stairs at (3, 3) unless given.
    struct LevelPlan
    {
        std::vector<std::string> rows;
        Vec2<int32_t> downStairs{1, 1};
        Vec2<int32_t> upStairs{3, 3};
        int32_t previous = -1;
        int32_t next = 1;
    };

    /// An open floor of `width` x `height` DUN tiles.
    LevelPlan openPlan(int32_t width, int32_t height);

    /// Installs the doubles, writes the level files into a scratch working
    /// directory, and makes worlds and levels over them.
    class HeroWorld : public testing::Test
    {
    protected:
        HeroWorld();
        ~HeroWorld() override;

        /// A world over the Mersenne twister seeded with `seed` (replacing any
        /// world made before), its factory at hand for new heroes.
        KzWorld::World& newWorld(uint32_t seed = 1);
        /// A world whose main generator the test scripts.
        KzWorld::World& newScriptedWorld(TestDoubles::ScriptedRng*& rng);

        /// A level in the world's slot `index`, built from the plan.
        KzWorld::GameLevel& addLevel(size_t index, const LevelPlan& plan);
        KzWorld::GameLevel& addLevel(size_t index) { return addLevel(index, openPlan(12, 12)); }

        /// A new hero with its kit, standing on the tile.
        KzWorld::Player& addPlayer(KzWorld::PlayerClass playerClass, KzWorld::GameLevel& level, Vec2<int32_t> tile);
        /// A bare hero without kit (mPlayerInitialised set), standing on the tile.
        KzWorld::Player& addBarePlayer(KzWorld::PlayerClass playerClass, KzWorld::GameLevel& level, Vec2<int32_t> tile);
        /// A monster of the named record standing on the tile.
        KzWorld::Monster& addMonster(const std::string& name, KzWorld::GameLevel& level, Vec2<int32_t> tile);

        KzWorld::Item make(int32_t baseId) const { return itemFactory.generateBaseItem(KzWorld::ItemId(baseId)); }

        /// The text of whatever `write` saves.
        template <typename Write> static std::string saveText(Write&& write)
        {
            return Fixtures::savedText<KzSaveGame::GameSaver>(std::forward<Write>(write));
        }

        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager threadManager;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::ScopedFakeRenderer renderer;
        KzWorld::ItemFactory itemFactory{tables(), Random::DummyRng::instance};
        KzWorld::PlayerFactory playerFactory{tables(), itemFactory};
        std::unique_ptr<KzWorld::World> world;

    private:
        Fixtures::TempDir mDir;
        std::filesystem::path mPreviousDirectory;
    };
}
