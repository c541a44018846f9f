#pragma once

#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Failure messages show the raw value beside the text, since the raw units are
// what the tests pin down.
inline void PrintTo(const FixedPoint& value, std::ostream* os)
{
    *os << value.str() << " (raw " << value.rawValue() << ")";
}

template <typename T> void PrintTo(const Vec2<T>& value, std::ostream* os)
{
    *os << "(" << ::testing::PrintToString(value.x) << ", " << ::testing::PrintToString(value.y) << ")";
}

inline FixedPoint raw(int64_t value)
{
    return FixedPoint::fromRawValue(value);
}

inline std::string savedText(const auto& value)
{
    Serial::TextWriteStream stream;
    Serial::Saver saver(stream);
    value.save(saver);
    auto [data, size] = stream.getData();
    return std::string(reinterpret_cast<const char*>(data), size);
}
