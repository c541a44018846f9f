/*
 * Exercises loading of saved world text: a round trip of the compact game, relinking of targets
 * and missiles once the whole stream is read, cut streams, and many regex edits of the save that
 * must each end in Serial::LoadError. The fixture builds the compact game once into `compact`, and
 * every test loads copies or edits of that text through `load`. `expectFailedLoad` also checks
 * that the running `game.world` saves to the same text before and after each attempt. The last
 * tests cover missing level files, an in-place load that fails halfway and a replacement load
 * beside a running world.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <functional>
#include <regex>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <components/serial/textstream.h>

namespace
{
    using namespace WorldTest;
    using KzWorld::World;

    /// `text` with the first match of `pattern` replaced by `replacement`
    /// (which may name the pattern's groups as $1 ...); fails the test when
    /// nothing matches, so that an edit never silently stops corrupting.
    std::string edited(const std::string& text, const std::string& pattern, const std::string& replacement)
    {
        // The search runs first so that an absent pattern is reported and the text comes back
        // unchanged; the callers' ASSERT_NE against the original then stops the test.
        std::regex expression(pattern);
        if (!std::regex_search(text, expression))
        {
            ADD_FAILURE() << "no match for " << pattern;
            return text;
        }
        // format_first_only rewrites only the first match, so an edit of a repeated record touches
        // one instance. Replacements write `$01` before digits because `$017` is group 1 followed
        // by 7, where `$17` would name group 17.
        return std::regex_replace(text, expression, replacement, std::regex_constants::format_first_only);
    }

    struct Corruption
    {
        // Label printed with any failure for this corruption.
        const char* what;
        // Turns the compact save text into the damaged text to load.
        std::function<std::string(const std::string&)> edit;
    };

    /// A player's body from its name on: noclip, gone from the tile map, the
    /// number of menu texts, then its target's type.
    const std::string playerTarget = R"((STRING 6\nPlayer\n\s+BOOL \w+\n\s+BOOL \w+\n\s+U32 0\n\s+U8 )";

    class LoadTest : public WorldFixture
    {
    protected:
        // `compact` is the save text of the game built here. Every test starts from it, while
        // game.world keeps running as the world that failed loads must not touch.
        LoadTest() { compact = buildCompactGame(game); }

        /// Loads the text into a replacement world and expects it to fail;
        /// the running world stays exactly as it was.
        void expectFailedLoad(const std::string& text, const std::string& what)
        {
            // Saved before the attempt, so a load that writes into the running world shows up as a
            // difference.
            const std::string before = saveText(*game.world);
            try
            {
                std::unique_ptr<World> loaded = load(game, text);
                // Reaching here means the damaged text was accepted. Only Serial::LoadError is
                // caught; any other exception escapes the test.
                ADD_FAILURE() << what << ": loaded";
            }
            catch (const Serial::LoadError&)
            {
            }
            ASSERT_EQ(firstDifference(before, saveText(*game.world)), "") << what;
        }

        std::string compact;
    };

    TEST_F(LoadTest, theCompactGameLoadsAndSavesToTheSameText)
    {
        std::unique_ptr<World> loaded = load(game, compact);
        // Saving the loaded world must give back, byte for byte, the text it came from.
        EXPECT_EQ(firstDifference(compact, saveText(*loaded)), "");
        EXPECT_EQ(loaded->getPlayers().size(), 2u);
        // The links were made again: the Rogue's target and bolt.
        const KzWorld::Player& rogue = *loaded->getPlayers()[1];
        // Slot 1 is the Rogue. Its target must resolve to an actor on its own level, and its first
        // missile must point back at it.
        ASSERT_EQ(rogue.mTarget.getType(), KzWorld::Target::Type::Actor);
        EXPECT_EQ(rogue.mTarget.get<KzWorld::Actor*>()->getLevel(), rogue.getLevel());
        ASSERT_FALSE(rogue.getMissiles().empty());
        EXPECT_EQ(rogue.getMissiles().front()->getCreator(), &rogue);
    }

    TEST_F(LoadTest, aTargetOnALevelLaterInTheStreamIsLinkedOnceEverythingIsRead)
    {
        // The Warrior in the town (slot 0) aims at the monster of level 1.
        KzWorld::Player& warrior = *game.world->getPlayers()[0];
        std::vector<KzWorld::Actor*> dungeon;
        game.world->getLevel(1)->getActors(dungeon);
        KzWorld::Actor* monster = dungeon.front();
        ASSERT_EQ(monster->getTypeId(), "monster");
        // Set directly so that the saved target refers to an actor written later in the stream
        // than the Warrior.
        warrior.mTarget = KzWorld::Target(monster);

        std::string text = saveText(*game.world);
        std::unique_ptr<World> loaded = load(game, text);
        const KzWorld::Player& copy = *loaded->getPlayers()[0];
        ASSERT_EQ(copy.mTarget.getType(), KzWorld::Target::Type::Actor);
        const KzWorld::Actor* aimed = copy.mTarget.get<KzWorld::Actor*>();
        // The link must reach the loaded world's actor with the same id, not the original monster.
        EXPECT_EQ(aimed, loaded->getActorById(monster->getId()));
        EXPECT_EQ(aimed->getLevel(), loaded->getLevel(1));
        EXPECT_EQ(firstDifference(text, saveText(*loaded)), "");
    }

    TEST_F(LoadTest, aStreamCutAtAnyLineIsAFailedLoadAndCutsInsideALineNeverHarm)
    {
        // `at` is 0 at first and then each byte just after a newline, so every prefix ending on a
        // whole line is tried, starting with the empty text.
        for (size_t at = 0; at + 1 < compact.size(); at = compact.find('\n', at) + 1)
        {
            try
            {
                // A prefix ending on a line boundary has lost whole records and must be rejected.
                load(game, compact.substr(0, at));
                ADD_FAILURE() << "a stream cut at byte " << at << " loaded";
            }
            catch (const Serial::LoadError&)
            {
            }
            // A cut inside a record may still read as a (shorter) value.
            try
            {
                // Either outcome passes here; only a crash or an exception other than LoadError
                // fails the test.
                load(game, compact.substr(0, at + 1));
            }
            catch (const Serial::LoadError&)
            {
            }
        }
        // None of the attempts may have touched the running world.
        EXPECT_EQ(firstDifference(compact, saveText(*game.world)), "");
    }

    TEST_F(LoadTest, damagedOrForeignSavesAreFailedLoads)
    {
        // Real ids of both heroes, as text, for the corruptions that plant an existing id.
        const int32_t warrior = game.world->getPlayers()[0]->getId();
        const int32_t rogue = game.world->getPlayers()[1]->getId();
        const std::string w = std::to_string(warrior);
        const std::string r = std::to_string(rogue);

        // The patterns follow the compact save's layout: `U32 17` then `I32 0` is the slot count
        // and the first slot key, and `I32 16` then `BOOL false` is the last slot with nothing in
        // it. Name swaps keep the STRING length (playez for player), so only the id is unknown.
        const Corruption corruptions[] = {
            {"a negative tick counter",
             [](const auto& t) { return edited(t, R"(\nI64 \d+\nU32 17\n)", "\nI64 -5\nU32 17\n"); }},
            {"sixteen slots", [](const auto& t) { return edited(t, R"(\nU32 17\nI32 0\n)", "\nU32 16\nI32 0\n"); }},
            {"eighteen slots", [](const auto& t) { return edited(t, R"(\nU32 17\nI32 0\n)", "\nU32 18\nI32 0\n"); }},
            {"a huge slot count",
             [](const auto& t) { return edited(t, R"(\nU32 17\nI32 0\n)", "\nU32 4294967295\nI32 0\n"); }},
            {"slot key 17",
             [](const auto& t) { return edited(t, R"(\nI32 16\nBOOL false\n)", "\nI32 17\nBOOL false\n"); }},
            {"slot key -1",
             [](const auto& t) { return edited(t, R"(\nI32 16\nBOOL false\n)", "\nI32 -1\nBOOL false\n"); }},
            {"a repeated slot key",
             [](const auto& t) { return edited(t, R"(\nI32 2\nBOOL false\n)", "\nI32 3\nBOOL false\n"); }},
            {"a level whose index differs from its key", [](const auto& t)
             { return edited(t, R"(CATEGORY_END Level\n  I32 1\n)", "CATEGORY_END Level\n  I32 2\n"); }},
            {"an empty town slot",
             [](const auto& t)
             {
                 // The whole town section goes (a pattern over it would recurse too deep).
                 size_t start = t.find("I32 0\nBOOL true\n");
                 // Cuts from slot 0's key through the end of its GameLevel category and puts back
                 // key 0 marked empty. 23 is the length of "CATEGORY_END GameLevel\n", so the kept
                 // text resumes just after that line.
                 size_t end = t.find("CATEGORY_END GameLevel\n", start);
                 EXPECT_NE(end, std::string::npos);
                 return t.substr(0, start) + "I32 0\nBOOL false\n" + t.substr(end + 23);
             }},
            {"an unknown class for the next join",
             [](const auto& t) { return edited(t, R"((\nI32 16\nBOOL false\nI32 \d+\n)U8 \d+\n)", "$1U8 3\n"); }},
            {"an unknown actor type id",
             [](const auto& t) { return edited(t, "STRING 6\nplayer\n", "STRING 6\nplayez\n"); }},
            {"an unknown behaviour type id", [](const auto& t)
             { return edited(t, "STRING 23\nbasic-monster-behaviour\n", "STRING 23\nbasic-monster-behaviouz\n"); }},
            {"an unknown state type id", [](const auto& t)
             { return edited(t, "STRING 22\nactor-state-base-state\n", "STRING 22\nactor-state-base-statz\n"); }},
            {"an actor's type id where a behaviour belongs",
             [](const auto& t) { return edited(t, "STRING 23\nbasic-monster-behaviour\n", "STRING 7\nmonster\n"); }},
            {"a player driven by a behaviour that does nothing",
             [](const auto& t) {
                 // The name and the five I32 values after it become a single name, so only the
                 // kind of behaviour changes.
                 return edited(t, R"(STRING 15\nplayerBehaviour\n(\s+I32 -?\d+\n){5})", "STRING 14\nnull-behaviour\n");
             }},
            {"a monster driven by a player's behaviour",
             [](const auto& t)
             {
                 // The monster behaviour's category and its I64 are replaced by a player behaviour
                 // name followed by five zero I32 lines.
                 return edited(
                     t,
                     R"(STRING 23\nbasic-monster-behaviour\n\s+CATEGORY BasicMonsterBehaviour\n\s+I64 -?\d+\n)"
                     R"(\s+CATEGORY_END BasicMonsterBehaviour\n)",
                     "STRING 15\nplayerBehaviour\nI32 0\nI32 0\nI32 0\nI32 0\nI32 0\n");
             }},
            {"a target actor that does not exist",
             [](const auto& t) { return edited(t, playerTarget + R"(1\n\s+I32 )\d+\n)", "$019999\n"); }},
            {"an unknown kind of target", [](const auto& t) { return edited(t, playerTarget + R"()1\n)", "$017\n"); }},
            {"an unknown floor item action",
             [](const auto& t) { return edited(t, playerTarget + R"(2\n\s+U8 )\d+\n)", "$015\n"); }},
            {"a huge grid", [](const auto& t) { return edited(t, R"(\n(\s+)U32 36\n)", "\n$1U32 4294967295\n"); }},
            {"a huge name",
             [](const auto& t) { return edited(t, "STRING 12\nGrave Walker", "STRING 4294967295\nGrave Walker"); }},
            {"a huge actor count",
             [](const auto& t) { return edited(t, R"(\n  U32 \d+\n  STRING )", "\n  U32 4294967295\n  STRING "); }},
            {"an unknown monster", [](const auto& t) { return edited(t, "Grave Walker", "Grave Walkex"); }},
            {"two actors with one id",
             [r](const auto& t) {
                 // Keeps the first player's behaviour and its five I32 values, then sets the next
                 // I32 to the Rogue's id, so two actors share one id.
                 return edited(t, R"((STRING 15\nplayerBehaviour\n(?:\s+I32 -?\d+\n){5}\s+I32 )\d+\n)",
                               "$01" + r + "\n");
             }},
            {"a monster that stands on another level than the one holding it",
             [](const auto& t) {
                 // The first I32 under the monster's MovementHandler goes from 1 to 0; the next
                 // entry sets the same field to 5.
                 return edited(t, R"((CATEGORY Monster\n\s+CATEGORY Actor\n\s+CATEGORY MovementHandler\n\s+I32 )1\n)",
                               "$010\n");
             }},
            {"a monster on a level that was never made",
             [](const auto& t) {
                 return edited(t, R"((CATEGORY Monster\n\s+CATEGORY Actor\n\s+CATEGORY MovementHandler\n\s+I32 )1\n)",
                               "$015\n");
             }},
            {"a fire bolt fired by another actor",
             [w](const auto& t) { return edited(t, R"((CATEGORY Missile\n\s+I32 )\d+\n)", "$01" + w + "\n"); }},
            {"a fire bolt on a level that was never made",
             [](const auto& t) { return edited(t, R"((CATEGORY Missile\n\s+I32 \d+\n\s+I32 )1\n)", "$015\n"); }},
            {"a next actor id below the ids in use",
             [](const auto& t) { return edited(t, R"((\nI32 16\nBOOL false\nI32 )\d+\n)", "$012\n"); }},
        };
        // An edit that matched nothing returns compact itself, and the ASSERT_NE below turns that
        // into a stop instead of a pass that tests nothing.
        for (const Corruption& corruption : corruptions)
        {
            std::string text = corruption.edit(compact);
            ASSERT_NE(text, compact) << corruption.what;
            expectFailedLoad(text, corruption.what);
        }
    }

    /// `text` with `pattern` edited as `edited` does, searched from the first
    /// `anchor` on.
    std::string editedAfter(const std::string& text, const std::string& anchor, const std::string& pattern,
                            const std::string& replacement)
    {
        // The pattern only sees the text after the anchor. Because std::regex treats `^` as the
        // start of input, `^` there means the line just after the anchor; everything up to the
        // anchor is kept as it was.
        size_t at = text.find(anchor);
        if (at == std::string::npos)
        {
            ADD_FAILURE() << "no " << anchor;
            return text;
        }
        at += anchor.size();
        return text.substr(0, at) + edited(text.substr(at), pattern, replacement);
    }

    TEST_F(LoadTest, valuesThatPlayWouldOverflowAreFailedLoads)
    {
        // Largest int64_t and int32_t values as decimal text.
        const std::string int64Max = "9223372036854775807";
        const std::string int32Max = "2147483647";
        const Corruption corruptions[] = {
            {"a monster moving 6e15 raw units (6 million tiles) a second",
             [](const auto& t)
             {
                 // Group 1 keeps the BOOL line and the I64 label, and group 2 keeps the
                 // MovementHandler end, so only that I64 in the first monster changes. `$01`
                 // followed by 6000000000000000 writes 6e15.
                 return editedAfter(t, "CATEGORY Monster\n",
                                    R"((BOOL \w+\n\s+I64 )-?\d+(\n\s+CATEGORY_END MovementHandler))",
                                    "$016000000000000000$2");
             }},
            {"a monster moving more than a tile a tick",
             [](const auto& t)
             {
                 // Same field as above, set to 60000000001.
                 return editedAfter(t, "CATEGORY Monster\n",
                                    R"((BOOL \w+\n\s+I64 )-?\d+(\n\s+CATEGORY_END MovementHandler))",
                                    "$0160000000001$2");
             }},
            {"a monster moving backwards",
             [](const auto& t)
             {
                 // Same field again, set to -1.
                 return editedAfter(t, "CATEGORY Monster\n",
                                    R"((BOOL \w+\n\s+I64 )-?\d+(\n\s+CATEGORY_END MovementHandler))", "$01-1$2");
             }},
            {"a monster behaviour counter that cannot count on",
             [&](const auto& t) {
                 // `^` pins the match to the first line after the anchor, the behaviour's I64
                 // counter.
                 return editedAfter(t, "CATEGORY BasicMonsterBehaviour\n", R"(^(\s+I64 )-?\d+\n)",
                                    "$01" + int64Max + "\n");
             }},
            {"a negative monster behaviour counter", [](const auto& t)
             { return editedAfter(t, "CATEGORY BasicMonsterBehaviour\n", R"(^(\s+I64 )-?\d+\n)", "$01-1\n"); }},
            {"a world tick counter that cannot count on",
             [&](const auto& t) { return edited(t, R"(\nI64 \d+\nU32 17\n)", "\nI64 " + int64Max + "\nU32 17\n"); }},
            {"a fire bolt whose age cannot count on",
             [&](const auto& t)
             {
                 // Only the first I64 after the missile's AnimationPlayer category is changed.
                 return editedAfter(t, "CATEGORY Missile\n", R"((CATEGORY_END AnimationPlayer\n\s+I64 )\d+\n)",
                                    "$01" + int64Max + "\n");
             }},
            {"a hero's dexterity of 2^31 - 1",
             [&](const auto& t)
             {
                 // Skips four I32 lines in the first ActorStats and sets the fifth; the strength
                 // entry below sets the third to 65537.
                 return editedAfter(t, "CATEGORY ActorStats\n", R"(^((?:\s+I32 -?\d+\n){4}\s+I32 )-?\d+\n)",
                                    "$01" + int32Max + "\n");
             }},
            {"a hero's strength above the bound",
             [](const auto& t) {
                 return editedAfter(t, "CATEGORY ActorStats\n", R"(^((?:\s+I32 -?\d+\n){2}\s+I32 )-?\d+\n)",
                                    "$0165537\n");
             }},
            {"a monster's level of 2^31 - 1",
             [&](const auto& t)
             {
                 // Inside the first monster's ActorStats, the seventh I32 line is changed; the
                 // next entry writes -4 into the same line.
                 return editedAfter(t, "CATEGORY Monster\n",
                                    R"((CATEGORY ActorStats\n(?:\s+I32 -?\d+\n){6}\s+I32 )-?\d+\n)",
                                    "$01" + int32Max + "\n");
             }},
            {"a monster's negative level",
             [](const auto& t)
             {
                 return editedAfter(t, "CATEGORY Monster\n",
                                    R"((CATEGORY ActorStats\n(?:\s+I32 -?\d+\n){6}\s+I32 )-?\d+\n)", "$01-4\n");
             }},
            {"an inventory item whose corner column is 2^31 - 1",
             [&](const auto& t)
             {
                 // After the first Player name, matches an item record (BOOL true, eight I32
                 // lines, BOOL false, two U8 lines), then the I32 for the corner column. The row
                 // entry below changes the I32 after it.
                 return editedAfter(
                     t, "STRING 6\nPlayer\n",
                     R"((BOOL true\n(?:\s+I32 -?\d+\n){8}\s+BOOL false\n\s+U8 \d+\n\s+U8 \d+\n\s+I32 )-?\d+\n)",
                     "$01" + int32Max + "\n");
             }},
            {"an inventory item whose corner row is 2^31 - 1",
             [&](const auto& t)
             {
                 return editedAfter(
                     t, "STRING 6\nPlayer\n",
                     R"((BOOL true\n(?:\s+I32 -?\d+\n){8}\s+BOOL false\n\s+U8 \d+\n\s+U8 \d+\n\s+I32 -?\d+\n\s+I32 )-?\d+\n)",
                     "$01" + int32Max + "\n");
             }},
        };
        for (const Corruption& corruption : corruptions)
        {
            std::string text = corruption.edit(compact);
            ASSERT_NE(text, compact) << corruption.what;
            expectFailedLoad(text, corruption.what);
        }
    }

    TEST_F(LoadTest, aSavedWorldWithoutAPlayerIsAFailedLoad)
    {
        Peer empty;
        // A new game with no join step is saved, so the text holds no player.
        newGame(empty, 3);
        expectFailedLoad(saveText(*empty.world), "no player");
    }

    TEST_F(LoadTest, aSaveNamingLevelFilesThatDoNotExistLoadsAndRuns)
    {
        // Missing files give empty tables (every tile blocks): odd, not unsafe.
        std::string text = edited(compact, "levels/l1data/l1.til", "levels/l1data/l1.tix");
        std::unique_ptr<World> loaded = load(game, text);
        Peer peer{std::move(loaded), game.endpoint};
        // Sixty ticks on the loaded world must pass without a crash or an exception.
        for (int32_t tick = 0; tick < 60; tick++)
            step(peer);
    }

    TEST_F(LoadTest, aFailedLoadInPlaceLeavesAnEmptyWorldThatCanLoadAgain)
    {
        World& world = *game.world;
        {
            // Half of compact, cut at its middle byte, is loaded into the existing world itself
            // rather than into a replacement.
            Serial::TextReadStream stream(compact.substr(0, compact.size() / 2));
            KzSaveGame::GameLoader loader(stream);
            EXPECT_THROW(world.load(loader), Serial::LoadError);
            // The loader's pointers to the world and level it was filling are cleared even though
            // the load threw.
            EXPECT_EQ(loader.currentlyLoadingWorld, nullptr);
            EXPECT_EQ(loader.currentlyLoadingLevel, nullptr);
        }
        // The failed load leaves the world empty: no players, no current player, no level 0 and a
        // tick count of 0.
        EXPECT_TRUE(world.getPlayers().empty());
        EXPECT_EQ(world.getCurrentPlayer(), nullptr);
        EXPECT_EQ(world.getLevel(0), nullptr);
        EXPECT_EQ(world.getCurrentTick(), 0);

        Serial::TextReadStream stream(compact);
        KzSaveGame::GameLoader loader(stream);
        // The same world with a fresh loader takes the whole text. It round-trips, and the current
        // player stays null after the load.
        world.load(loader);
        EXPECT_EQ(firstDifference(compact, saveText(world)), "");
        EXPECT_EQ(world.getCurrentPlayer(), nullptr);
    }

    TEST_F(LoadTest, aReplacementLoadLeavesTheRunningWorldAndItsPointersAlone)
    {
        KzWorld::Player* current = game.world->getPlayers()[0];
        // Marked current before the replacement load, so the checks below show that the load left
        // it in place.
        game.world->addCurrentPlayer(current);
        std::unique_ptr<World> replacement = load(game, compact);
        EXPECT_EQ(game.world->getCurrentPlayer(), current);
        EXPECT_EQ(current->getLevel(), game.world->getLevel(0));
        // The replacement's players are new objects, bound to the replacement world.
        EXPECT_NE(replacement->getPlayers()[0], current);
        EXPECT_EQ(&replacement->getPlayers()[0]->getWorld(), replacement.get());
    }
}
