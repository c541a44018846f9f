/*
 * Runs the full-window menus. MenuHandler keeps the screen being shown and a waiting screen, and
 * moves the waiting one into place at the start of each update. It also forwards keyboard actions
 * to the shown screen, which only queues them. On the next drawMenuItems the screen first applies
 * the queued actions in order, then draws each item and reacts to what the mouse did to it. When a
 * step returns stopDrawing, the frame's drawing ends at once, because the action may have replaced
 * the screen or stopped the program.
 */
#include <apps/ombrevel/gui/menuhandler.h>

#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/world.h>

namespace KzGui
{
    MenuScreen::MenuScreen(MenuHandler& menuHandler) : mMenuHandler(menuHandler) {}

    void MenuScreen::notify(Engine::KeyboardInputAction action)
    {
        mInputActions.push_back(action);
    }

    MenuScreen::ActionResult MenuScreen::applyInputAction(Engine::KeyboardInputAction action)
    {
        using Engine::KeyboardInputAction;
        // Reject is checked before the empty-list test, so a screen with no items can still be
        // left by its reject action.
        if (action == KeyboardInputAction::Reject && mRejectAction)
            return mRejectAction();
        // With no items the result is stopDrawing, so drawMenuItems neither applies the rest of
        // the queue nor draws.
        if (mMenuItems.empty())
            return ActionResult::stopDrawing;
        const auto count = int32_t(mMenuItems.size());
        switch (action)
        {
            // Adding count keeps the left side non-negative for an index in range, so with 5 items
            // index 0 becomes (5 + 0 - 1) % 5 = 4, the last item.
            case KeyboardInputAction::PrevOption: mActiveItemIndex = (count + mActiveItemIndex - 1) % count; break;
            // Wraps the other way: with 5 items index 4 becomes 5 % 5 = 0.
            case KeyboardInputAction::NextOption: mActiveItemIndex = (mActiveItemIndex + 1) % count; break;
            case KeyboardInputAction::Accept: return executeActive();
            default: break;
        }
        return ActionResult::continueDrawing;
    }

    MenuScreen::ActionResult MenuScreen::drawMenuItems()
    {
        // Queued actions run oldest first. On the first stopDrawing the method returns, and any
        // later actions stay in the queue.
        while (!mInputActions.empty())
        {
            const Engine::KeyboardInputAction action = mInputActions.front();
            mInputActions.pop_front();
            if (applyInputAction(action) == ActionResult::stopDrawing)
                return ActionResult::stopDrawing;
        }
        for (size_t i = 0; i < mMenuItems.size(); i++)
        {
            // Each item has its own ID: labels repeat, and a screen may draw
            // an item whose text is empty.
            ImGui::PushID(int(i));
            // The active flag is computed after the queued keys were applied, so the marker moves
            // in the same frame as the key.
            const DrawFunctionResult result = mMenuItems[i].drawFunction(mActiveItemIndex == int32_t(i));
            ImGui::PopID();
            if (result == DrawFunctionResult::executeAction)
            {
                // A mouse-run item becomes active first, so its action and later keyboard Accepts
                // refer to the same item.
                mActiveItemIndex = int32_t(i);
                // Items after one whose action returned stopDrawing are not drawn this frame.
                if (mMenuItems[i].action() == ActionResult::stopDrawing)
                    return ActionResult::stopDrawing;
            }
            else if (result == DrawFunctionResult::setActive)
            {
                mActiveItemIndex = int32_t(i);
            }
        }
        return ActionResult::continueDrawing;
    }

    MenuScreen::ActionResult MenuScreen::executeActive()
    {
        // An index outside the list does nothing, for example after the items were rebuilt into a
        // shorter list.
        if (mActiveItemIndex < 0 || size_t(mActiveItemIndex) >= mMenuItems.size())
            return ActionResult::continueDrawing;
        return mMenuItems[size_t(mActiveItemIndex)].action();
    }

    void MenuScreen::menuText(const char* text, MenuFontColor color, int size, TextAlignment alignment)
    {
        // Without a renderer the font stays null; ImGui's PushFont treats null as the default
        // font.
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        ImFont* font = nullptr;
        if (renderer)
            font = color == MenuFontColor::gold ? renderer->goldFont(size) : renderer->silverFont(size);
        // White text leaves the colours already in the gold or silver glyphs unchanged.
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
        ImGui::PushFont(font);
        label(text, alignment);
        ImGui::PopFont();
        ImGui::PopStyleColor();
    }

    MenuHandler::MenuHandler(Engine::EngineMain& engine) : mEngine(engine) {}

    MenuHandler::~MenuHandler() = default;

    void MenuHandler::update()
    {
        // The old screen is destroyed only here, after the action that asked for the replacement
        // has returned, so that action never runs on a deleted object.
        if (mNextScreen)
            mActiveScreen = std::move(mNextScreen);
        if (mActiveScreen)
            mActiveScreen->update();
    }

    void MenuHandler::disable()
    {
        mActiveScreen.reset();
        mNextScreen.reset();
    }

    void MenuHandler::notify(Engine::KeyboardInputAction action)
    {
        // A waiting screen gets no input until update has swapped it in.
        if (mActiveScreen)
            mActiveScreen->notify(action);
    }

    std::unique_ptr<KzRender::AnimationPlayer> MenuHandler::createSmLogo()
    {
        auto logo = std::make_unique<KzRender::AnimationPlayer>();
        // Without a renderer the player comes back with no animation playing.
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
            logo->playAnimation(renderer->loadImage("ui_art/smlogo.pcx&trans=0,255,0&vanim=154"),
                                KzWorld::World::getTicksInPeriod(FixedPoint("0.06")),
                                KzRender::AnimationPlayer::AnimationType::Looped, 0);
        return logo;
    }
}
