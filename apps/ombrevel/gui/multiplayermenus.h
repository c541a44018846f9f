#pragma once

#include <apps/ombrevel/gui/menuhandler.h>

#include <array>

namespace KzGui
{
    /// What the two multiplayer screens share: their window, 640 x 480 in the
    /// middle of the game window in the library's own look, and their keys:
    /// Reject runs the screen's reject action, when it has one, and every
    /// other key is dropped. Owned by the menu handler; game thread only.
    class MultiplayerScreen : public MenuScreen
    {
    protected:
        using MenuScreen::MenuScreen;

        /// Applies the queued keys; false when a reject action replaced the screen.
        bool applyKeys();
        /// The window "multiplayerMenu" with `content` inside.
        void window(const std::function<void()>& content);
        /// Makes a new starting menu the next screen.
        ActionResult backToStart();
    };

    /// Takes the server's address (the last one used to start with), keeps it
    /// in the user settings and starts joining that server.
    class MultiplayerMenu final : public MultiplayerScreen
    {
    public:
        explicit MultiplayerMenu(MenuHandler& menuHandler);

        void update() override;
        /// True when "Connect" was pressed in this frame.
        bool content();

        const char* serverAddress() const { return mServerAddress.data(); }

    private:
        /// Zero-terminated; at most 2047 characters.
        std::array<char, 2048> mServerAddress{};
    };

    /// Shows that a server is being joined, then, once the client reports
    /// that the connection failed, "Connection failed" and "Ok" back to the
    /// starting menu. Deleted when the game begins.
    class MultiplayerConnecting final : public MultiplayerScreen
    {
    public:
        explicit MultiplayerConnecting(MenuHandler& menuHandler);

        void update() override;
        /// True when "Ok" was pressed in this frame.
        bool content();

        bool hasFailed() const { return mFailed; }

    private:
        bool mFailed = false;
    };
}
