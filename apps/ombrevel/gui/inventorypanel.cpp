#include <apps/ombrevel/gui/guimanagerimpl.h>

namespace KzGui
{
    void GuiManagerImpl::inventoryPanel()
    {
        drawPanel(PanelType::inventory, [] {});
    }
}
