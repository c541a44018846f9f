/*
 * Wraps an optional level-making callable behind a fixed signature so the world can ask for a new
 * level without knowing which generator it holds.
 */
#include <apps/ombrevel/kzworld/levelgenerator.h>

#include <apps/ombrevel/kzworld/gamelevel.h>

namespace KzWorld
{
    std::unique_ptr<GameLevel> LevelGenerator::operator()(World& world, Random::Rng& rng, int32_t width, int32_t height,
                                                          int32_t levelIndex, const DiabloExe::DiabloExe& exe,
                                                          int32_t previous, int32_t next) const
    {
        // An empty generator yields null instead of calling an empty std::function, which would
        // throw.
        if (!mFunction)
            return nullptr;
        return mFunction(world, rng, width, height, levelIndex, exe, previous, next);
    }
}
