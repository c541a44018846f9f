#pragma once

#include <cstdint>

namespace Bench
{
    /// Heap allocations made through operator new since the program started.
    /// Linking the benchmark support library replaces the global operator new.
    uint64_t allocationCount();
}
