#pragma once

#include <functional>
#include <vector>

#include <components/serial/loader.h>

namespace KzWorld
{
    class GameLevel;
    class World;
}

namespace KzSaveGame
{
    /// The loader every world object reads itself from, with the context of one
    /// world load: the world and level being read, and the fix-ups that turn
    /// saved ids into links once everything exists. Lives for one load on the
    /// caller's stack over a stream the caller owns; game thread only. Any
    /// failure throws Serial::LoadError; queued fix-ups then never run.
    class GameLoader : public Serial::Loader
    {
    public:
        using Serial::Loader::Loader;

        /// Queues a fix-up; they run in the order they were queued, which is the
        /// order of the stream.
        void addFunctionToRunAtEnd(std::function<void()> func);

        /// Runs every queued fix-up in order and leaves the queue empty, also when
        /// a fix-up throws (a load that failed half way must not resolve twice).
        void runFunctionsToRunAtEnd();

        KzWorld::GameLevel* currentlyLoadingLevel = nullptr;
        KzWorld::World* currentlyLoadingWorld = nullptr;

    private:
        std::vector<std::function<void()>> mFunctionsToRunAtEnd;
    };
}
