/*
 * Holds fix-up callbacks queued during one load and runs them in queue order.
 */
#include <apps/ombrevel/kzsavegame/gameloader.h>

#include <utility>

namespace KzSaveGame
{
    void GameLoader::addFunctionToRunAtEnd(std::function<void()> func)
    {
        mFunctionsToRunAtEnd.push_back(std::move(func));
    }

    void GameLoader::runFunctionsToRunAtEnd()
    {
        std::vector<std::function<void()>> functions = std::move(mFunctionsToRunAtEnd);
        // A moved-from vector is valid but unspecified; clear makes it certainly empty.
        mFunctionsToRunAtEnd.clear();
        for (auto& func : functions)
            func();
    }
}
