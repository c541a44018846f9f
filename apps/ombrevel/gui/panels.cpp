#include <apps/ombrevel/gui/guimanagerimpl.h>

namespace KzGui
{
    void GuiManagerImpl::spellsPanel()
    {
        drawPanel(PanelType::spells, [] {});
    }

    void GuiManagerImpl::questsPanel()
    {
        drawPanel(PanelType::quests, [] {});
    }

    void GuiManagerImpl::characterPanel()
    {
        drawPanel(PanelType::character, [] {});
    }

    void GuiManagerImpl::bottomMenu(const KzWorld::HoverStatus&) {}

    void GuiManagerImpl::spellSelectionMenu() {}
}
