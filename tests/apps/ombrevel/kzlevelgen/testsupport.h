#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <components/level/dun.h>
#include <components/random/rng.h>
#include <components/random/rngmersennetwister.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace LevelGenTest
{
    /// The synthetic executable's tables, loaded once per process.
    const DiabloExe::DiabloExe& tables();
    /// A tile set read from the given text, written to a scratch file first.
    KzLevelGen::TileSet tileSetWith(const std::string& text);

    /// A basic layout drawn as text, one string per row: ' ' blank, '.'
    /// floor, '#' wall, '+' insideWall, 'D' door, '<' upStairs, '>'
    /// downStairs. All rows must have the same length.
    Level::Dun basicFromText(const std::vector<std::string>& rows);
    std::vector<std::string> textFromBasic(const Level::Dun& basic);

    /// One call made to a generator.
    struct Draw
    {
        bool squared = false;
        int32_t min = 0;
        int32_t max = 0;
        int32_t result = 0;

        bool operator==(const Draw&) const = default;
    };

    /// Answers the given values first (each must lie in its range), then the
    /// seeded generator's; every call is recorded, calls with min == max
    /// included. Like the world's generator it takes nothing from the
    /// script or the engine for a randomInRange of one value.
    class RecordingRng : public Random::Rng
    {
    public:
        explicit RecordingRng(uint32_t seed = 1, std::deque<int32_t> scripted = {})
            : script(std::move(scripted)), mEngine(seed)
        {
        }

        int32_t squaredRand(int32_t min, int32_t max) override;
        int32_t randomInRange(int32_t min, int32_t max) override;
        void load(Serial::Loader&) override {}
        void save(Serial::Saver&) const override {}

        std::vector<Draw> calls;
        /// What is still to be answered before the seeded values.
        std::deque<int32_t> script;

    private:
        Random::RngMersenneTwister mEngine;
    };
}
