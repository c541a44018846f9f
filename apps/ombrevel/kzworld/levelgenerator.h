#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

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

    /// Whatever a level generator function may return: the new level, owned
    /// by the caller, as a unique pointer or as a plain owning pointer.
    template <typename F>
    concept LevelGeneratorFunction = std::invocable<F&, World&, Random::Rng&, int32_t, int32_t, int32_t,
                                                    const DiabloExe::DiabloExe&, int32_t, int32_t> &&
        (std::convertible_to<std::invoke_result_t<F&, World&, Random::Rng&, int32_t, int32_t, int32_t,
                                                  const DiabloExe::DiabloExe&, int32_t, int32_t>,
                             std::unique_ptr<GameLevel>> ||
         std::same_as<std::invoke_result_t<F&, World&, Random::Rng&, int32_t, int32_t, int32_t,
                                           const DiabloExe::DiabloExe&, int32_t, int32_t>,
                      GameLevel*>);

    /// How the world has a dungeon level made the first time it is needed: a
    /// function of (world, level generator, map width and height in DUN cells,
    /// level index 1 to 16, executable tables, previous and next level index)
    /// that returns the new level with that index, its stairs set and its
    /// monsters on it. The program gives the world the dungeon generator;
    /// tests give it small generators of their own; a world given none leaves
    /// its dungeon slots empty. The map and the placement must draw only from
    /// the generator they are handed, the monsters' own draws from the world's
    /// main one. A plain value, copied freely; game thread only.
    class LevelGenerator
    {
    public:
        /// Makes no levels.
        LevelGenerator() = default;
        /// Wraps a generator function (a plain function such as the dungeon
        /// generator's, or any callable) that returns the new level either as a
        /// std::unique_ptr<GameLevel> or as a GameLevel* the caller then owns.
        template <LevelGeneratorFunction F>
        requires(!std::same_as<std::remove_cvref_t<F>, LevelGenerator>)
            LevelGenerator(F function) // NOLINT: a generator function stands for a generator.
            : mFunction(
                  [function = std::move(function)](World& world, Random::Rng& rng, int32_t width, int32_t height,
                                                   int32_t levelIndex, const DiabloExe::DiabloExe& exe,
                                                   int32_t previous, int32_t next) mutable -> std::unique_ptr<GameLevel>
                  {
                      if constexpr (std::is_same_v<
                                        std::invoke_result_t<F&, World&, Random::Rng&, int32_t, int32_t, int32_t,
                                                             const DiabloExe::DiabloExe&, int32_t, int32_t>,
                                        GameLevel*>)
                          return std::unique_ptr<GameLevel>(
                              function(world, rng, width, height, levelIndex, exe, previous, next));
                      else
                          return function(world, rng, width, height, levelIndex, exe, previous, next);
                  })
        {
        }

        explicit operator bool() const { return bool(mFunction); }

        /// The new level (null when this generator makes none).
        std::unique_ptr<GameLevel> operator()(World& world, Random::Rng& rng, int32_t width, int32_t height,
                                              int32_t levelIndex, const DiabloExe::DiabloExe& exe, int32_t previous,
                                              int32_t next) const;

    private:
        std::function<std::unique_ptr<GameLevel>(World&, Random::Rng&, int32_t, int32_t, int32_t,
                                                 const DiabloExe::DiabloExe&, int32_t, int32_t)>
            mFunction;
    };
}
