// Arbitrary bytes as a fixed-point literal: the parser either gives a value or
// throws ParseError, and every value's text parses back to the same value.

#include <components/fixedpoint/fixedpoint.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser takes a C string, so a zero byte ends the text.
    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        FixedPoint value(text.c_str());
        if (FixedPoint(value.str().c_str()) != value)
            __builtin_trap();
    }
    catch (const FixedPoint::ParseError&)
    {
    }

    if (size >= sizeof(int64_t))
    {
        int64_t raw;
        std::memcpy(&raw, data, sizeof(raw));
        FixedPoint value = FixedPoint::fromRawValue(raw);
        if (FixedPoint(value.str().c_str()) != value)
            __builtin_trap();
    }
    return 0;
}
