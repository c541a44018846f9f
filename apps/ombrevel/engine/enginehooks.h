#pragma once

// The two places where the engine makes what later parts of the program
// supply: the multiplayer endpoint and the interface. Each is one function
// that the engine calls through its hooks (EngineMainImpl::Hooks), so tests
// put their own in place.

#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/guiservices.h>

#include <memory>
#include <string>

namespace Engine
{
    class EngineMain;
    class EngineMainImpl;
    class KeyboardInputObserverInterface;

    /// The interface the engine owns, and the observer that receives the
    /// keyboard actions after the engine and the local input handler.
    struct GuiManagerParts
    {
        std::unique_ptr<KzGui::GuiManager> manager;
        KeyboardInputObserverInterface* keyboardObserver = nullptr;
    };

    /// The game's interface over the engine. Until the game has one: an
    /// interface that shows nothing, has nothing open and ignores every key.
    GuiManagerParts makeGuiManager(EngineMain& engine);

    /// Which endpoint a game needs: a server for every game this program starts
    /// itself (also when nobody joins), a client for a game joined by address.
    struct EndpointRequest
    {
        enum class Kind
        {
            server,
            client,
        };
        Kind kind = Kind::server;
        /// The server's host name or address (clients only).
        std::string address;
    };

    /// The endpoint of the request over the engine: a server listening on all
    /// addresses at port 6666, or a client connecting to the address.
    std::unique_ptr<MultiplayerInterface> makeEndpoint(EngineMainImpl& engine, const EndpointRequest& request);
}
