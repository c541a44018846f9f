#pragma once

#include <apps/ombrevel/engine/inputobserverinterface.h>
#include <apps/ombrevel/gui/dialogmanagerimpl.h>
#include <apps/ombrevel/gui/guihelpers.h>
#include <apps/ombrevel/gui/menuhandler.h>
#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzworld/guiservices.h>

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine
{
    class EngineMain;
}

namespace KzWorld
{
    class Item;
    class Player;
}

namespace KzGui
{
    enum class PanelType
    {
        none = 0,
        inventory = 1,
        spells = 2,
        character = 3,
        quests = 4,
    };

    enum class PanelPlacement
    {
        none = 0,
        left = 1,
        right = 2,
    };

    /// The screen edge of the panel; none for a value outside the enumeration.
    PanelPlacement panelPlacementByType(PanelType type);
    /// The background sprite of the panel; null for none and values outside.
    const char* bgImgPath(PanelType type);
    /// The window name of the panel; "" for values outside the enumeration.
    const char* panelName(PanelType type);

    /// The interface root: the full-window menus out of a game; in a game the
    /// side panels, the control panel with the belt, the spell selection, the
    /// top NPC dialog and the pause menu. Every change to the game leaves it as
    /// a player input handed to the engine's local input handler. Owned by the
    /// engine, which it reaches at each use (the world with it, since a load
    /// replaces the world); owns the dialogs, the menu screens and the
    /// pentagram. Builds into the current GUI context; game thread only.
    class GuiManagerImpl final : public GuiManager, public Engine::KeyboardInputObserverInterface
    {
    public:
        explicit GuiManagerImpl(Engine::EngineMain& engine);
        ~GuiManagerImpl() override;
        GuiManagerImpl(const GuiManagerImpl&) = delete;
        GuiManagerImpl& operator=(const GuiManagerImpl&) = delete;

        // GuiManager
        void update(bool inGame, bool paused, const KzWorld::HoverStatus& hover) override;
        void setPlayer(KzWorld::Player* player) override { mPlayer = player; }
        /// The screen of a game being joined.
        void connectingScreen() override;
        void closeAllPanels() override;
        DialogManager& dialogManager() override { return mDialogManager; }
        bool isModalDlgShown() const override { return !mDialogManager.empty(); }
        void popModalDlg() override { mDialogManager.popDialog(); }
        bool anyPanelIsOpen() const override;
        bool isPauseBlocked() const override { return mGoldSplitTarget != nullptr; }
        bool isSpellSelectionMenuShown() const override { return mShowSpellSelectionMenu; }
        bool isInventoryShown() const override { return mRightPanel == PanelType::inventory; }

        // Keyboard observer
        void notify(Engine::KeyboardInputAction action) override;
        void keyPress(const Input::Hotkey& hotkey) override;

        /// Makes a new starting menu the next screen.
        void startingScreen();
        void updateAnimations();
        /// Hotkeys act in a game while no prompt or dialog is open.
        bool hotkeysEnabled() const;

        // Panels
        PanelType& getPanelAtLocation(PanelPlacement placement);
        const PanelType& getPanelAtLocation(PanelPlacement placement) const;
        void togglePanel(PanelType type);
        /// The window of one side panel, when its slot holds it.
        void drawPanel(PanelType type, const std::function<void()>& content);
        void inventoryPanel();
        void spellsPanel();
        void questsPanel();
        void characterPanel();
        void bottomMenu(const KzWorld::HoverStatus& hover);
        void spellSelectionMenu();

        // Window wrappers for every window of the interface. Windows are
        // given no input while the game is paused, and so are those that are
        // not dialogs (`isModal` false) while a dialog is open.
        void beginWindow(const char* name, const Rect& bounds, ImGuiWindowFlags flags,
                         const std::function<void()>& content, bool isModal);
        /// The same with the image stretched over the window as its background.
        void beginImageWindow(const char* name, const Rect& bounds, ImGuiWindowFlags flags,
                              const Render::GuiImage& background, const std::function<void()>& content, bool isModal);

        // Text in the small font
        void smallText(const char* text, TextColor color, TextAlignment alignment);
        void smallText(const char* text, TextColor color) { smallText(text, color, textCentered); }
        /// In a space layout: the text centred in a field at (x, y) of the
        /// width and of the small font's height.
        void fillTextField(float x, float y, float width, const char* text, TextColor color);
        float smallTextWidth(const char* text) const;
        /// The mouse is over the next widget's rectangle and the game is not paused.
        bool isLastWidgetHovered() const;

        Engine::EngineMain& engine() { return mEngine; }
        DialogManagerImpl& dialogs() { return mDialogManager; }
        MenuHandler& menuHandler() { return *mMenuHandler; }
        KzWorld::Player* player() { return mPlayer; }
        KzRender::AnimationPlayer& pentagram() { return *mPentagram; }
        std::string& hoverText() { return mHoverText; }

        // State of the gold-split prompt, the spell book and the spell selection.
        KzWorld::Item* goldSplitTarget() const { return mGoldSplitTarget; }
        void openGoldSplit(KzWorld::Item* goldPile)
        {
            mGoldSplitTarget = goldPile;
            mGoldSplitCount = 0;
        }
        int32_t goldSplitCount() const { return mGoldSplitCount; }
        int32_t& spellbookPage() { return mSpellbookPage; }
        int32_t hoveredSpell() const { return mHoveredSpell; }
        void setHoveredSpell(int32_t spell) { mHoveredSpell = spell; }

        /// The reason the last "Save Game" failed; empty after a save that
        /// worked. Kept until the next save.
        const std::string& saveFailure() const { return mSaveFailure; }
        void setSaveFailure(std::string reason) { mSaveFailure = std::move(reason); }

    private:
        DialogManagerImpl mDialogManager;
        Engine::EngineMain& mEngine;
        KzWorld::Player* mPlayer = nullptr;
        std::string mHoverText;
        PanelType mRightPanel = PanelType::none;
        PanelType mLeftPanel = PanelType::none;
        std::unique_ptr<KzRender::AnimationPlayer> mPentagram;
        std::unique_ptr<MenuHandler> mMenuHandler;
        KzWorld::Item* mGoldSplitTarget = nullptr;
        int32_t mGoldSplitCount = 0;
        int32_t mSpellbookPage = 0;
        bool mShowSpellSelectionMenu = false;
        int32_t mHoveredSpell = 0;
        std::string mSaveFailure;
    };
}
