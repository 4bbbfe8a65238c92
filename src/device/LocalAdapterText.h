#pragma once

// The local adapters a device answered through, as the device list and the
// command line show them: "eth0 198.18.0.1, eth1 198.19.0.1".

#include <string>
#include <vector>

// The list column's caption, offered among the information labels.
inline constexpr const char* kLocalAdapterLabel = "Local adapter";

std::string localAdapterText(const std::vector<std::string>& answeredThrough);
