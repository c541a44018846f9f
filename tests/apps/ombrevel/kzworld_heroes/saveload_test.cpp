/*
 * Round-trips a game level holding one rogue player and one monster through the text save format,
 * and checks that hand-edited saves with bad contents throw Serial::LoadError. The fixture builds
 * the level in a world seeded 11 and saves it with levelText. load reads the text back into a
 * fresh world seeded 99, setting the loader's world before it constructs the level and running the
 * loader's end functions last. Failure tests change one exact fragment of the saved text with
 * edited and expect the load to throw. The last test shows that saving an uninitialised player is
 * fatal.
 */
#include <tests/apps/ombrevel/kzworld_heroes/heroworld.h>

#include <components/serial/loader.h>

namespace
{
    using namespace HeroTest;
    using KzWorld::Monster;
    using KzWorld::Player;
    using KzWorld::PlayerBehaviour;
    using KzWorld::PlayerClass;

    /// `text` with its first `from` replaced by `to`; fails the test when
    /// `from` is not there.
    std::string edited(std::string text, const std::string& from, const std::string& to)
    {
        // Only the first match is replaced, so each fragment passed in must be specific enough to
        // hit the intended field.
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // On a miss the test is already marked failed, and the text comes back unchanged.
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    class SaveLoadTest : public HeroWorld
    {
    protected:
        SaveLoadTest()
        {
            newWorld(11);
            // Gives the rogue's attack sprite 18 frames; the first test expects a melee attack
            // frame of 17 with this length.
            renderer.services.setAnimLength("plrgfx/Rogue/rlb/rlbat.cl2", 18);
            level = &addLevel(1);
            monster = &addMonster("Gloom Wisp", *level, {5, 5});
            player = &addPlayer(PlayerClass::rogue, *level, {7, 7});
        }

        std::string levelText(const KzWorld::GameLevel& saved) const
        {
            return saveText([&](auto& saver) { saved.save(saver); });
        }

        /// A new world holding the level read from `text` in slot 1, as a world
        /// load does it: the level first, the links once everything is read.
        std::unique_ptr<KzWorld::World> load(const std::string& text) const
        {
            // The seed differs from the fixture's 11, so values that match after loading come from
            // the saved text.
            auto loaded = std::make_unique<KzWorld::World>(tables(), 99);
            Serial::TextReadStream stream(text);
            KzSaveGame::GameLoader loader(stream);
            loader.currentlyLoadingWorld = loaded.get();
            // The loader's world is set before this call because the level is read from the loader
            // while it is being constructed.
            loaded->insertLevel(1, std::make_unique<KzWorld::GameLevel>(*loaded, loader));
            loader.runFunctionsToRunAtEnd();
            return loaded;
        }

        KzWorld::GameLevel* level = nullptr;
        Monster* monster = nullptr;
        Player* player = nullptr;
    };

    TEST_F(SaveLoadTest, playersAndMonstersLoadAsTheyWereSaved)
    {
        ASSERT_EQ(player->mMeleeAttackFrame, 17);
        PlayerBehaviour& behaviour = static_cast<PlayerBehaviour&>(*player->getBehaviour());
        // Setting these fields before saving means that a field the save drops or the load ignores
        // shows up in the text comparison or in the field checks below.
        behaviour.mActiveSpell = KzWorld::SpellId(6);
        behaviour.mSpellHotkey = {KzWorld::SpellId(1), KzWorld::SpellId::none, KzWorld::SpellId(20),
                                  KzWorld::SpellId(24)};
        static_cast<KzWorld::BasicMonsterBehaviour&>(*monster->getBehaviour()).mTicksSinceLastAction = 42;
        player->mStats.mExperience = 1234;
        // What waits for the next tick, and the engine's flag.
        player->mInvuln = true;
        player->mPendingSpell = std::pair(KzWorld::SpellId(6), Vec2<int32_t>(9, 4));
        monster->forceAttack({6, 6});

        std::string saved = levelText(*level);
        // Only the sprite requests made after this point, during the load, are checked at the end.
        size_t requestsBefore = renderer.services.requests.size();
        std::unique_ptr<KzWorld::World> loaded = load(saved);
        KzWorld::GameLevel& copy = *loaded->getLevel(1);
        // Saving the loaded copy must give exactly the same text.
        EXPECT_EQ(levelText(copy), saved);

        auto* loadedMonster = dynamic_cast<Monster*>(copy.getActorById(monster->getId()));
        auto* loadedPlayer = dynamic_cast<Player*>(copy.getActorById(player->getId()));
        ASSERT_TRUE(loadedMonster);
        ASSERT_TRUE(loadedPlayer);
        EXPECT_EQ(loadedMonster->mMeleeAttackFrame, monster->mMeleeAttackFrame);
        EXPECT_EQ(loadedPlayer->mMeleeAttackFrame, player->mMeleeAttackFrame);
        EXPECT_EQ(loadedMonster->mSoundPath, monster->mSoundPath);
        EXPECT_EQ(loadedMonster->mStats.getCalculatedStats().meleeToHit,
                  monster->mStats.getCalculatedStats().meleeToHit);
        EXPECT_EQ(loadedPlayer->getClass(), PlayerClass::rogue);
        EXPECT_TRUE(loadedPlayer->mPlayerInitialised);
        EXPECT_EQ(loadedPlayer->mName, "Player");
        // The player must also be back in the new world's player list, not only in the level.
        ASSERT_EQ(loaded->getPlayers().size(), 1u);
        EXPECT_EQ(loaded->getPlayers()[0], loadedPlayer);
        EXPECT_EQ(loadedPlayer->mMoveHandler.getSpeed(), player->mMoveHandler.getSpeed());
        EXPECT_EQ(loadedPlayer->mMoveHandler.getPathRateTicks(), 6);
        EXPECT_TRUE(loadedPlayer->mInvuln);
        EXPECT_FALSE(loadedMonster->mInvuln);
        EXPECT_EQ(loadedPlayer->mPendingSpell, player->mPendingSpell);
        EXPECT_EQ(loadedMonster->mForceAttack, monster->mForceAttack);
        EXPECT_FALSE(loadedPlayer->mForceAttack);
        EXPECT_FALSE(loadedMonster->mPendingSpell);

        // The sprites are asked for again under the same paths.
        std::vector<std::string> again(renderer.services.requests.begin() + std::ptrdiff_t(requestsBefore),
                                       renderer.services.requests.end());
        // Both paths must appear among the requests made during the load, so loading asks for the
        // actors' sprites again.
        EXPECT_NE(std::find(again.begin(), again.end(), "monsters/wisp/wispa.cl2"), again.end());
        EXPECT_NE(std::find(again.begin(), again.end(), "plrgfx/Rogue/rlb/rlbas.cl2"), again.end());
    }

    TEST_F(SaveLoadTest, anUnknownMonsterNameIsAFailedLoad)
    {
        // Each STRING line gives the length of the text after it, 10 for Gloom Wisp and 6 for
        // Nobody, so the edited save stays readable and only the name is unknown.
        std::string saved = edited(levelText(*level), "STRING 10\nGloom Wisp\n", "STRING 6\nNobody\n");
        EXPECT_THROW(load(saved), Serial::LoadError);
    }

    TEST_F(SaveLoadTest, anUnknownPlayerClassIsAFailedLoad)
    {
        for (const char* value : {"3", "-1"})
        {
            // The I32 just before the end of the Player category holds the rogue's class; 3 is one
            // past the three classes and -1 is below them.
            std::string saved = edited(levelText(*level), "    I32 1\n  CATEGORY_END Player",
                                       std::string("    I32 ") + value + "\n  CATEGORY_END Player");
            EXPECT_THROW(load(saved), Serial::LoadError) << value;
        }
    }

    TEST_F(SaveLoadTest, aMonsterOnNoLevelIsAFailedLoad)
    {
        // Anchored on the category header so that only the first I32 of the monster's movement
        // handler changes, from 1, the level number the fixture used, to -1.
        std::string saved = edited(levelText(*level), "CATEGORY MovementHandler\n        I32 1\n",
                                   "CATEGORY MovementHandler\n        I32 -1\n");
        EXPECT_THROW(load(saved), Serial::LoadError);
    }

    TEST_F(SaveLoadTest, aPlayerBehaviourDrivingAMonsterIsAFailedLoad)
    {
        // Replaces the monster's behaviour tag and body with a player behaviour tag and the five
        // I32 values a player behaviour saves, with correct string lengths (23 and 15), so only
        // the kind of behaviour is wrong.
        std::string saved = edited(levelText(*level),
                                   "STRING 23\nbasic-monster-behaviour\n"
                                   "      CATEGORY BasicMonsterBehaviour\n        I64 0\n"
                                   "      CATEGORY_END BasicMonsterBehaviour\n",
                                   "STRING 15\nplayerBehaviour\n      I32 0\n      I32 0\n      I32 0\n      I32 0\n"
                                   "      I32 0\n");
        EXPECT_THROW(load(saved), Serial::LoadError);
    }

    TEST_F(SaveLoadTest, aPlayerWithoutItsPlayerBehaviourIsAFailedLoad)
    {
        // The player's saved behaviour is a true flag, its tag and five I32 values; it is replaced
        // either by a null behaviour tag or by a false flag with nothing after it.
        const std::string behaviour = "BOOL true\n      STRING 15\nplayerBehaviour\n      I32 0\n      I32 0\n"
                                      "      I32 0\n      I32 0\n      I32 0\n";
        for (const char* replacement : {"BOOL true\n      STRING 14\nnull-behaviour\n", "BOOL false\n"})
            EXPECT_THROW(load(edited(levelText(*level), behaviour, replacement)), Serial::LoadError) << replacement;
    }

    TEST_F(SaveLoadTest, aWaitingSpellTheTablesCannotCastIsAFailedLoad)
    {
        // Spell 2 has no row in the tables.
        player->mPendingSpell = std::pair(KzWorld::SpellId(1), Vec2<int32_t>(9, 4));
        const std::string saved = levelText(*level);
        // The unedited save must load, so the throw below comes from the spell id alone.
        EXPECT_NO_THROW(load(saved));
        // The fragment runs from the waiting-spell flag to its x of 9, so only the spell id
        // changes, from 1 to 2.
        EXPECT_THROW(
            load(edited(saved, "BOOL true\n      I32 1\n      I32 9\n", "BOOL true\n      I32 2\n      I32 9\n")),
            Serial::LoadError);
    }

    TEST_F(SaveLoadTest, anIncompletePlayerMustNotBeSaved)
    {
        player->mPlayerInitialised = false;
        // The expected message names the flag, so saving must check it and abort rather than write
        // a partial player.
        EXPECT_DEATH(levelText(*level), "mPlayerInitialised");
        // The death happened in a child process, so the flag is still false here and is set back
        // for the rest of the test.
        player->mPlayerInitialised = true;
    }
}
