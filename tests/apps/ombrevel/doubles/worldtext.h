#pragma once

#include <string>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>

// The save of a world, or of one of its levels, as text: what determinism and
// round-trip checks compare.

namespace TestDoubles
{
    /// The text of a whole world's save, as a save file holds it.
    std::string saveText(const KzWorld::World& world);
    /// The text of one level's section of a world's save.
    std::string saveText(const KzWorld::GameLevel& level);
}
