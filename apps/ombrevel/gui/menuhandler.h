#pragma once

// The full-window menus: the handler holding the screen shown and the one
// that replaces it at the start of the next frame, and the abstract screen,
// a list of items navigated by keyboard actions queued between frames.

#include <apps/ombrevel/engine/inputobserverinterface.h>
#include <apps/ombrevel/gui/guihelpers.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Engine
{
    class EngineMain;
}

namespace KzRender
{
    class AnimationPlayer;
}

namespace KzGui
{
    class MenuHandler;

    enum class MenuFontColor
    {
        gold = 0,
        silver = 1,
    };

    /// One full-window screen. Derived screens build their items and reject
    /// action in their constructors and draw them from update. Owned by the
    /// menu handler; game thread only.
    class MenuScreen
    {
    public:
        enum class ActionResult
        {
            /// The screen was replaced or the program is ending: draw nothing more this frame.
            stopDrawing = 0,
            continueDrawing = 1,
        };
        enum class DrawFunctionResult
        {
            executeAction = 0,
            setActive = 1,
            noAction = 2,
        };

        struct MenuItem
        {
            /// Lays out and draws the item (isActive: it is the active item)
            /// and tells what the mouse did to it.
            std::function<DrawFunctionResult(bool isActive)> drawFunction;
            std::function<ActionResult()> action;
        };

        explicit MenuScreen(MenuHandler& menuHandler);
        virtual ~MenuScreen() = default;
        MenuScreen(const MenuScreen&) = delete;
        MenuScreen& operator=(const MenuScreen&) = delete;

        /// Opens the screen's window and draws its items.
        virtual void update() = 0;

        /// Queues the action until the next drawMenuItems.
        void notify(Engine::KeyboardInputAction action);
        ActionResult applyInputAction(Engine::KeyboardInputAction action);
        /// Applies the queued actions, then draws the items.
        ActionResult drawMenuItems();
        ActionResult executeActive();

        /// The text in a gold or silver menu font of the size (16, 24, 30 or
        /// 42), in the font's own colours, aligned in the next widget's rectangle.
        static void menuText(const char* text, MenuFontColor color, int size, TextAlignment alignment);

        int32_t activeItemIndex() const { return mActiveItemIndex; }
        size_t itemCount() const { return mMenuItems.size(); }

    protected:
        MenuHandler& mMenuHandler;
        std::function<ActionResult()> mRejectAction;
        std::vector<MenuItem> mMenuItems;
        std::deque<Engine::KeyboardInputAction> mInputActions;
        int32_t mActiveItemIndex = 0;
    };

    /// Holds the active screen and the one waiting to replace it; the swap
    /// happens at the start of update, so a screen's action may replace the
    /// screen that runs it. Owned by the GUI manager; game thread only.
    class MenuHandler
    {
    public:
        explicit MenuHandler(Engine::EngineMain& engine);
        ~MenuHandler();
        MenuHandler(const MenuHandler&) = delete;
        MenuHandler& operator=(const MenuHandler&) = delete;

        /// Swaps a waiting screen in (deleting the old one), then updates the active screen.
        void update();
        /// Deletes both screens.
        void disable();
        /// To the active screen; dropped without one.
        void notify(Engine::KeyboardInputAction action);

        /// Makes a new screen of the type the next screen, replacing one that waited.
        template <typename Screen, typename... Args> Screen& setNextScreen(Args&&... args)
        {
            auto screen = std::make_unique<Screen>(*this, std::forward<Args>(args)...);
            Screen& result = *screen;
            mNextScreen = std::move(screen);
            return result;
        }

        /// The small animated logo of the starting and hero menus.
        std::unique_ptr<KzRender::AnimationPlayer> createSmLogo();

        bool hasActiveScreen() const { return mActiveScreen != nullptr; }
        bool hasNextScreen() const { return mNextScreen != nullptr; }
        MenuScreen* activeScreen() { return mActiveScreen.get(); }
        MenuScreen* nextScreen() { return mNextScreen.get(); }
        Engine::EngineMain& engine() { return mEngine; }

    private:
        std::unique_ptr<MenuScreen> mActiveScreen;
        std::unique_ptr<MenuScreen> mNextScreen;
        Engine::EngineMain& mEngine;
    };
}
