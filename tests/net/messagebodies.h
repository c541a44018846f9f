#pragma once

#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/kzworld/playerinput.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Message bodies written field by field, apart from the endpoints' own
// writers (which stop at a packet's size), so that the readers can be checked
// against them and a body read back can be written again.

namespace NetTest
{
    /// A ClientUpdateToServer body with the updates in the order given.
    std::string clientUpdateBody(int64_t tick,
                                 const std::vector<std::pair<uint32_t, std::vector<KzWorld::PlayerInput>>>& updates);
    /// An InputsToClient body with the ticks in the order given.
    std::string inputsBody(const std::vector<Engine::TickInputs>& ticks);
}
