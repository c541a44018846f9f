/*
 * Builds a new dungeon level and fills it with monsters. generate takes the level type from the
 * dungeon level number and loads that type's tile set file from the resources directory. It gives
 * the map from generateLevelMap to a new GameLevel, then calls placeMonsters on it. placeMonsters
 * draws random interior positions until one is passable and off both stairs, then draws a kind
 * from those the executable data lists for the level. Every draw comes from the caller's rng in a
 * fixed order, so the same rng state gives the same map and the same monster spots.
 */
#include <apps/ombrevel/kzlevelgen/generate.h>

#include <cstdio>
#include <string>

#include <apps/ombrevel/kzlevelgen/isometric.h>
#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/position.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/fixedpoint/direction.h>
#include <components/misc/programlocation.h>
#include <components/random/rng.h>

namespace KzLevelGen
{
    namespace
    {
        /// Failed tries before the level is searched for a free tile at all.
        /// Levels with free floor rarely need more than a handful; only a
        /// level without any comes this far for nothing.
        constexpr int triesBeforeSearch = 1000;

        bool isFreeSpot(const KzWorld::GameLevel& level, const Vec2<int>& position)
        {
            // Free means passable and on neither stairs position, so no monster is ever put on a
            // stairs tile.
            return level.isPassable(position, nullptr) && position != level.upStairsPos() &&
                   position != level.downStairsPos();
        }

        /// Whether any position the placement can draw is free.
        bool hasFreeSpot(const KzWorld::GameLevel& level)
        {
            // Uses the same bounds the placement passes to randomInRange, so a free tile found
            // here is one the random draw can also reach.
            for (int x = 1; x <= level.width() - 1; x++)
                for (int y = 1; y <= level.height() - 1; y++)
                    if (isFreeSpot(level, Vec2<int>(x, y)))
                        return true;
            return false;
        }
    }

    std::unique_ptr<KzWorld::GameLevel> generate(KzWorld::World& world, Random::Rng& rng, int width, int height,
                                                 int dLvl, const DiabloExe::DiabloExe& exe, int previous, int next)
    {
        // Example: dLvl 6 gives (6 - 1) / 4 + 1 = 2, so the tile set file is tilesets/l2.ini.
        // levelTypeOf asserts the 1 to 16 range before the number is used for a path or cast to
        // size_t.
        const int type = levelTypeOf(dLvl);
        TileSet tileSet(Misc::getResourcesPath().str() + "/tilesets/l" + std::to_string(type) + ".ini");
        // The whole map is generated before the GameLevel exists, so every layout and tile draw on
        // rng comes before any monster draw.
        auto level = std::make_unique<KzWorld::GameLevel>(
            world, generateLevelMap(rng, tileSet, width, height, dLvl, previous, next), size_t(dLvl));
        // Monsters come only after the level is constructed, since each one is teleported onto it.
        placeMonsters(rng, *level, exe, dLvl);
        return level;
    }

    void placeMonsters(Random::Rng& rng, KzWorld::GameLevel& level, const DiabloExe::DiabloExe& exe, int dLvl)
    {
        // An empty list returns before the first draw, so rng is left exactly as the map
        // generation left it.
        const std::vector<const DiabloExe::Monster*> kinds = exe.getMonstersInLevel(uint64_t(dLvl));
        if (kinds.empty())
            return;

        // Example: a 100 x 100 level wants (100 + 100) / 2 = 100 monsters.
        const int wanted = (level.height() + level.width()) / 2;
        for (int placed = 0; placed < wanted; placed++)
        {
            Vec2<int> position;
            // Both coordinates are redrawn on every try, x before y.
            for (int tries = 1;; tries++)
            {
                position.x = rng.randomInRange(1, level.width() - 1);
                position.y = rng.randomInRange(1, level.height() - 1);
                if (isFreeSpot(level, position))
                    break;
                // Same draws on every peer, so every peer stops at the same monster.
                if (tries == triesBeforeSearch && !hasFreeSpot(level))
                {
                    // The full scan runs only when tries is exactly 1000, so at most once per
                    // monster. The loop ends here only if no cell at all is free. A level with a
                    // few free cells keeps drawing until it hits one.
                    std::fprintf(stderr,
                                 "Dungeon level %d has no free tile for monster %d of %d; no more monsters are "
                                 "placed (does its tile set file hold the level type's tile numbers?)\n",
                                 dLvl, placed + 1, wanted);
                    return;
                }
            }

            // The kind is drawn after the position, so each monster uses its position draws first
            // and then one kind draw.
            int index = rng.randomInRange(0, int(kinds.size()) - 1);
            // The record is fetched again by name through getMonster and held in a local copy for
            // the constructor.
            DiabloExe::Monster record = exe.getMonster(kinds[size_t(index)]->monsterName);
            auto monster = std::make_unique<KzWorld::Monster>(level.getWorld(), record);
            // Every placed monster starts out facing south.
            monster->teleport(&level, KzWorld::Position(position, Misc::Direction(Misc::Direction8::south)));
            // The level has adopted it.
            (void)monster.release();
        }
    }
}
