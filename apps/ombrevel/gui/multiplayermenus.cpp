/*
 * Builds the two multiplayer screens: MultiplayerMenu takes an address, saves it in the settings
 * under multiplayer/last_server, asks the engine to start a multiplayer game and makes
 * MultiplayerConnecting the next screen. MultiplayerConnecting shows "Connecting..." until the
 * engine has no multiplayer endpoint or the endpoint reports a failed connection, then closes it
 * and offers "Ok" back to the starting menu. Each update first drains the queued keys through
 * applyKeys and draws only if the screen was not replaced. It then draws through window with a
 * lambda that calls content and carries its result out.
 */
#include <apps/ombrevel/gui/multiplayermenus.h>

#include <apps/ombrevel/gui/menuscreens.h>
#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <components/settings/settings.h>

#include <imgui_internal.h>

#include <cstring>
#include <string>

namespace KzGui
{
    namespace
    {
        // One row height, in pixels, for both labels and buttons.
        constexpr float rowHeight = 30;

        /// A text centred in a row of the window's whole width.
        void rowLabel(const char* text)
        {
            // The text is converted to UTF-8 before it is measured, so the size matches the bytes
            // that are drawn.
            const Rect row = nextWidgetRect(rowHeight);
            const std::string utf8 = KzRender::gameTextToUtf8(text);
            const ImVec2 size = ImGui::CalcTextSize(utf8.c_str());
            const Rect placed = alignRect(Rect{0, 0, size.x, size.y}, row, halign_t::center, valign_t::center);
            // The text goes straight onto the draw list rather than through a widget, so the row
            // is claimed afterwards to take up its space in the layout.
            ImGui::GetWindowDrawList()->AddText(placed.min(), ImGui::GetColorU32(ImGuiCol_Text), utf8.c_str());
            claimRect(row);
        }

        bool rowButton(const char* text)
        {
            // Spans the whole available width; PressedOnClick reports the press on mouse down
            // rather than on release.
            return ImGui::ButtonEx(text, ImVec2(ImGui::GetContentRegionAvail().x, rowHeight),
                                   ImGuiButtonFlags_PressedOnClick);
        }
    }

    bool MultiplayerScreen::applyKeys()
    {
        // Every queued key is popped and all but Reject are dropped; a Reject with no reject
        // action, or one that returns continueDrawing, lets the loop go on.
        while (!mInputActions.empty())
        {
            const Engine::KeyboardInputAction action = mInputActions.front();
            mInputActions.pop_front();
            if (action == Engine::KeyboardInputAction::Reject && mRejectAction &&
                mRejectAction() == ActionResult::stopDrawing)
            {
                // The screen has been replaced, so the keys left in the queue are thrown away and
                // the caller skips drawing.
                mInputActions.clear();
                return false;
            }
        }
        return true;
    }

    void MultiplayerScreen::window(const std::function<void()>& content)
    {
        // Both stay 0 without a renderer, which puts the window at (-320, -240); a 1280 x 720
        // window puts it at (320, 120).
        int32_t width = 0;
        int32_t height = 0;
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
            renderer->getWindowDimensions(width, height);

        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        ImGui::SetNextWindowPos(ImVec2(float(width / 2 - 320), float(height / 2 - 240)), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(640, 480), ImGuiCond_Always);
        constexpr ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (ImGui::Begin("multiplayerMenu", nullptr, flags))
            content();
        // End is called whether or not Begin returned true; the pushed border size is popped only
        // after it.
        ImGui::End();
        ImGui::PopStyleVar();
    }

    MenuScreen::ActionResult MultiplayerScreen::backToStart()
    {
        mMenuHandler.setNextScreen<StartingMenuScreen>();
        // stopDrawing tells applyKeys that this screen is gone.
        return ActionResult::stopDrawing;
    }

    MultiplayerMenu::MultiplayerMenu(MenuHandler& menuHandler) : MultiplayerScreen(menuHandler)
    {
        // An empty default is used when the setting is unset.
        const std::string last = mMenuHandler.engine().settings().get<std::string>("multiplayer", "last_server", "");
        // One that does not fit the field is left out rather than cut short.
        if (!last.empty() && last.size() < mServerAddress.size())
            std::memcpy(mServerAddress.data(), last.c_str(), last.size() + 1);
        mRejectAction = [this]() { return backToStart(); };
    }

    void MultiplayerMenu::update()
    {
        if (!applyKeys())
            return;
        bool connect = false;
        window([&]() { connect = content(); });
        if (connect)
        {
            // Copies the text up to its first zero byte.
            const std::string address = mServerAddress.data();
            // The game is started before the next screen is set, so MultiplayerConnecting finds
            // the endpoint when it first looks.
            mMenuHandler.engine().startMultiplayerGame(address);
            mMenuHandler.setNextScreen<MultiplayerConnecting>();
        }
    }

    bool MultiplayerMenu::content()
    {
        rowLabel("Enter Server IP / Hostname");

        // The field keeps the keyboard, without restarting its editing every frame.
        const ImGuiID field = ImGui::GetID("##address");
        if (ImGui::GetActiveID() != field)
            ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        // The buffer's own size bounds the edit, so the array stays zero-terminated.
        ImGui::InputText("##address", mServerAddress.data(), mServerAddress.size());

        if (!rowButton("Connect"))
            return false;
        // Kept before the connection is tried, so it is there even when it fails.
        Settings::Settings& settings = mMenuHandler.engine().settings();
        // Saved right after it is set, so the address survives even when the program ends before
        // the next save.
        settings.set("multiplayer", "last_server", std::string(mServerAddress.data()));
        settings.save();
        return true;
    }

    MultiplayerConnecting::MultiplayerConnecting(MenuHandler& menuHandler) : MultiplayerScreen(menuHandler) {}

    void MultiplayerConnecting::update()
    {
        if (!applyKeys())
            return;
        bool ok = false;
        window([&]() { ok = content(); });
        // Within this class the reject action is set only once the connection has failed, so "Ok"
        // then leads back to the starting menu; returning skips the endpoint check for this frame.
        if (ok && mRejectAction)
        {
            mRejectAction();
            return;
        }

        Engine::EngineMain& engine = mMenuHandler.engine();
        Engine::MultiplayerInterface* endpoint = engine.multiplayer();
        // mFailed makes this run once; a missing endpoint counts as a failure just like one that
        // reports it.
        if (!mFailed && (!endpoint || endpoint->hasConnectionFailed()))
        {
            // Nothing is left to wait for: a later attempt makes a new client.
            engine.closeMultiplayer();
            mFailed = true;
            mRejectAction = [this]() { return backToStart(); };
        }
    }

    bool MultiplayerConnecting::content()
    {
        // While waiting there is no button, so content never reports a press.
        if (!mFailed)
        {
            rowLabel("Connecting...");
            return false;
        }
        rowLabel("Connection failed");
        return rowButton("Ok");
    }
}
