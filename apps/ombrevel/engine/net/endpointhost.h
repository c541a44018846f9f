#pragma once

#include <memory>
#include <vector>

namespace KzWorld
{
    class PlayerInput;
    class World;
}

namespace Engine
{
    /// What a multiplayer endpoint reaches of the engine: the current world,
    /// the local player's pending inputs and the in-game flag. A load replaces
    /// the whole world, so endpoints ask for it whenever they need it and never
    /// keep it across calls. The engine implements this; tests replace it.
    /// Game thread only.
    class EndpointHost
    {
    public:
        /// The world being played or waited for; null when there is none.
        virtual KzWorld::World* world() = 0;
        /// Makes `world` the engine's world; the one held before is deleted.
        virtual void replaceWorld(std::unique_ptr<KzWorld::World> world) = 0;

        /// The local input handler's pending inputs, moved out in the order made.
        virtual std::vector<KzWorld::PlayerInput> takeLocalInputs() = 0;
        /// Appends to the local input handler's pending inputs (the server's join
        /// and leave inputs go in front of its clients' this way).
        virtual void addLocalInput(const KzWorld::PlayerInput& input) = 0;

        /// Whether a game is in progress rather than the menus or the connecting
        /// screen being shown.
        virtual bool isInGame() const = 0;
        virtual void setInGame(bool inGame) = 0;

    protected:
        ~EndpointHost() = default;
    };
}
