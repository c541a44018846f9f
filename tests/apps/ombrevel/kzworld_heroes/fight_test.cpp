#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <apps/ombrevel/kzworld/playerinput.h>

namespace
{
    using namespace HeroTest;
    using KzWorld::PlayerClass;
    using KzWorld::PlayerInput;
    using KzWorld::World;

    struct FightResult
    {
        std::string saved;
        int64_t ticks = 0;
        bool heroDied = false;
        bool monsterDied = false;
    };

    class FightTest : public HeroWorld
    {
    protected:
        /// A warrior with his kit and a monster on a small level, in a world
        /// seeded with `seed`.
        void setUpFight(uint32_t seed, const std::string& monsterName)
        {
            // Sprite lengths as the animations need them: the monster lands its
            // blow on frame 8 of 12, the hero on the last of 16.
            const std::string folder = tables().getMonster(monsterName).cl2Path;
            for (char letter : {'w', 'n', 'd', 'h'})
                renderer.services.setAnimLength(KzWorld::Monster::spritePath(folder, letter), 8);
            renderer.services.setAnimLength(KzWorld::Monster::spritePath(folder, 'a'), 12);
            for (const char* animation : {"aw", "as", "ht", "bl"})
                renderer.services.setAnimLength(std::string("plrgfx/Warrior/wld/wld") + animation + ".cl2", 8);
            renderer.services.setAnimLength("plrgfx/Warrior/wld/wldat.cl2", 16);

            // A whole game's slots: the town, the level of the fight, and levels
            // not made yet.
            newWorld(seed);
            addLevel(0);
            KzWorld::GameLevel& level = addLevel(1, openPlan(8, 8));
            for (size_t index = 2; index < World::levelSlotCount; index++)
                world->insertLevel(index, nullptr);
            KzWorld::Player& hero = addPlayer(PlayerClass::warrior, level, {3, 3});
            KzWorld::Monster& monster = addMonster(monsterName, level, {9, 8});
            world->addCurrentPlayer(&hero);
            heroId = hero.getId();
            monsterId = monster.getId();
        }

        /// The inputs of one tick: every second the hero is told to attack.
        std::vector<PlayerInput> inputsFor(const World& w) const
        {
            if ((w.getCurrentTick() + 1) % 60 != 1)
                return {};
            return {PlayerInput(PlayerInput::TargetActorData{monsterId}, heroId)};
        }

        static bool fightGoesOn(const World& w, int32_t heroId, int32_t monsterId)
        {
            return !w.getActorById(heroId)->isDead() && !w.getActorById(monsterId)->isDead();
        }

        static std::string worldText(const World& w)
        {
            return saveText([&](auto& saver) { w.save(saver); });
        }

        /// Runs the fight tick by tick through the world's update until one of
        /// them dies (and a few ticks more, for the corpse and its drop), then
        /// saves the whole world.
        FightResult fight(uint32_t seed, const std::string& monsterName)
        {
            setUpFight(seed, monsterName);
            FightResult result;
            for (; result.ticks < 20000 && fightGoesOn(*world, heroId, monsterId); result.ticks++)
                world->update(false, inputsFor(*world));
            for (int32_t tick = 0; tick < 30; tick++)
                world->update(false, {});
            result.heroDied = world->getActorById(heroId)->isDead();
            result.monsterDied = world->getActorById(monsterId)->isDead();
            result.saved = worldText(*world);
            return result;
        }

        int32_t heroId = -1;
        int32_t monsterId = -1;
    };

    TEST_F(FightTest, aFightRunsTheSameFromTheSameSeedAndInputs)
    {
        // The hound falls to the warrior; the king of the deep levels kills him.
        for (const char* monster : {"Ashen Hound", "Hollow King"})
        {
            FightResult first = fight(1234, monster);
            FightResult second = fight(1234, monster);
            ASSERT_TRUE(first.heroDied || first.monsterDied) << monster << ": nobody died in " << first.ticks;
            EXPECT_EQ(first.heroDied, std::string(monster) == "Hollow King");
            EXPECT_EQ(first.ticks, second.ticks) << monster;
            EXPECT_EQ(first.heroDied, second.heroDied) << monster;
            EXPECT_EQ(first.saved, second.saved) << monster;

            FightResult other = fight(4321, monster);
            EXPECT_NE(other.saved, first.saved) << monster;
        }
    }

    TEST_F(FightTest, aFightSavedHalfWayAndLoadedGoesOnExactlyAsTheOriginal)
    {
        setUpFight(99, "Ashen Hound");
        for (int32_t tick = 0; tick < 150; tick++)
            world->update(false, inputsFor(*world));
        ASSERT_TRUE(fightGoesOn(*world, heroId, monsterId));

        std::string saved = worldText(*world);
        Serial::TextReadStream stream(saved);
        KzSaveGame::GameLoader loader(stream);
        std::unique_ptr<World> copy = world->loadReplacement(loader);
        copy->setFirstPlayerAsCurrent();
        ASSERT_EQ(worldText(*copy), saved);

        int64_t ticks = 0;
        for (; ticks < 20000 && fightGoesOn(*world, heroId, monsterId); ticks++)
        {
            std::vector<PlayerInput> inputs = inputsFor(*world);
            world->update(false, inputs);
            copy->update(false, inputs);
            ASSERT_EQ(worldText(*copy), worldText(*world)) << "after " << ticks << " more ticks";
        }
        EXPECT_FALSE(fightGoesOn(*copy, heroId, monsterId));
    }

    TEST_F(FightTest, aHeroThatKillsAMonsterGainsItsExperience)
    {
        // The warrior outclasses a bat of the first levels: level 2, worth 100.
        FightResult result = fight(77, "Marsh Bat");
        ASSERT_TRUE(result.monsterDied);
        EXPECT_FALSE(result.heroDied);
        KzWorld::Player& hero = *world->getPlayers().front();
        EXPECT_EQ(hero.mStats.mExperience, 100 + 10);
    }
}
