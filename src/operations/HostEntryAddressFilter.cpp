/*
 * Decides whether a device address from a search reply may get a host route and a static ARP
 * entry. The text is parsed to a 32-bit value and tested first against fixed special-use blocks,
 * then against this machine's own addresses, its subnet broadcasts and its gateways taken from a
 * LocalNetworkView. describeRefusal turns the verdict into activity log text, and isUnicastMac
 * checks the hardware address the entry would bind.
 */
#include "operations/HostEntryAddressFilter.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/Ipv4Text.h"

namespace {

bool inBlock(std::uint32_t address, std::uint32_t block, int prefixLength) {
  const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
  return (address & mask) == block;
}

bool isSubnetBroadcast(std::uint32_t address, const platform::LocalAddressEntry& local) {
  const std::optional<std::uint32_t> own = platform::parseIpv4(local.address);
  const std::optional<std::uint32_t> mask = platform::parseIpv4(local.mask);
  if (!own || !mask) return false;
  // /31 and /32 have no broadcast address.
  if ((~*mask & 0xFFFFFFFEu) == 0) return false;
  return address == (*own | ~*mask);
}

bool sameAddress(std::uint32_t address, const std::string& text) {
  const std::optional<std::uint32_t> other = platform::parseIpv4(text);
  return other && *other == address;
}

}  // namespace

HostEntryRefusal hostEntryRefusal(std::string_view deviceIp, const LocalNetworkView& local) {
  const std::optional<std::uint32_t> parsed = platform::parseIpv4(deviceIp);
  if (!parsed) return HostEntryRefusal::notDottedIpv4;
  const std::uint32_t address = *parsed;
  if (inBlock(address, 0x00000000u, 8)) return HostEntryRefusal::thisNetwork;
  if (inBlock(address, 0x7F000000u, 8)) return HostEntryRefusal::loopback;
  if (inBlock(address, 0xE0000000u, 4)) return HostEntryRefusal::multicast;
  if (address == 0xFFFFFFFFu) return HostEntryRefusal::limitedBroadcast;
  if (inBlock(address, 0xF0000000u, 4)) return HostEntryRefusal::reserved;
  for (const platform::LocalAddressEntry& entry : local.addresses) {
    if (sameAddress(address, entry.address)) return HostEntryRefusal::localAddress;
  }
  for (const platform::LocalAddressEntry& entry : local.addresses) {
    if (isSubnetBroadcast(address, entry)) return HostEntryRefusal::subnetBroadcast;
  }
  // This runs after the local checks, so an address of this machine is still refused as
  // localAddress when the routes are unreadable. Without gateways, every remaining address is
  // refused.
  if (!local.gatewaysKnown) return HostEntryRefusal::gatewaysUnknown;
  for (const std::string& gateway : local.gateways) {
    if (sameAddress(address, gateway)) return HostEntryRefusal::gateway;
  }
  return HostEntryRefusal::none;
}

std::string_view describeRefusal(HostEntryRefusal refusal) {
  switch (refusal) {
    case HostEntryRefusal::none: return "allowed";
    case HostEntryRefusal::notDottedIpv4: return "not an IPv4 address";
    case HostEntryRefusal::thisNetwork: return "an address of \"this network\" (0.0.0.0/8)";
    case HostEntryRefusal::loopback: return "a loopback address";
    case HostEntryRefusal::multicast: return "a multicast address";
    case HostEntryRefusal::limitedBroadcast: return "the broadcast address";
    case HostEntryRefusal::reserved: return "a reserved address";
    case HostEntryRefusal::subnetBroadcast: return "the broadcast address of a local subnet";
    case HostEntryRefusal::localAddress: return "an address of this machine";
    case HostEntryRefusal::gateway: return "the next hop of a route of this machine";
    case HostEntryRefusal::gatewaysUnknown: return "the routes of this machine could not be read";
  }
  // Reached only for a value outside the listed enumerators.
  return "refused";
}

bool isUnicastMac(const platform::MacAddress& mac) {
  const bool allZero = std::all_of(mac.begin(), mac.end(), [](std::uint8_t byte) { return byte == 0; });
  return !allZero && (mac[0] & 0x01) == 0;  // the group bit covers broadcast and multicast
}
