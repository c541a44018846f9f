/*
 * Builds a fixed test room as DUN cells, wraps it in a level on the synthetic tile set files, then
 * scatters up to six monsters of the level's kinds using the given generator. Tile numbers are the
 * level type's base plus a kind, so one layout serves every level type.
 */
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>

#include <string>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/random/rng.h>

namespace TestDoubles
{
    namespace
    {
        constexpr int32_t roomCells = 20;
        constexpr int32_t monsterCount = 6;
        // Tile kinds of the synthetic tile set files: tile number 100 x type + kind.
        constexpr int32_t wallKind = 0;
        constexpr int32_t floorKind = 22;
        constexpr int32_t upStairsKind = 42;
        constexpr int32_t downStairsKind = 51;
    }

    std::unique_ptr<KzWorld::GameLevel> generateTestLevel(KzWorld::World& world, Random::Rng& rng, int32_t, int32_t,
                                                          int32_t levelIndex, const DiabloExe::DiabloExe& exe,
                                                          int32_t previous, int32_t next)
    {
        // Four levels per type: indices 1 to 4 give type 1 and index 5 gives type 2; the base tile
        // of type 2 is 200, so its floor is 222.
        const int32_t type = (levelIndex + 3) / 4;
        const int32_t first = 100 * type;
        Level::Dun dun(roomCells, roomCells);
        for (int32_t y = 0; y < roomCells; y++)
        {
            for (int32_t x = 0; x < roomCells; x++)
            {
                bool edge = x == 0 || y == 0 || x == roomCells - 1 || y == roomCells - 1;
                bool pillar = (x == 9 || x == 10) && (y == 9 || y == 10);
                dun.get(x, y) = first + (edge || pillar ? wallKind : floorKind);
            }
        }
        dun.get(3, 3) = first + upStairsKind;
        dun.get(16, 16) = first + downStairsKind;

        const std::string t = std::to_string(type);
        const std::string base = "levels/l" + t + "data/l" + t;
        // The two tile positions match the stairs: cell (3, 3) covers tiles 6 and 7 each way, and
        // cell (16, 16) covers tiles 32 and 33.
        Level::Level map(std::move(dun), base + ".til", base + ".min", base + ".sol", base + ".cel", "", {},
                         Vec2<int32_t>(33, 33), Vec2<int32_t>(6, 6), {}, previous, next);
        auto level = std::make_unique<KzWorld::GameLevel>(world, std::move(map), levelIndex);

        std::vector<const DiabloExe::Monster*> kinds = exe.getMonstersInLevel(uint64_t(levelIndex));
        // An empty kind list leaves the level without monsters.
        for (int32_t i = 0; i < monsterCount && !kinds.empty(); i++)
        {
            const DiabloExe::Monster& kind = *kinds[size_t(rng.randomInRange(0, int32_t(kinds.size()) - 1))];
            // The range 2 to 37 keeps the wanted tile off the outer wall tiles 0, 1, 38 and 39. A
            // tile with no free spot nearby is skipped after its draws are spent, so fewer than
            // six monsters can stand.
            Vec2<int32_t> wanted(rng.randomInRange(2, 2 * roomCells - 3), rng.randomInRange(2, 2 * roomCells - 3));
            Vec2<int32_t> tile = level->getFreeSpotNear(wanted, 4);
            if (tile == Vec2<int32_t>::invalid())
                continue;
            // The level owns the monster from its teleport on.
            KzWorld::Monster* monster = std::make_unique<KzWorld::Monster>(world, kind).release();
            monster->teleport(level.get(), KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
        }
        return level;
    }
}
