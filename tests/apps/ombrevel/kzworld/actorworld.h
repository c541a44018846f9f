#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/doubles/scriptedrng.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/gridlevel.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/savetext.h>

#include <gtest/gtest.h>

// A small world for the suites of actors, levels, floor items and missiles:
// the synthetic tables (with a few spell and missile rows of their own) behind
// a fake engine, a fake sprite registry, a recorded sound queue, a main
// generator whose draws the test scripts, and levels drawn as text.

namespace ActorTest
{
    using KzWorld::Actor;
    using KzWorld::GameLevel;
    using KzWorld::MissileId;
    using KzWorld::SpellId;

    // Rows added to the synthetic tables.
    constexpr SpellId threeMissileSpell = SpellId(40); ///< missiles 1, 5 and 13
    constexpr SpellId ruleLessSpell = SpellId(41);     ///< missile 2, which has no rules
    constexpr SpellId shortOfFilesSpell = SpellId(42); ///< missile 27, whose row here has one file
    constexpr SpellId unknownSpell = SpellId(99);
    constexpr MissileId firebolt = MissileId(1);
    constexpr MissileId firewall = MissileId(5);
    constexpr MissileId aura = MissileId(13);
    constexpr MissileId shard = MissileId(27);
    constexpr MissileId stormWall = MissileId(38); ///< a fire wall with an impact sound

    inline const DiabloExe::DiabloExe& tables()
    {
        static std::unique_ptr<DiabloExe::DiabloExe> exe = []
        {
            Fixtures::FakeExe fake = Fixtures::syntheticExe();
            // Missile 2 has data and graphics but no rules; 27 keeps its rules
            // and loses fifteen of its sixteen files.
            Fixtures::FakeMissileGraphics ruleLess;
            ruleLess.id = 2;
            ruleLess.numAnimationFiles = 1;
            ruleLess.filename = "Ruleless";
            fake.missileGraphics.push_back(ruleLess);
            Fixtures::FakeMissileData ruleLessData;
            ruleLessData.id = 2;
            ruleLessData.graphicsId = 2;
            fake.missileData.push_back(ruleLessData);
            for (auto& row : fake.missileGraphics)
            {
                if (row.id == 27)
                    row.numAnimationFiles = 1;
            }
            // A fire wall that sounds when it burns out on a wall.
            for (auto& row : fake.missileData)
            {
                if (row.id == 38)
                    row.impactSound = 16;
            }

            auto spell = [](uint8_t id, const std::string& name, uint8_t type, std::array<uint8_t, 3> missiles)
            {
                Fixtures::FakeSpell row;
                row.id = id;
                row.name = name;
                row.secondName = name;
                row.type = type;
                row.sound = 19;
                row.missiles = missiles;
                return row;
            };
            fake.spells.push_back(spell(40, "Triple", 0, {1, 5, 13}));
            fake.spells.push_back(spell(41, "Ruleless", 1, {2, 0, 0}));
            fake.spells.push_back(spell(42, "Short", 2, {0, 0, 27}));
            return Fixtures::loadTables(fake);
        }();
        return *exe;
    }

    /// An actor whose derived statistics, critical hits and weapon the test sets.
    class Fighter : public Actor
    {
    public:
        explicit Fighter(KzWorld::World& world)
            : Actor(world, "fighter/walk.cl2", "fighter/idle.cl2", "fighter/die.cl2")
        {
            if (KzRender::Renderer* renderer = KzRender::Renderer::get())
            {
                mAnimation.setAnimationSprites(KzWorld::AnimState::attack, renderer->loadImage("fighter/attack.cl2"));
                mAnimation.setAnimationSprites(KzWorld::AnimState::hit, renderer->loadImage("fighter/hit.cl2"));
                mAnimation.setAnimationSprites(KzWorld::AnimState::block, renderer->loadImage("fighter/block.cl2"));
                for (auto state : {KzWorld::AnimState::fireSpell, KzWorld::AnimState::lightningSpell,
                                   KzWorld::AnimState::otherSpell})
                    mAnimation.setAnimationSprites(state, renderer->loadImage("fighter/cast.cl2"));
            }
            stats.maxLife = 100;
            heal();
        }

        void calculateStats(KzWorld::LiveActorStats& out, const KzWorld::ActorStats&) const override { out = stats; }
        bool canCriticalHit() const override { return critical; }
        KzWorld::DamageType getMeleeDamageType() const override { return weapon; }
        void onEnemyKilled(Actor* enemy) override { killed.push_back(enemy); }

        KzWorld::LiveActorStats stats;
        bool critical = false;
        KzWorld::DamageType weapon = KzWorld::DamageType::none;
        std::vector<Actor*> killed;
    };

    class ActorWorldTest : public testing::Test
    {
    protected:
        ActorWorldTest()
        {
            engine.tables = &tables();
            // Frame counts: an attack of 4 frames, a cast of 5, hit and block of 2.
            renderer.services.setAnimLength("fighter/walk.cl2", 8);
            renderer.services.setAnimLength("fighter/idle.cl2", 4);
            renderer.services.setAnimLength("fighter/die.cl2", 6);
            renderer.services.setAnimLength("fighter/attack.cl2", 4);
            renderer.services.setAnimLength("fighter/hit.cl2", 2);
            renderer.services.setAnimLength("fighter/block.cl2", 2);
            renderer.services.setAnimLength("fighter/cast.cl2", 5);
            world = makeWorld(rng);
        }

        /// A world over a scripted main generator.
        static std::unique_ptr<KzWorld::World> makeWorld(TestDoubles::ScriptedRng*& script)
        {
            auto main = std::make_unique<TestDoubles::ScriptedRng>();
            script = main.get();
            return std::make_unique<KzWorld::World>(tables(), std::move(main),
                                                    std::make_unique<TestDoubles::ScriptedRng>());
        }

        /// A level of the rows in the world's slot `index`.
        GameLevel& addLevel(const std::vector<std::string>& rows, size_t index = 1)
        {
            world->insertLevel(index, std::make_unique<GameLevel>(*world, Fixtures::GridLevels::make(rows), index));
            return *world->getLevel(index);
        }

        GameLevel& addOpenLevel(int32_t width, int32_t height, size_t index = 1)
        {
            return addLevel(std::vector<std::string>(size_t(height), std::string(size_t(width), '.')), index);
        }

        /// A new actor of type T teleported onto the level's tile, facing south.
        template <typename T = Fighter, typename... Args> T& spawn(GameLevel& level, Vec2<int32_t> tile, Args&&... args)
        {
            auto actor = std::make_unique<T>(*world, std::forward<Args>(args)...);
            T* raw = actor.release();
            raw->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
            return *raw;
        }

        /// One tick of the world's clock and of the level.
        void tick(GameLevel& level, int32_t ticks = 1)
        {
            for (int32_t i = 0; i < ticks; i++)
            {
                world->advanceTick();
                level.update(false);
            }
        }

        /// Scripts the next draws of the main generator.
        void script(std::initializer_list<int32_t> values) { rng->values.insert(rng->values.end(), values); }

        Fixtures::GridLevels levels;
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager threads;
        TestDoubles::ScopedFakeRenderer renderer;
        TestDoubles::ScriptedRng* rng = nullptr;
        std::unique_ptr<KzWorld::World> world;
    };

    /// The text of whatever `write` saves.
    template <typename Write> std::string saveText(Write&& write)
    {
        return Fixtures::savedText<KzSaveGame::GameSaver>(std::forward<Write>(write));
    }

    /// Saves are long: a failure names the first line that differs, not both texts.
    inline testing::AssertionResult sameText(const std::string& actual, const std::string& expected)
    {
        size_t line = 1;
        size_t i = 0;
        for (; i < actual.size() && i < expected.size() && actual[i] == expected[i]; i++)
        {
            if (actual[i] == '\n')
                line++;
        }
        if (i == actual.size() && i == expected.size())
            return testing::AssertionSuccess();
        auto lineAt = [&](const std::string& text)
        {
            size_t start = text.rfind('\n', i == 0 ? 0 : i - 1);
            start = start == std::string::npos ? 0 : start + 1;
            return text.substr(start, text.find('\n', start) - start);
        };
        return testing::AssertionFailure()
               << "line " << line << ": \"" << lineAt(actual) << "\" instead of \"" << lineAt(expected) << "\"";
    }

    inline std::string saveLevel(const GameLevel& level)
    {
        return saveText([&](KzSaveGame::GameSaver& saver) { level.save(saver); });
    }

    /// Loads a saved level into slot `index` of `world` as the world's load does:
    /// the level's own read, then the fix-ups.
    inline GameLevel& loadLevel(KzWorld::World& world, const std::string& saved, size_t index = 1)
    {
        Serial::TextReadStream stream(saved);
        KzSaveGame::GameLoader loader(stream);
        loader.currentlyLoadingWorld = &world;
        world.insertLevel(index, std::make_unique<GameLevel>(world, loader));
        loader.runFunctionsToRunAtEnd();
        loader.currentlyLoadingWorld = nullptr;
        return *world.getLevel(index);
    }
}
