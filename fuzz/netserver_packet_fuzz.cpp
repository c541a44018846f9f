// Arbitrary bytes as a body a client sent the server: either a message of
// some kind whose client update, once read, writes back to a body that reads
// the same; or Serial::LoadError. No count read from it may size an
// allocation, and nothing may end the program.

#include <apps/ombrevel/engine/net/protocol.h>
#include <tests/net/messagebodies.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    Engine::MessageReader::ClientUpdate update;
    try
    {
        Engine::MessageReader reader(body);
        if (reader.type() != Engine::MessageType::ClientUpdateToServer)
            return 0;
        update = reader.readClientUpdate();
    }
    catch (const Serial::LoadError&)
    {
        return 0;
    }

    try
    {
        Engine::MessageReader again(
            NetTest::clientUpdateBody(update.tick, {update.updates.begin(), update.updates.end()}));
        Engine::MessageReader::ClientUpdate reread = again.readClientUpdate();
        if (reread.tick != update.tick || reread.updates != update.updates)
            __builtin_trap();
    }
    catch (const Serial::LoadError&)
    {
        __builtin_trap();
    }
    return 0;
}
