// Arbitrary bytes as a save file or network payload: every read either
// returns a value or throws LoadError.

#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the sequence of kinds to read, so every reader runs.
    uint8_t plan = data[0];
    Serial::TextReadStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try
    {
        Serial::Loader loader(stream);
        for (int i = 0; i < 64; i++)
        {
            switch ((plan + i) % 10)
            {
                case 0: loader.load<bool>(); break;
                case 1: loader.load<int64_t>(); break;
                case 2: loader.load<uint64_t>(); break;
                case 3: loader.load<int32_t>(); break;
                case 4: loader.load<uint32_t>(); break;
                case 5: loader.load<int16_t>(); break;
                case 6: loader.load<uint16_t>(); break;
                case 7: loader.load<int8_t>(); break;
                case 8: loader.load<uint8_t>(); break;
                default: loader.load<std::string>(); break;
            }
        }
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
