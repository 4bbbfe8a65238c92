#pragma once

// The kernel's neighbour (ARP) table and the range searches. A range search
// asks every address once, and each address on the local network of an
// adapter needs an entry in that table while it is asked. The table is one
// for the whole machine and holds 1,024 entries by default: a larger on-link
// range makes the kernel drop the requests past the limit ("neighbor table
// overflow") and stalls the other connections of the machine until old
// entries age out. The searches warn before they start.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/NetworkAdapters.h"

namespace platform {

// The most IPv4 neighbour entries the kernel keeps for the whole machine
// (net.ipv4.neigh.default.gc_thresh3). None when it cannot be read: a
// network namespace other than the first does not show it.
std::optional<unsigned> neighbourTableLimit();

// How many of `targets` lie on the network (address and mask) of one of
// `adapters`.
std::size_t onLinkTargetCount(const std::vector<std::string>& targets, const std::vector<AdapterInfo>& adapters);

// The warning for `onLink` on-link addresses against a table of `limit`
// entries; none when they fit or the limit is not known.
std::optional<std::string> neighbourTableWarning(std::size_t onLink, std::optional<unsigned> limit);

}  // namespace platform
