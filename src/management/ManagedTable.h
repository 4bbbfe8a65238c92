#pragma once

// The search engine's table that holds the management console's devices:
// the directed table, which the range search's 15800 server fills.

#include <cstdint>

inline constexpr std::uint8_t kManagedTable = 1;
