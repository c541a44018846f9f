#include <apps/ombrevel/engine/guiinput.h>

namespace Engine
{
    std::unique_ptr<GuiInput> makeGuiInput(ImGuiContext* context)
    {
        (void)context;
        return std::make_unique<GuiInput>();
    }
}
