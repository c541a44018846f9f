#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/menuscreens.h>

// Where the multiplayer menus join the rest of the interface.

namespace KzGui
{
    MenuScreen::ActionResult openMultiplayerMenu(MenuHandler&)
    {
        // Not offered yet: the starting menu stays.
        return MenuScreen::ActionResult::continueDrawing;
    }

    void GuiManagerImpl::connectingScreen()
    {
        // No screen of its own yet: nothing is shown while the client connects.
        mMenuHandler->disable();
    }
}
