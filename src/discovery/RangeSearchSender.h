#pragma once

// The management console's range search on the wire: one search request
// (reply port 15800, destination 5800) to each of the given addresses on
// every adapter, paced and stopped by the registry's management flags.

#include <functional>
#include <string>
#include <vector>

class DeviceRegistry;

using RangeSearchSender = std::function<void(const std::vector<std::string>& targets)>;

// `registry` must outlive the sender.
RangeSearchSender rangeSearchSender(DeviceRegistry& registry);
