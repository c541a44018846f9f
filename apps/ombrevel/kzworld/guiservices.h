#pragma once

#include <string>

namespace KzWorld
{
    class Actor;
}

// What the world and the interface share of the interface: the lines of the
// shop lists that items describe themselves in, the two hooks the world
// calls when the current player reaches a town NPC, and what the engine asks
// of it. The program's interface implements the hooks; tests replace them.

namespace KzGui
{
    enum class TextColor
    {
        white = 0,
        blue = 1,
        golden = 2,
        red = 3,
    };

    /// One line of a dialog or shop list.
    struct MenuEntry
    {
        std::string text;
        TextColor color = TextColor::white;
        /// Only selectable lines can be marked and chosen.
        bool selectable = false;

        bool operator==(const MenuEntry&) const = default;
    };

    /// The stack of NPC and shop dialogs. Held by the GUI manager; game thread only.
    class DialogManager
    {
    public:
        /// Opens the dialog of a town NPC, chosen by its NPC id.
        virtual void talk(KzWorld::Actor* npc) = 0;

    protected:
        virtual ~DialogManager() = default;
    };

    /// The interface root, owned by the engine and reached through
    /// Engine::EngineMain::guiManager. Game thread only.
    class GuiManager
    {
    public:
        /// Closes the left and right panels, the spell selection and the gold-split prompt.
        virtual void closeAllPanels() = 0;
        virtual DialogManager& dialogManager() = 0;
        /// Whether a dialog is open (NPC, talk or shop); clicks then stay away from the world.
        virtual bool isModalDlgShown() const = 0;

    protected:
        virtual ~GuiManager() = default;
    };
}
