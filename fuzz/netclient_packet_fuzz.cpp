// Arbitrary bytes as a body the server sent a client: a map whose world loads
// (over the synthetic game's tables and level files) and whose hero is looked
// for; tick lists that write back to a body that reads the same; a world dump;
// or Serial::LoadError. No count read from it may size an allocation, and
// nothing may end the program.

#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <fuzz/fuzzarchive.h>
#include <fuzz/fuzzworld.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/net/messagebodies.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
    struct Setup : Fuzz::WorldServices
    {
        /// The world a client waits in; maps load beside it.
        KzWorld::World waiting{*exe, 0, TestDoubles::generateTestLevel};
    };

    Setup* setup = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const Fixtures::SyntheticGameFiles game = Fixtures::syntheticGameFiles();
    Fuzz::openArchiveOf(game.archive, "/tmp/net-client-fuzz-XXXXXX");

    setup = new Setup();
    setup->renderer.services.setAnimLengths(game.archive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    setup->endpoint.registeredPeers.clear();
    setup->endpoint.players.clear();
    setup->renderer.services.requests.clear();
    try
    {
        Engine::MessageReader reader(body);
        switch (reader.type())
        {
            case Engine::MessageType::MapToClient:
            {
                Engine::MessageReader::Map map = reader.readMap(setup->waiting);
                if (KzWorld::Player* hero = Engine::mapHero(*map.world, map.actorId))
                {
                    map.world->addCurrentPlayer(hero);
                    map.world->update(false, {});
                }
                Engine::worldDump(*map.world);
                break;
            }
            case Engine::MessageType::InputsToClient:
            {
                std::vector<Engine::TickInputs> ticks = reader.readInputs();
                try
                {
                    Engine::MessageReader again(NetTest::inputsBody(ticks));
                    if (again.readInputs() != ticks)
                        __builtin_trap();
                }
                catch (const Serial::LoadError&)
                {
                    __builtin_trap();
                }
                break;
            }
            case Engine::MessageType::VerifyToClient: reader.readVerify(); break;
            default: break;
        }
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
