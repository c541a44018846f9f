/*
 * Defines the two registered-instance pointers: each constructor asserts that no instance is
 * registered yet and then registers itself, and each destructor clears the pointer so get()
 * returns null again.
 */
#include <apps/ombrevel/kzworld/engineservices.h>

#include <components/misc/assert.h>

namespace Engine
{
    EngineMain* EngineMain::singletonInstance = nullptr;
    ThreadManager* ThreadManager::singletonInstance = nullptr;

    EngineMain::EngineMain()
    {
        release_assert(!singletonInstance);
        singletonInstance = this;
    }

    EngineMain::~EngineMain()
    {
        singletonInstance = nullptr;
    }

    ThreadManager::ThreadManager()
    {
        release_assert(!singletonInstance);
        singletonInstance = this;
    }

    ThreadManager::~ThreadManager()
    {
        singletonInstance = nullptr;
    }
}
