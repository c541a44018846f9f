#pragma once

#include <cstdint>
#include <memory>

namespace DiabloExe
{
    class DiabloExe;
}

namespace Random
{
    class Rng;
}

namespace KzWorld
{
    class GameLevel;
    class World;
}

namespace TestDoubles
{
    /// A small stand-in for the dungeon generator, for tests of the world: a
    /// walled room of 20 x 20 DUN cells (40 x 40 tiles, whatever size the world
    /// asks for) with a pillar of wall in its middle, up stairs at tile (6, 6)
    /// and down stairs at (33, 33), on the level files of the synthetic game
    /// (the tile numbers of its tile set files, level type (index + 3) / 4).
    /// Six monsters of the level's kinds stand on free tiles: each kind and
    /// tile is drawn from `rng`, their life from the world's main generator.
    /// Deterministic in the generator's state; game thread.
    std::unique_ptr<KzWorld::GameLevel> generateTestLevel(KzWorld::World& world, Random::Rng& rng, int32_t width,
                                                          int32_t height, int32_t levelIndex,
                                                          const DiabloExe::DiabloExe& exe, int32_t previous,
                                                          int32_t next);
}
