/*
 * Tests KzLevelGen::generate and placeMonsters on fixture tile sets and level files. Both
 * generators are RecordingRng, which logs every draw, so the tests check the levels built and also
 * exactly which numbers were drawn and from which generator. The fixture writes tile sets to the
 * process's resources directory, writes level files into a scratch directory made current for the
 * test and restores the old directory afterwards. smallLevel builds hand-drawn maps for scripted
 * placement, and saved() serialises a level so that two levels can be compared whole.
 */
#include <apps/ombrevel/kzlevelgen/generate.h>

#include <apps/ombrevel/kzlevelgen/levelgen.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/tilesets.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
    using LevelGenTest::Draw;
    using LevelGenTest::RecordingRng;
    using testing::HasSubstr;
    using testing::internal::CaptureStderr;
    using testing::internal::CaptureStdout;
    using testing::internal::GetCapturedStderr;
    using testing::internal::GetCapturedStdout;

    using LevelGenTest::tables;

    /// Tile sets in this process's resources directory and the level files in
    /// a scratch working directory, so that generated levels find both.
    class GenerateDungeon : public ::testing::Test
    {
    protected:
        GenerateDungeon()
        {
            // The level's paths are relative ("levels/l1data/..."), hence the scratch directory as
            // the working directory.
            Fixtures::writeTileSets(Fixtures::processResources());
            Fixtures::writeDungeonLevelFiles(mDir.path());
            mPreviousDirectory = std::filesystem::current_path();
            std::filesystem::current_path(mDir.path());
        }
        ~GenerateDungeon() override { std::filesystem::current_path(mPreviousDirectory); }

        /// A world whose two generators the test watches.
        std::unique_ptr<KzWorld::World> newWorld(RecordingRng*& main, uint32_t seed = 11)
        {
            // The world owns both generators, seeded seed and seed + 1. `main` aliases the first
            // and is valid only while the returned world lives.
            auto rng = std::make_unique<RecordingRng>(seed);
            main = rng.get();
            return std::make_unique<KzWorld::World>(tables(), std::move(rng), std::make_unique<RecordingRng>(seed + 1));
        }

        // Collects the level's actors into a fresh vector for the checks.
        static std::vector<KzWorld::Actor*> actorsOf(const KzWorld::GameLevel& level)
        {
            std::vector<KzWorld::Actor*> actors;
            level.getActors(actors);
            return actors;
        }

        static std::string saved(const KzWorld::GameLevel& level)
        {
            Serial::TextWriteStream stream;
            {
                // The saver lives in an inner scope so it is destroyed before the stream's data is
                // read.
                KzSaveGame::GameSaver saver(stream);
                level.save(saver);
            }
            auto [data, size] = stream.getData();
            return std::string(reinterpret_cast<const char*>(data), size);
        }

        /// A level of the type-1 fixture files drawn one DUN tile per
        /// character: '.' floor, '#' wall; stairs at pillars (2, 2) up and (4, 4) down.
        std::unique_ptr<KzWorld::GameLevel> smallLevel(KzWorld::World& world, const std::vector<std::string>& rows)
        {
            Fixtures::TileSetFile tiles;
            // Each DUN tile covers 2 × 2 pillars, so a 4 × 4 drawing gives an 8 × 8 map, and the
            // tests then expect (8 + 8) / 2 = 8 monsters.
            Level::Dun dun(int32_t(rows[0].size()), int32_t(rows.size()));
            for (int y = 0; y < dun.height(); y++)
                for (int x = 0; x < dun.width(); x++)
                    dun.get(x, y) = tiles.tileOf(rows[size_t(y)][size_t(x)] == '.' ? 22 : 0);
            Level::Level map(std::move(dun), "levels/l1data/l1.til", "levels/l1data/l1.min", "levels/l1data/l1.sol",
                             "levels/l1data/l1.cel", "", {}, {4, 4}, {2, 2}, {}, 0, 2);
            return std::make_unique<KzWorld::GameLevel>(world, std::move(map), 1);
        }

    private:
        Fixtures::TempDir mDir;
        std::filesystem::path mPreviousDirectory;
    };

    // For 16 depths × 20 seeds: a 100 × 100 request gives width 200 and 200 monsters, each a
    // Monster facing south and standing still on its own passable tile, never on a stair.
    TEST_F(GenerateDungeon, every_level_gets_both_stairs_and_monsters_on_free_distinct_tiles)
    {
        for (int dLvl = 1; dLvl <= 16; dLvl++)
        {
            for (uint32_t seed = 1; seed <= 20; seed++)
            {
                SCOPED_TRACE(testing::Message() << "level " << dLvl << " seed " << seed);
                RecordingRng* main = nullptr;
                auto world = newWorld(main, seed);
                // The level generator's seed differs per depth and seed, so every run draws a
                // different map.
                RecordingRng levelRng(seed * 31 + uint32_t(dLvl));
                std::unique_ptr<KzWorld::GameLevel> level =
                    KzLevelGen::generate(*world, levelRng, 100, 100, dLvl, tables(), dLvl - 1, dLvl + 1);

                ASSERT_TRUE(level);
                EXPECT_EQ(level->getLevelIndex(), dLvl);
                EXPECT_EQ(level->getPreviousLevel(), dLvl - 1);
                EXPECT_EQ(level->getNextLevel(), dLvl + 1);
                EXPECT_EQ(level->width(), 200);
                const Vec2<int> up = level->upStairsPos();
                const Vec2<int> down = level->downStairsPos();
                EXPECT_NE(up, down);
                EXPECT_TRUE(level->getTile(up).passable());
                EXPECT_TRUE(level->getTile(down).passable());

                std::vector<KzWorld::Actor*> actors = actorsOf(*level);
                EXPECT_EQ(actors.size(), 200u);
                std::set<Vec2<int>> tiles;
                for (KzWorld::Actor* actor : actors)
                {
                    const KzWorld::Position& position = actor->mMoveHandler.getCurrentPosition();
                    const Vec2<int> tile = position.current();
                    EXPECT_NE(dynamic_cast<KzWorld::Monster*>(actor), nullptr);
                    EXPECT_EQ(actor->getLevel(), level.get());
                    EXPECT_TRUE(level->getTile(tile).passable()) << tile.x << "," << tile.y;
                    EXPECT_NE(tile, up);
                    EXPECT_NE(tile, down);
                    EXPECT_FALSE(position.isMoving());
                    EXPECT_EQ(position.getDirection().getDirection8(), Misc::Direction8::south);
                    tiles.insert(tile);
                }
                EXPECT_EQ(tiles.size(), actors.size());
                // Each monster drew its life from the main generator, nothing else did.
                EXPECT_EQ(main->calls.size(), actors.size());
            }
        }
    }

    TEST_F(GenerateDungeon, the_same_seed_gives_the_same_level_and_draws_and_another_seed_differs)
    {
        // All three worlds use seed 3; only the level generator's seed differs (5, 5 and 6). So
        // the difference checked last comes from the level generator alone.
        auto make = [&](uint32_t seed, RecordingRng& levelRng, RecordingRng*& main)
        {
            auto world = newWorld(main, seed);
            auto level = KzLevelGen::generate(*world, levelRng, 100, 100, 7, tables(), 6, 8);
            return std::pair{std::move(world), saved(*level)};
        };
        RecordingRng firstRng(5);
        RecordingRng secondRng(5);
        RecordingRng otherRng(6);
        RecordingRng* firstMain = nullptr;
        RecordingRng* secondMain = nullptr;
        RecordingRng* otherMain = nullptr;
        auto first = make(3, firstRng, firstMain);
        auto second = make(3, secondRng, secondMain);
        auto other = make(3, otherRng, otherMain);

        // Same seeds give byte-identical saves and identical draw logs from both generators.
        EXPECT_EQ(first.second, second.second);
        EXPECT_EQ(firstRng.calls, secondRng.calls);
        EXPECT_EQ(firstMain->calls, secondMain->calls);
        EXPECT_NE(first.second, other.second);
    }

    TEST_F(GenerateDungeon, taken_stairs_and_blocked_tiles_are_drawn_again)
    {
        RecordingRng* main = nullptr;
        auto world = newWorld(main);
        auto level = smallLevel(*world, {"#...", "....", "....", "...."});
        // Monster 1: wall, up stairs, down stairs, then free; monster 2: on
        // monster 1, then free. The rest as the generator has it.
        RecordingRng rng(1, {1, 1, 2, 2, 4, 4, 3, 3, 0, 3, 3, 5, 6, 0});
        KzLevelGen::placeMonsters(rng, *level, tables(), 1);

        const std::vector<Draw> start = {
            {false, 1, 7, 1}, {false, 1, 7, 1}, {false, 1, 7, 2}, {false, 1, 7, 2},
            {false, 1, 7, 4}, {false, 1, 7, 4}, {false, 1, 7, 3}, {false, 1, 7, 3},
        };
        // Beyond the eight rejected and accepted tile draws, calls 8 and 13 are the kind draws
        // over all of depth 1's kinds, and call 11 is the first draw after the taken tile.
        ASSERT_GT(rng.calls.size(), start.size() + 6);
        EXPECT_EQ(std::vector<Draw>(rng.calls.begin(), rng.calls.begin() + std::ptrdiff_t(start.size())), start);
        const int kinds = int(tables().getMonstersInLevel(1).size());
        EXPECT_EQ(rng.calls[8], (Draw{false, 0, kinds - 1, 0}));
        EXPECT_EQ(rng.calls[11], (Draw{false, 1, 7, 5}));
        EXPECT_EQ(rng.calls[13], (Draw{false, 0, kinds - 1, 0}));

        std::vector<KzWorld::Actor*> actors = actorsOf(*level);
        ASSERT_EQ(actors.size(), 8u); // (8 + 8) / 2
        // The first monster landed on (3, 3) after three refusals, and the second on (5, 6) after
        // one.
        EXPECT_EQ(actors[0]->mMoveHandler.getCurrentPosition().current(), Vec2<int>(3, 3));
        EXPECT_EQ(actors[1]->mMoveHandler.getCurrentPosition().current(), Vec2<int>(5, 6));
        EXPECT_EQ(actors[0]->getName(), tables().getMonstersInLevel(1)[0]->monsterName);
    }

    TEST_F(GenerateDungeon, a_level_without_monster_kinds_gets_none_and_draws_nothing)
    {
        RecordingRng* main = nullptr;
        auto world = newWorld(main);
        auto level = smallLevel(*world, {"....", "....", "....", "...."});
        // Depth 17 has no monster kinds, so placement neither draws nor adds anything.
        ASSERT_TRUE(tables().getMonstersInLevel(17).empty());
        RecordingRng rng;
        KzLevelGen::placeMonsters(rng, *level, tables(), 17);
        EXPECT_TRUE(rng.calls.empty());
        EXPECT_TRUE(actorsOf(*level).empty());
    }

    TEST_F(GenerateDungeon, placing_stops_with_a_message_when_no_free_tile_is_left)
    {
        RecordingRng* main = nullptr;
        auto world = newWorld(main);
        // One floor tile of four pillars, one of them the up stairs: room for three monsters of eight.
        auto level = smallLevel(*world, {"####", "#.##", "####", "####"});
        // The only floor tile at (1, 1) covers pillars (2..3, 2..3), one of which is the up stairs
        // at (2, 2), so monsters 1 to 3 fit and the fourth reports.
        RecordingRng rng;
        CaptureStderr();
        KzLevelGen::placeMonsters(rng, *level, tables(), 1);
        std::string errors = GetCapturedStderr();
        EXPECT_THAT(errors, HasSubstr("Dungeon level 1 has no free tile for monster 4 of 8"));
        EXPECT_EQ(actorsOf(*level).size(), 3u);

        auto blocked = smallLevel(*world, {"####", "####", "####", "####"});
        RecordingRng none;
        CaptureStderr();
        // On a fully blocked level the first monster fails and placement stops, so only its tries
        // are logged.
        KzLevelGen::placeMonsters(none, *blocked, tables(), 1);
        EXPECT_THAT(GetCapturedStderr(), HasSubstr("no free tile for monster 1 of 8"));
        EXPECT_TRUE(actorsOf(*blocked).empty());
        // The level was searched after a thousand tries of two draws each.
        EXPECT_EQ(none.calls.size(), 2000u);
    }

    TEST_F(GenerateDungeon, a_missing_tile_set_file_is_created_empty_and_generation_still_ends)
    {
        // The file is deleted so that generating depth 10 finds it missing, prints the "Creating
        // file" message and writes it empty.
        const std::string path = Fixtures::processResources().path() + "/tilesets/l3.ini";
        std::filesystem::remove(path);
        RecordingRng* main = nullptr;
        auto world = newWorld(main);
        RecordingRng rng(2);
        CaptureStdout();
        CaptureStderr();
        auto level = KzLevelGen::generate(*world, rng, 100, 100, 10, tables(), 9, 11);
        std::string errors = GetCapturedStderr();
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("does not exists. Creating file..."));
        ASSERT_TRUE(std::filesystem::exists(path));
        // An empty tile-set file gives tile 0 everywhere: depth 10 builds a level but places no
        // monster.
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        // Tile 0 everywhere: nowhere to stand.
        EXPECT_THAT(errors, HasSubstr("Dungeon level 10 has no free tile for monster 1 of 200"));
        EXPECT_TRUE(actorsOf(*level).empty());
        EXPECT_EQ(level->getLevelIndex(), 10);
    }

    TEST_F(GenerateDungeon, maps_too_small_are_refused)
    {
        RecordingRng* main = nullptr;
        auto world = newWorld(main);
        RecordingRng rng;
        // The size is refused before any draw is made from the generator.
        EXPECT_THROW(KzLevelGen::generate(*world, rng, 6, 6, 1, tables(), 0, 2), std::invalid_argument);
        EXPECT_TRUE(rng.calls.empty());
    }
}
