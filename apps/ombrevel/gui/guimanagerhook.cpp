/*
 * Creates the GUI manager and returns it both as the owned manager and as a raw keyboard observer
 * pointing to the same object.
 */
#include <apps/ombrevel/gui/guimanagerhook.h>

#include <apps/ombrevel/gui/guimanagerimpl.h>

namespace KzGui
{
    Engine::GuiManagerParts makeGuiManager(Engine::EngineMain& engine)
    {
        auto manager = std::make_unique<GuiManagerImpl>(engine);
        Engine::KeyboardInputObserverInterface* observer = manager.get();
        return Engine::GuiManagerParts{std::move(manager), observer};
    }
}
