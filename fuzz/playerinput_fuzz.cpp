// Arbitrary bytes as the inputs a peer sends: every read either gives an
// input or throws LoadError, and an input that was read can be written again
// (the server forwards and saves them) without reaching the writer's fatal
// checks, reading back equal.

#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Serial::TextReadStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        Serial::Loader loader(stream);
        for (int i = 0; i < 32; i++)
        {
            KzWorld::PlayerInput input;
            input.load(loader);

            Serial::TextWriteStream out;
            Serial::Saver saver(out);
            input.save(saver);
            auto [bytes, length] = out.getData();
            Serial::TextReadStream again(std::string(reinterpret_cast<const char*>(bytes), length));
            Serial::Loader reloader(again);
            KzWorld::PlayerInput copy;
            copy.load(reloader);
            if (!(copy == input))
                std::abort();
        }
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
