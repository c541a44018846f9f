/*
 * Supplies the engine with an interface that shows nothing. makeGuiManager builds one object that
 * serves as the GUI manager, as its own dialog manager and as a keyboard observer, and returns it
 * both as the owning pointer and as the observer to register. Every query answers false and every
 * command does nothing, so the engine can call into the interface without checking whether one
 * exists.
 */
#include <apps/ombrevel/engine/enginehooks.h>

#include <apps/ombrevel/engine/inputobserverinterface.h>
#include <apps/ombrevel/kzworld/guiservices.h>

namespace Engine
{
    namespace
    {
        /// The interface of a game that has none yet: nothing is shown or open,
        /// keys do nothing. Owned by the engine; game thread only.
        class NothingOpenGuiManager final : public KzGui::GuiManager,
                                            public KzGui::DialogManager,
                                            public KeyboardInputObserverInterface
        {
        public:
            void update(bool, bool, const KzWorld::HoverStatus&) override {}
            void setPlayer(KzWorld::Player*) override {}
            void connectingScreen() override {}
            void closeAllPanels() override {}
            // Returns itself, so the dialog manager lives exactly as long as the GUI manager.
            KzGui::DialogManager& dialogManager() override { return *this; }
            void talk(KzWorld::Actor*) override {}
            bool isModalDlgShown() const override { return false; }
            void popModalDlg() override {}
            bool anyPanelIsOpen() const override { return false; }
            bool isPauseBlocked() const override { return false; }
            bool isSpellSelectionMenuShown() const override { return false; }
            bool isInventoryShown() const override { return false; }
            void notify(KeyboardInputAction) override {}
        };
    }

    GuiManagerParts makeGuiManager(EngineMain&)
    {
        auto manager = std::make_unique<NothingOpenGuiManager>();
        // The raw observer pointer is taken before the move below. The object itself does not
        // move, so the pointer stays valid for as long as the returned owner keeps it.
        KeyboardInputObserverInterface* observer = manager.get();
        return GuiManagerParts{std::move(manager), observer};
    }
}
