/*
 * Reads the kernel's machine-wide neighbour-table limit, counts the targets that share a network
 * with an adapter, and builds the warning shown when that count passes the limit.
 */
#include "platform/NeighbourTable.h"

#include <charconv>
#include <cstdint>

#include "platform/FileStart.h"
#include "platform/Ipv4Text.h"

namespace platform {

std::optional<unsigned> neighbourTableLimit() {
  const auto bytes = readFileStart("/proc/sys/net/ipv4/neigh/default/gc_thresh3", 32);
  if (!bytes) return std::nullopt;
  const std::string text(bytes->begin(), bytes->end());
  unsigned limit = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // from_chars stops at the trailing newline, so "1024\n" gives 1024; text with no leading digits,
  // or a limit of zero, is treated as unknown.
  if (error != std::errc() || end == text.data() || limit == 0) return std::nullopt;
  return limit;
}

std::size_t onLinkTargetCount(const std::vector<std::string>& targets,
                              const std::vector<AdapterInfo>& adapters) {
  struct Network {
    std::uint32_t address;
    std::uint32_t mask;
  };
  std::vector<Network> networks;
  for (const AdapterInfo& adapter : adapters) {
    const auto address = parseIpv4(adapter.ipAddress);
    const auto mask = parseIpv4(adapter.ipMask);
    if (address && mask && *address != 0 && *mask != 0) networks.push_back({*address & *mask, *mask});
  }
  std::size_t count = 0;
  for (const std::string& target : targets) {
    const auto address = parseIpv4(target);
    if (!address) continue;
    for (const Network& network : networks) {
      if ((*address & network.mask) == network.address) {
        ++count;
        // A target counts once, even when it lies on the networks of several adapters.
        break;
      }
    }
  }
  return count;
}

std::optional<std::string> neighbourTableWarning(std::size_t onLink, std::optional<unsigned> limit) {
  // Exactly at the limit still fits: 1024 on-link targets against 1024 entries give no warning.
  if (!limit || onLink <= *limit) return std::nullopt;
  return "This range asks " + std::to_string(onLink) + " addresses on the local network, more than the " +
         std::to_string(*limit) +
         " neighbour entries this computer keeps (net.ipv4.neigh.default.gc_thresh3): devices past that may not "
         "answer, and other connections of this computer may stall while the search runs. Search a smaller "
         "range, or raise the limit.";
}

}  // namespace platform
