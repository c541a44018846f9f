#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/menuscreens.h>
#include <apps/ombrevel/gui/multiplayermenus.h>

// Where the multiplayer menus join the rest of the interface.

namespace KzGui
{
    MenuScreen::ActionResult openMultiplayerMenu(MenuHandler& menuHandler)
    {
        menuHandler.setNextScreen<MultiplayerMenu>();
        return MenuScreen::ActionResult::stopDrawing;
    }

    void GuiManagerImpl::connectingScreen()
    {
        mMenuHandler->setNextScreen<MultiplayerConnecting>();
    }
}
