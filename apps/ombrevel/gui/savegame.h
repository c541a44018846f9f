#pragma once

#include <string>

namespace KzWorld
{
    class World;
}

namespace KzGui
{
    /// Writes the whole world to `path`, replacing the file whole or not at
    /// all: a save that fails leaves the old file as it was. The reason it
    /// failed, also given in one line on standard error; empty on success.
    /// Game thread, between world ticks.
    std::string saveGame(const KzWorld::World& world, const std::string& path);
}
