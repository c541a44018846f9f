#pragma once

#include <string>

namespace KzWorld
{
    class Actor;
    class Player;
    struct HoverStatus;
}

// What the world and the interface share of the interface: the lines of the
// shop lists that items describe themselves in, the two hooks the world
// calls when the current player reaches a town NPC, and what the engine asks
// of it. The program's interface implements the hooks; tests replace them.

namespace KzGui
{
    /// The sprite file of the mouse cursor; the engine puts it into every render state.
    inline const std::string cursorPath = "data/inv/objcurs.cel";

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
    /// Engine::EngineMain::guiManager. It builds into the program's one GUI
    /// context, which the engine has made current. Game thread only.
    class GuiManager
    {
    public:
        virtual ~GuiManager() = default;

        /// Once per tick, after the simulation and before the render state is
        /// filled: this frame's interface, from the engine's flags and what the
        /// mouse points at.
        virtual void update(bool inGame, bool paused, const KzWorld::HoverStatus& hover) = 0;
        /// The player whose panels are shown; null for none.
        virtual void setPlayer(KzWorld::Player* player) = 0;
        /// Shows the screen of a game being joined (the program was started as a client).
        virtual void connectingScreen() = 0;

        /// Closes the left and right panels, the spell selection and the gold-split prompt.
        virtual void closeAllPanels() = 0;
        virtual DialogManager& dialogManager() = 0;
        /// Whether a dialog is open (NPC, talk or shop); clicks then stay away from the world.
        virtual bool isModalDlgShown() const = 0;
        /// Closes the top dialog; only while one is shown.
        virtual void popModalDlg() = 0;
        /// A side panel or the spell selection is open.
        virtual bool anyPanelIsOpen() const = 0;
        /// The gold-split prompt is open: the engine then ignores its own keys.
        virtual bool isPauseBlocked() const = 0;
        /// The spell hotkeys then bind the hovered spell rather than select one.
        virtual bool isSpellSelectionMenuShown() const = 0;
        virtual bool isInventoryShown() const = 0;
    };
}
