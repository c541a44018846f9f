/*
 * Picks the engine's multiplayer endpoint: a Client connecting to the request's address for client
 * requests, and a Server otherwise.
 */
#include <apps/ombrevel/engine/enginehooks.h>

#include <apps/ombrevel/engine/enginemainimpl.h>
#include <apps/ombrevel/engine/net/client.h>
#include <apps/ombrevel/engine/net/server.h>

namespace Engine
{
    std::unique_ptr<MultiplayerInterface> makeEndpoint(EngineMainImpl& engine, const EndpointRequest& request)
    {
        if (request.kind == EndpointRequest::Kind::client)
            return std::make_unique<Client>(engine, request.address);
        return std::make_unique<Server>(engine);
    }
}
