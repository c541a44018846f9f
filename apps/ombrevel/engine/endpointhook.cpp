#include <apps/ombrevel/engine/enginehooks.h>

#include <apps/ombrevel/kzworld/engineservices.h>

namespace Engine
{
    std::unique_ptr<MultiplayerInterface> makeEndpoint(EngineMainImpl&, const EndpointRequest&)
    {
        return nullptr;
    }
}
