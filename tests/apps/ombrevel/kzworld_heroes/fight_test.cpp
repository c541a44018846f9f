#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/random/rng.h>

namespace
{
    using namespace HeroTest;
    using KzWorld::PlayerClass;
    using KzWorld::PlayerInput;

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
        /// A warrior with his kit and a monster on a small level; every second
        /// the warrior is told to attack the monster, and the level runs tick by
        /// tick as the world runs it, until one of them dies or time runs out.
        /// The result holds the level and the main generator as saved then.
        FightResult fight(uint32_t seed, const std::string& monsterName)
        {
            newWorld(seed);
            // Sprite lengths as the animations need them: the monster lands its
            // blow on frame 8 of 12, the hero on the last of 16.
            const std::string folder = tables().getMonster(monsterName).cl2Path;
            for (char letter : {'w', 'n', 'd', 'h'})
                renderer.services.setAnimLength(KzWorld::Monster::spritePath(folder, letter), 8);
            renderer.services.setAnimLength(KzWorld::Monster::spritePath(folder, 'a'), 12);
            for (const char* animation : {"aw", "as", "ht", "bl", "dt"})
                renderer.services.setAnimLength(std::string("plrgfx/Warrior/wld/wld") + animation + ".cl2", 8);
            renderer.services.setAnimLength("plrgfx/Warrior/wld/wldat.cl2", 16);
            KzWorld::GameLevel& level = addLevel(1, openPlan(8, 8));
            KzWorld::Player& hero = addPlayer(PlayerClass::warrior, level, {3, 3});
            KzWorld::Monster& monster = addMonster(monsterName, level, {9, 8});
            world->addCurrentPlayer(&hero);

            FightResult result;
            for (; result.ticks < 20000 && !hero.isDead() && !monster.isDead(); result.ticks++)
            {
                world->advanceTick();
                if (world->getCurrentTick() % 60 == 1)
                {
                    PlayerInput attack(PlayerInput::TargetActorData{monster.getId()}, hero.getId());
                    static_cast<KzWorld::PlayerBehaviour&>(*hero.getBehaviour()).addInput(attack);
                }
                level.update(false);
            }
            // A few more ticks let the corpse and its drop settle.
            for (int32_t tick = 0; tick < 30; tick++)
            {
                world->advanceTick();
                level.update(false);
            }
            result.heroDied = hero.isDead();
            result.monsterDied = monster.isDead();
            result.saved = saveText(
                [&](auto& saver)
                {
                    level.save(saver);
                    world->getRng().save(saver);
                });
            return result;
        }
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

    TEST_F(FightTest, aHeroThatKillsAMonsterGainsItsExperience)
    {
        // The warrior outclasses a bat of the first levels.
        FightResult result = fight(77, "Marsh Bat");
        ASSERT_TRUE(result.monsterDied);
        EXPECT_FALSE(result.heroDied);
        KzWorld::Player& hero = *world->getPlayers().front();
        EXPECT_EQ(hero.mStats.mExperience, 100 + 10);
    }
}
