#pragma once

// The generator's entry point: a new dungeon level of the world, with its
// map built from a seeded layout and its monsters standing on it. Free
// functions that keep nothing between calls; game thread, while the world
// builds a dungeon level for the first time.

#include <memory>

namespace Random
{
    class Rng;
}

namespace DiabloExe
{
    class DiabloExe;
}

namespace KzWorld
{
    class GameLevel;
    class World;
}

namespace KzLevelGen
{
    /// Dungeon level dLvl (1 to 16) of the world on a width x height grid (the
    /// world passes 100 x 100, so 200 x 200 pillars), its tiles from the level
    /// type's tile set file in the resources directory (a missing one is
    /// created empty), previous and next the neighbouring level numbers. The
    /// layout, the tiles and the monster placement draw only from `rng`; each
    /// monster draws its life from the world's main generator. Sizes below
    /// minimumMapSize throw std::invalid_argument.
    std::unique_ptr<KzWorld::GameLevel> generate(KzWorld::World& world, Random::Rng& rng, int width, int height,
                                                 int dLvl, const DiabloExe::DiabloExe& exe, int previous, int next);

    /// Puts (width + height) / 2 monsters of the level's kinds on passable
    /// free tiles of the level off both stairs, standing and facing south;
    /// none, and no draw, when no kind lives on the level. When no free tile
    /// is left (as on a level without tiles), says so on standard error and
    /// places no more.
    void placeMonsters(Random::Rng& rng, KzWorld::GameLevel& level, const DiabloExe::DiabloExe& exe, int dLvl);
}
