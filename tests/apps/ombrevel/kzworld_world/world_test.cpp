/*
 * Tests World outside the tick loop. It covers a fresh world's defaults, rounding periods to
 * ticks, assembling the town from its sector files and NPC tables, rejecting a damaged sector, and
 * the seventeen level slots with lazily made dungeon levels. It also covers setLevel, level music,
 * regenerating the smith's stock and starting a new game on a used world. The fixture builds a new
 * game with seed 7, and addHero places a rogue on a level and makes it current. Many tests compare
 * the world's save text before and after a call, or against a twin game of the same seed. This
 * proves that a call changed nothing, or that two worlds drew the same random values.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <climits>
#include <filesystem>

#include <apps/ombrevel/kzworld/storedata.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <tests/fixtures/tempdir.h>

namespace
{
    using namespace WorldTest;
    using KzWorld::GameLevel;
    using KzWorld::World;

    class WorldBasicsTest : public WorldFixture
    {
    protected:
        WorldBasicsTest() { newGame(game, 7); }

        World& world() { return *game.world; }

        /// A hero of the class standing on the tile, made current.
        KzWorld::Player& addHero(GameLevel& level, Vec2<int32_t> tile)
        {
            KzWorld::Player* player = playerFactory.create(world(), KzWorld::PlayerClass::rogue).release();
            // The hero is placed facing south before it is made current, so setLevel and
            // fillRenderState see a hero that already stands on a level.
            player->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
            world().addCurrentPlayer(player);
            return *player;
        }
    };

    TEST_F(WorldBasicsTest, aNewWorldHasNoLevelsNoPlayersTickZeroAndTheSmithsStock)
    {
        // makeWorld without generateLevels gives no town, next actor id 1 and warrior as the first
        // class, yet the smith's stock is already filled.
        std::unique_ptr<World> fresh = makeWorld(3);
        EXPECT_EQ(fresh->getCurrentTick(), 0);
        EXPECT_TRUE(fresh->getPlayers().empty());
        EXPECT_EQ(fresh->getCurrentPlayer(), nullptr);
        EXPECT_EQ(fresh->getLevel(0), nullptr);
        EXPECT_EQ(fresh->getNextActorId(), 1);
        EXPECT_EQ(fresh->getNextPlayerClass(), KzWorld::PlayerClass::warrior);
        EXPECT_FALSE(fresh->getStoreData().griswoldBasicItems.empty());
    }

    TEST_F(WorldBasicsTest, periodsTurnIntoTheNearestWholeNumberOfTicksAndAtLeastOne)
    {
        // At 60 ticks per second the result is seconds times 60, rounded to nearest, with a floor
        // of one. So 0.05 s gives 3 ticks, 0.008 s gives 0.48 and is raised to 1, and 0 s also
        // gives 1.
        const std::pair<const char*, int64_t> cases[] = {{"0", 1},    {"0.008", 1}, {"0.05", 3}, {"0.1", 6},
                                                         {"0.5", 30}, {"1", 60},    {"2.5", 150}};
        for (const auto& [seconds, ticks] : cases)
            EXPECT_EQ(World::getTicksInPeriod(FixedPoint(seconds)), ticks) << seconds;
        // One tick is exactly 1/60 in FixedPoint, which is the rate behind the table above.
        EXPECT_EQ(World::getSecondsPerTick(), FixedPoint(1) / FixedPoint(60));
    }

    TEST_F(WorldBasicsTest, theTownIsAssembledFromItsFourSectorsWithItsStairsAndNeighbours)
    {
        GameLevel* town = world().getLevel(0);
        ASSERT_NE(town, nullptr);
        EXPECT_TRUE(town->isTown());
        EXPECT_EQ(town->width(), 96);
        EXPECT_EQ(town->height(), 96);
        // The down stairs are at (25, 29) and the up stairs at (75, 68). A previous level of -1
        // means nothing lies above the town.
        EXPECT_EQ(town->downStairsPos(), Vec2<int32_t>(25, 29));
        EXPECT_EQ(town->upStairsPos(), Vec2<int32_t>(75, 68));
        EXPECT_EQ(town->getPreviousLevel(), -1);
        EXPECT_EQ(town->getNextLevel(), 1);
        EXPECT_EQ(town->getLevelMap().getTileSetPath(), "levels/towndata/town.cel");
        EXPECT_EQ(town->getLevelMap().getSpecialCelPath(), "levels/towndata/towns.cel");
        EXPECT_EQ(town->getLevelMap().getSpecialCelMap().at(357), 1);
        EXPECT_EQ(town->getLevelMap().getSpecialCelMap().at(215), 17);

        // Each sector lands in its own quarter: the outer wall and one block of
        // wall from each of sectors 4 (top left), 2 (top right), 3 (bottom left)
        // and 1 (bottom right) of the synthetic town.
        const std::pair<Vec2<int32_t>, bool> tiles[] = {
            {{0, 40}, false},  {{95, 40}, false}, {{40, 0}, false},  {{2, 2}, true},   {{34, 10}, false},
            {{50, 42}, false}, {{22, 78}, false}, {{82, 54}, false}, {{75, 68}, true}, {{25, 29}, true},
        };
        // The open tile (2, 2) and both stairs must be passable, while the map edges and the
        // sampled wall blocks must not.
        for (const auto& [tile, passable] : tiles)
            EXPECT_EQ(town->isPassable(tile, nullptr), passable) << tile.x << "," << tile.y;
    }

    TEST_F(WorldBasicsTest, everyTownNpcStandsOnItsTileFacingItsRotation)
    {
        GameLevel& town = *world().getLevel(0);
        // The tables hold eight NPCs, and the town's actors match them in the same order, index
        // for index.
        std::vector<const DiabloExe::Npc*> npcs = tables().getNpcs();
        ASSERT_EQ(npcs.size(), 8u);
        std::vector<KzWorld::Actor*> actors;
        town.getActors(actors);
        ASSERT_EQ(actors.size(), npcs.size());
        for (size_t i = 0; i < npcs.size(); i++)
        {
            const KzWorld::Actor* actor = actors[i];
            const KzWorld::Position& position = actor->mMoveHandler.getCurrentPosition();
            EXPECT_EQ(actor->mNpcId, npcs[i]->id);
            EXPECT_EQ(actor->getName(), npcs[i]->name);
            EXPECT_EQ(position.current(), Vec2<int32_t>(npcs[i]->x, npcs[i]->y));
            // Only the low byte of the table's rotation is used as the Direction8 value.
            EXPECT_EQ(position.getDirection().getDirection8(), Misc::Direction8(npcs[i]->rotation & 0xff));
            // The level's tile lookup finds each NPC, so placing it also put it on the actor map.
            EXPECT_EQ(town.getActorAt(position.current()), actor);
        }
    }

    TEST_F(WorldBasicsTest, aDamagedTownSectorIsATownDataErrorNamingItsFileAndTheWorldStaysAsItWas)
    {
        // A disk file of a sector's name comes before the archive's entry.
        struct Case
        {
            const char* sector;
            std::string header; // width, height as little-endian int16
        };
        // Each file holds only the four header bytes, which give a negative width, a negative
        // height and an oversized square as their comments say.
        const Case cases[] = {
            {"levels/towndata/sector1s.dun", std::string("\xFD\xFF\x05\x00", 4)}, // -3 x 5
            {"levels/towndata/sector4s.dun", std::string("\x05\x00\x00\x80", 4)}, // 5 x -32768
            {"levels/towndata/sector3s.dun", std::string("\x00\x7F\x00\x7F", 4)}, // 32512 x 32512
        };
        // Each failed generateLevels must leave the saved world, town included, identical to this
        // text.
        const std::string before = saveText(world());
        const std::filesystem::path previous = std::filesystem::current_path();
        for (const Case& c : cases)
        {
            Fixtures::TempDir directory;
            directory.write(c.sector, c.header);
            // The relative sector path resolves against the working directory, so the temporary
            // directory becomes the working directory for this attempt.
            std::filesystem::current_path(directory.path());
            try
            {
                world().generateLevels();
                // This line is reached only when generateLevels returned without throwing
                // TownDataError.
                ADD_FAILURE() << c.sector << ": the town was built";
            }
            catch (const KzWorld::TownDataError& error)
            {
                EXPECT_EQ(error.path(), c.sector);
                const std::string line = error.what();
                EXPECT_NE(line.find(c.sector), std::string::npos) << line;
                // The message names the file and has no line break.
                EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            }
            // The working directory is restored while the temporary directory still exists and
            // before the world is compared.
            std::filesystem::current_path(previous);
            EXPECT_EQ(firstDifference(before, saveText(world())), "") << c.sector;
        }
    }

    TEST_F(WorldBasicsTest, aGameHasSeventeenSlotsOfWhichOnlyTheTownIsMadeAtFirst)
    {
        std::string text = saveText(world());
        // The save lists 17 slots, each as an index followed by a present flag. Slot 0, the town,
        // is present, and slots 1 to 16 stay absent until first used.
        EXPECT_NE(text.find("U32 17\nI32 0\nBOOL true\n"), std::string::npos);
        for (int32_t index = 1; index <= 16; index++)
            EXPECT_NE(text.find("I32 " + std::to_string(index) + "\nBOOL false\n"), std::string::npos) << index;
    }

    TEST_F(WorldBasicsTest, aDungeonLevelIsMadeOnFirstUseAndKeptAfterwards)
    {
        std::string before = saveText(world());
        // getLevel creates a missing dungeon level on demand, links it to level 2 above and level
        // 4 below, and fills it with actors.
        GameLevel* level = world().getLevel(3);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->getLevelIndex(), 3);
        EXPECT_EQ(level->getPreviousLevel(), 2);
        EXPECT_EQ(level->getNextLevel(), 4);
        std::vector<KzWorld::Actor*> monsters;
        level->getActors(monsters);
        EXPECT_FALSE(monsters.empty());

        std::string made = saveText(world());
        EXPECT_NE(made, before);
        // A second call returns the same level object and leaves the save unchanged.
        EXPECT_EQ(world().getLevel(3), level);
        EXPECT_EQ(firstDifference(made, saveText(world())), "");
    }

    TEST_F(WorldBasicsTest, theOrderInWhichLevelsAreFirstVisitedShapesThem)
    {
        Peer other;
        newGame(other, 7);
        // Here level 1 is made first, while the other world makes level 2 first. Level 1 then
        // differs between them, so each level draws from a generator shared in visiting order.
        std::string madeFirst = saveText(*world().getLevel(1));
        other.world->getLevel(2);
        EXPECT_NE(saveText(*other.world->getLevel(1)), madeFirst);
    }

    TEST_F(WorldBasicsTest, slotsThatDoNotExistOrThatNothingCanMakeStayEmpty)
    {
        // Slot 17, and an index too large for int32, both give null.
        EXPECT_EQ(world().getLevel(17), nullptr);
        EXPECT_EQ(world().getLevel(size_t(INT32_MAX) + 1), nullptr);

        // A World built straight from the tables without a level generator still builds the town
        // from the sector files, but its dungeon slots stay empty.
        World withoutGenerator(tables(), 7);
        withoutGenerator.generateLevels();
        EXPECT_EQ(withoutGenerator.getLevel(1), nullptr);
        EXPECT_NE(withoutGenerator.getLevel(0), nullptr);
    }

    TEST_F(WorldBasicsTest, setLevelMovesTheCurrentPlayerOntoTheUpStairsAndIgnoresEverythingElse)
    {
        // Without a current player nothing moves.
        std::string before = saveText(world());
        // With no current player, setLevel does nothing at all. As the unchanged save shows, it
        // does not even create level 2.
        world().setLevel(2);
        EXPECT_EQ(firstDifference(before, saveText(world())), "");

        GameLevel& town = *world().getLevel(0);
        KzWorld::Player& player = addHero(town, {50, 50});
        // -1 and 17 are out of range, and 0 is the level the hero already stands on, so none of
        // them moves it.
        for (int32_t index : {-1, 17, 0})
        {
            world().setLevel(index);
            EXPECT_EQ(player.getLevel(), &town) << index;
            EXPECT_EQ(player.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(50, 50)) << index;
        }

        // Another valid index creates level 2 if needed, teleports the hero onto its up stairs
        // facing south and makes it the current level.
        world().setLevel(2);
        GameLevel* second = world().getLevel(2);
        ASSERT_EQ(player.getLevel(), second);
        EXPECT_EQ(player.mMoveHandler.getCurrentPosition().current(), second->upStairsPos());
        EXPECT_EQ(player.mMoveHandler.getCurrentPosition().getDirection().getDirection8(), Misc::Direction8::south);
        EXPECT_EQ(world().getCurrentLevel(), second);
        EXPECT_EQ(world().getCurrentLevelIndex(), 2);

        // Going back to town also lands on its up stairs at (75, 68), not on the tile (50, 50) the
        // hero started from.
        world().setLevel(0);
        EXPECT_EQ(player.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(75, 68));
        EXPECT_EQ(world().getCurrentLevelIndex(), 0);
    }

    TEST_F(WorldBasicsTest, eachLevelPlaysTheMusicOfItsDepthAndAnIndexBeyondTheDungeonIsReported)
    {
        // Music goes by depth in blocks of four: 1-4 dlvla, 5-8 dlvlb, 9-12 dlvlc and 13-16 dlvld,
        // while the town has its own track.
        const std::pair<size_t, const char*> cases[] = {
            {0, "music/dtowne.wav"}, {1, "music/dlvla.wav"},  {4, "music/dlvla.wav"},
            {5, "music/dlvlb.wav"},  {8, "music/dlvlb.wav"},  {9, "music/dlvlc.wav"},
            {12, "music/dlvlc.wav"}, {13, "music/dlvld.wav"}, {16, "music/dlvld.wav"},
        };
        for (const auto& [index, music] : cases)
        {
            // The test thread manager records each music request. It is cleared for every case so
            // that exactly one request is checked.
            threadManager.music.clear();
            World::playLevelMusic(index);
            EXPECT_EQ(threadManager.music, std::vector<std::string>{music}) << index;
        }

        threadManager.music.clear();
        testing::internal::CaptureStdout();
        // 17 is past the last level, so a line is printed to stdout and no music is requested.
        World::playLevelMusic(17);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrong level 17\n");
        EXPECT_TRUE(threadManager.music.empty());
    }

    TEST_F(WorldBasicsTest, theSmithsStockIsRegeneratedFromTheMainGenerator)
    {
        Peer twin;
        newGame(twin, 7);
        std::string before = saveText(world());
        // Two fresh games with the same seed save identical text, so any later difference comes
        // from the call under test.
        ASSERT_EQ(firstDifference(before, saveText(*twin.world)), "");

        // Regenerating draws new stock, so the saved world changes and the stock is still not
        // empty.
        world().regenerateStoreItems();
        EXPECT_NE(saveText(world()), before);
        EXPECT_FALSE(world().getStoreData().griswoldBasicItems.empty());

        // Both generators continue alike: the twin draws the same stock.
        twin.world->regenerateStoreItems();
        EXPECT_EQ(firstDifference(saveText(world()), saveText(*twin.world)), "");
    }

    TEST_F(WorldBasicsTest, aNewGameOnAWorldThatHeldOneReplacesItsLevelsAndItsPlayers)
    {
        GameLevel& town = *world().getLevel(0);
        addHero(town, {50, 50});
        // Dungeon level 1 is created before the reset, so the reset must also drop generated
        // levels and their monsters.
        world().getLevel(1);
        ASSERT_EQ(world().getPlayers().size(), 1u);

        // generateLevels starts over: the players and the current player are gone, and the only
        // actors left are the town NPCs.
        world().generateLevels();
        EXPECT_TRUE(world().getPlayers().empty());
        EXPECT_EQ(world().getCurrentPlayer(), nullptr);
        std::vector<KzWorld::Actor*> actors;
        world().getAllActors(actors);
        EXPECT_EQ(actors.size(), tables().getNpcs().size());
    }
}
