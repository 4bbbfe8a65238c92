/*
 * Reads the IPv4 addresses and routes of the calling thread's network namespace through rtnetlink
 * into plain host-order values, and decides from them whether a device address may get an entry on
 * an interface. readHostEntryView fills a HostEntryView once; hostEntryRefusal then tests the
 * address against fixed blocks, the interface's own addresses and broadcasts, every route's
 * gateways, routes at least as specific as the interface's own network, and finally the allowed
 * networks. The network text parsers build that allowed list. The refusal table turns each refusal
 * into a wire name and a log description, and a wire name back into a refusal.
 */
#include "platform/HostEntryRule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/Ipv4Text.h"

namespace platform {

namespace {

// hostEntryRefusal never counts a route in this table as another route.
constexpr std::uint32_t kLocalTable = 255;  // RT_TABLE_LOCAL

// Prefixes below 0 and above 32 are clamped, which also keeps the shift below 32 bits. For
// example, 24 gives ~(0xFFFFFFFF >> 24) = ~0x000000FF = 0xFFFFFF00.
std::uint32_t maskOf(int prefixLength) {
  if (prefixLength <= 0) return 0;
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  return ~(0xFFFFFFFFu >> prefixLength);
}

Ipv4Network networkOf(std::uint32_t address, int prefixLength) {
  return {address & maskOf(prefixLength), prefixLength};
}

// These characters, together with commas, separate the items of a network list.
bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// With these deleters, every early return in readHostEntryView frees the socket and any cache
// already read.
struct SocketFree {
  void operator()(nl_sock* sock) const { nl_socket_free(sock); }
};
struct CacheFree {
  void operator()(nl_cache* cache) const { nl_cache_free(cache); }
};
using SocketPtr = std::unique_ptr<nl_sock, SocketFree>;
using CachePtr = std::unique_ptr<nl_cache, CacheFree>;

// An IPv4 nl_addr as a host-order value; none for any other family or length
// (a default route's destination carries no bytes at all).
std::optional<std::uint32_t> hostOrderOf(const nl_addr* address) {
  // The family and length are checked before the copy, so the copy never reads more bytes than the
  // address holds.
  if (address == nullptr || nl_addr_get_family(address) != AF_INET ||
      nl_addr_get_len(address) != sizeof(in_addr)) {
    return std::nullopt;
  }
  in_addr value{};
  std::memcpy(&value, nl_addr_get_binary_addr(address), sizeof value);
  return ntohl(value.s_addr);
}

// Always returns false, so that callers can write `return fail(...)`; a null `error` drops the
// reason.
bool fail(std::string* error, const char* what, int nlError) {
  if (error != nullptr) *error = std::string("cannot read ") + what + ": " + nl_geterror(nlError);
  return false;
}

// Keeps only IPv4 entries that have a local address and a positive interface index; any other
// entry is skipped without a word.
void readAddresses(nl_cache* cache, std::vector<InterfaceAddress>& addresses) {
  for (nl_object* object = nl_cache_get_first(cache); object != nullptr; object = nl_cache_get_next(object)) {
    auto* entry = reinterpret_cast<rtnl_addr*>(object);
    if (rtnl_addr_get_family(entry) != AF_INET) continue;
    const std::optional<std::uint32_t> local = hostOrderOf(rtnl_addr_get_local(entry));
    const int index = rtnl_addr_get_ifindex(entry);
    if (!local || index <= 0) continue;
    addresses.push_back({*local, rtnl_addr_get_prefixlen(entry), static_cast<unsigned>(index)});
  }
}

void readRoutes(nl_cache* cache, std::vector<RouteEntry>& routes) {
  for (nl_object* object = nl_cache_get_first(cache); object != nullptr; object = nl_cache_get_next(object)) {
    auto* route = reinterpret_cast<rtnl_route*>(object);
    if (rtnl_route_get_family(route) != AF_INET) continue;
    RouteEntry entry;
    const nl_addr* destination = rtnl_route_get_dst(route);
    const int prefixLength = destination == nullptr ? 0 : static_cast<int>(nl_addr_get_prefixlen(destination));
    entry.destination = networkOf(hostOrderOf(destination).value_or(0), std::clamp(prefixLength, 0, 32));
    entry.table = rtnl_route_get_table(route);
    entry.protocol = rtnl_route_get_protocol(route);
    entry.type = rtnl_route_get_type(route);
    entry.priority = rtnl_route_get_priority(route);
    const int hops = rtnl_route_get_nnexthops(route);
    for (int n = 0; n < hops; ++n) {
      rtnl_nexthop* hop = rtnl_route_nexthop_n(route, n);
      if (hop == nullptr) continue;
      // Only a single-hop route gets an output interface. A multipath route keeps 0 but still
      // lists the gateway of every hop.
      if (hops == 1 && rtnl_route_nh_get_ifindex(hop) > 0) {
        entry.outputInterface = static_cast<unsigned>(rtnl_route_nh_get_ifindex(hop));
      }
      if (const std::optional<std::uint32_t> gateway = hostOrderOf(rtnl_route_nh_get_gateway(hop))) {
        entry.gateways.push_back(*gateway);
      }
    }
    routes.push_back(std::move(entry));
  }
}

// The route the kernel made for one of the interface's own addresses: what
// reaches the devices of its network, so it is no "other" route.
bool isOwnConnectedRoute(const RouteEntry& route, unsigned interfaceIndex, const HostEntryView& view) {
  if (!route.gateways.empty() || route.outputInterface != interfaceIndex) return false;
  return std::any_of(view.addresses.begin(), view.addresses.end(), [&](const InterfaceAddress& own) {
    return own.interfaceIndex == interfaceIndex && networkOf(own.address, own.prefixLength) == route.destination;
  });
}

struct NamedRefusal {
  HostEntryRefusal refusal;
  std::string_view name;
  std::string_view description;
};

// One row per refusal. The names travel between the programs and the helper, and refusalFromName
// takes the first row whose name matches, so the names must stay distinct.
constexpr std::array kRefusals{
    NamedRefusal{HostEntryRefusal::none, "none", "allowed"},
    NamedRefusal{HostEntryRefusal::thisNetwork, "this-network", "an address of the 0.0.0.0/8 block"},
    NamedRefusal{HostEntryRefusal::loopback, "loopback", "a loopback address"},
    NamedRefusal{HostEntryRefusal::multicast, "multicast", "a multicast address"},
    NamedRefusal{HostEntryRefusal::limitedBroadcast, "limited-broadcast", "the limited broadcast address"},
    NamedRefusal{HostEntryRefusal::reserved, "reserved", "a reserved address (240.0.0.0/4)"},
    NamedRefusal{HostEntryRefusal::unknownAdapter, "unknown-adapter", "the interface has no IPv4 address"},
    NamedRefusal{HostEntryRefusal::localAddress, "local-address", "an address of this machine"},
    NamedRefusal{HostEntryRefusal::subnetBroadcast, "subnet-broadcast",
                 "the broadcast address of a network of this machine"},
    NamedRefusal{HostEntryRefusal::gateway, "gateway", "the next hop of a route of this machine"},
    NamedRefusal{HostEntryRefusal::otherRoute, "other-route",
                 "reached through another route of this machine (another local network, a VPN or a static "
                 "route)"},
    NamedRefusal{HostEntryRefusal::publicAddress, "public-address", "a public address outside host_entry_allow"},
    NamedRefusal{HostEntryRefusal::adapterChanged, "adapter-changed", "an entry for it exists on another adapter"},
};

// Returns null for a value without a row; the callers then fall back to a fixed text.
const NamedRefusal* findRefusal(HostEntryRefusal refusal) {
  for (const NamedRefusal& named : kRefusals) {
    if (named.refusal == refusal) return &named;
  }
  return nullptr;
}

}  // namespace

// Both sides are masked, so the network's host bits do not matter, and prefix 0 contains every
// address.
bool Ipv4Network::contains(std::uint32_t address) const {
  const std::uint32_t mask = maskOf(prefixLength);
  return (address & mask) == (network & mask);
}

std::optional<Ipv4Network> parseIpv4Network(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::optional<std::uint32_t> address = parseIpv4(text.substr(0, slash));
  if (!address) return std::nullopt;
  int prefixLength = 32;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    // One or two decimal digits, no leading zero: one text per network.
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return std::nullopt;
    prefixLength = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      prefixLength = prefixLength * 10 + (c - '0');
    }
    if (prefixLength > 32) return std::nullopt;
  }
  // Host bits set is most likely a typo for another network: refuse rather than guess.
  if ((*address & ~maskOf(prefixLength)) != 0) return std::nullopt;
  return Ipv4Network{*address, prefixLength};
}

std::string formatIpv4Network(const Ipv4Network& network) {
  return formatIpv4(network.network) + '/' + std::to_string(network.prefixLength);
}

std::optional<std::vector<Ipv4Network>> parseIpv4NetworkList(std::string_view text) {
  std::vector<Ipv4Network> networks;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ',' || isWhitespace(text[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && text[at] != ',' && !isWhitespace(text[at])) ++at;
    const std::optional<Ipv4Network> network = parseIpv4Network(text.substr(start, at - start));
    if (!network) return std::nullopt;
    networks.push_back(*network);
  }
  return networks;
}

// The view is cleared first, and the result is built in `read` and moved in only after both caches
// are read, so a failure leaves `view` empty.
bool readHostEntryView(HostEntryView& view, std::string* error) {
  view = {};
  SocketPtr sock(nl_socket_alloc());
  // NLE_NOMEM lets the reason read as libnl's out-of-memory message.
  if (!sock) return fail(error, "the routes", NLE_NOMEM);
  int result = nl_connect(sock.get(), NETLINK_ROUTE);
  if (result < 0) return fail(error, "the routes", result);

  nl_cache* raw = nullptr;
  result = rtnl_addr_alloc_cache(sock.get(), &raw);
  if (result < 0) return fail(error, "the addresses", result);
  CachePtr addresses(raw);
  // `raw` now belongs to `addresses`; it is cleared before it is used again for the route cache.
  raw = nullptr;
  // Every table: a policy route steers traffic as much as the main table's.
  result = rtnl_route_alloc_cache(sock.get(), AF_INET, 0, &raw);
  if (result < 0) return fail(error, "the routes", result);
  CachePtr routes(raw);

  HostEntryView read;
  readAddresses(addresses.get(), read.addresses);
  readRoutes(routes.get(), read.routes);
  view = std::move(read);
  return true;
}

HostEntryRefusal hostEntryRefusal(std::uint32_t address, unsigned interfaceIndex, const HostEntryView& view,
                                  const std::vector<Ipv4Network>& allowed) {
  const std::uint8_t top = static_cast<std::uint8_t>(address >> 24);
  if (top == 0) return HostEntryRefusal::thisNetwork;
  if (top == 127) return HostEntryRefusal::loopback;
  if (top >= 224 && top <= 239) return HostEntryRefusal::multicast;
  if (address == 0xFFFFFFFFu) return HostEntryRefusal::limitedBroadcast;
  if (top >= 240) return HostEntryRefusal::reserved;

  const auto& addresses = view.addresses;
  if (std::none_of(addresses.begin(), addresses.end(),
                   [&](const InterfaceAddress& own) { return own.interfaceIndex == interfaceIndex; })) {
    return HostEntryRefusal::unknownAdapter;
  }
  // The address is compared with the addresses of every interface, not only the one given.
  if (std::any_of(addresses.begin(), addresses.end(),
                  [&](const InterfaceAddress& own) { return own.address == address; })) {
    return HostEntryRefusal::localAddress;
  }
  // A /31 has no broadcast address and a /32 no network to broadcast to.
  if (std::any_of(addresses.begin(), addresses.end(), [&](const InterfaceAddress& own) {
        return own.prefixLength >= 0 && own.prefixLength < 31 && address == (own.address | ~maskOf(own.prefixLength));
      })) {
    return HostEntryRefusal::subnetBroadcast;
  }
  // A gateway of any route in any table is refused, the default route's next hop included.
  for (const RouteEntry& route : view.routes) {
    if (std::find(route.gateways.begin(), route.gateways.end(), address) != route.gateways.end()) {
      return HostEntryRefusal::gateway;
    }
  }
  // The local table only holds this machine's own and broadcast addresses,
  // refused above; our own host routes are what we are about to replace.
  // On the interface's own network only a route at least as specific as
  // that network's takes the address elsewhere (the kernel picks the
  // longest prefix): a VPN's 0.0.0.0/1 does not, another interface on the
  // same network does.
  int ownNetworkPrefix = 0;
  for (const InterfaceAddress& own : addresses) {
    if (own.interfaceIndex == interfaceIndex && networkOf(own.address, own.prefixLength).contains(address)) {
      ownNetworkPrefix = std::max(ownNetworkPrefix, own.prefixLength);
    }
  }
  for (const RouteEntry& route : view.routes) {
    if (route.table == kLocalTable || route.destination.prefixLength <= 0 || route.protocol == kHostEntryMark) {
      continue;
    }
    if (route.destination.prefixLength < ownNetworkPrefix) continue;
    if (route.destination.contains(address) && !isOwnConnectedRoute(route, interfaceIndex, view)) {
      return HostEntryRefusal::otherRoute;
    }
  }
  // An address on the interface's own network with no other route to it is allowed whatever
  // `allowed` holds. Any other address goes to the default route, and it is refused only when it
  // is globally routable and lies outside `allowed`.
  if (onInterfaceNetwork(address, interfaceIndex, view)) return HostEntryRefusal::none;
  if (isGloballyRoutable(address) &&
      std::none_of(allowed.begin(), allowed.end(), [&](const Ipv4Network& network) { return network.contains(address); })) {
    return HostEntryRefusal::publicAddress;
  }
  return HostEntryRefusal::none;
}

bool onInterfaceNetwork(std::uint32_t address, unsigned interfaceIndex, const HostEntryView& view) {
  return std::any_of(view.addresses.begin(), view.addresses.end(), [&](const InterfaceAddress& own) {
    return own.interfaceIndex == interfaceIndex && networkOf(own.address, own.prefixLength).contains(address);
  });
}

bool isGloballyRoutable(std::uint32_t address) {
  static constexpr std::array<std::pair<std::uint32_t, int>, 14> kSpecialBlocks{{
      {0x00000000u, 8},   // 0.0.0.0/8
      {0x0A000000u, 8},   // 10.0.0.0/8
      {0x64400000u, 10},  // 100.64.0.0/10
      {0x7F000000u, 8},   // 127.0.0.0/8
      {0xA9FE0000u, 16},  // 169.254.0.0/16
      {0xAC100000u, 12},  // 172.16.0.0/12
      {0xC0000000u, 24},  // 192.0.0.0/24
      {0xC0000200u, 24},  // 192.0.2.0/24
      {0xC0A80000u, 16},  // 192.168.0.0/16
      {0xC6120000u, 15},  // 198.18.0.0/15
      {0xC6336400u, 24},  // 198.51.100.0/24
      {0xCB007100u, 24},  // 203.0.113.0/24
      {0xE0000000u, 4},   // 224.0.0.0/4
      {0xF0000000u, 4},   // 240.0.0.0/4, 255.255.255.255 included
  }};
  return std::none_of(kSpecialBlocks.begin(), kSpecialBlocks.end(), [&](const auto& block) {
    return Ipv4Network{block.first, block.second}.contains(address);
  });
}

// A refusal without a row reads "refused".
std::string_view describeRefusal(HostEntryRefusal refusal) {
  const NamedRefusal* named = findRefusal(refusal);
  return named == nullptr ? std::string_view("refused") : named->description;
}

// A refusal without a row reads "unknown", which refusalFromName does not map back.
std::string_view refusalName(HostEntryRefusal refusal) {
  const NamedRefusal* named = findRefusal(refusal);
  return named == nullptr ? std::string_view("unknown") : named->name;
}

// The name must match exactly, with the same case; an unknown name gives none.
std::optional<HostEntryRefusal> refusalFromName(std::string_view name) {
  for (const NamedRefusal& named : kRefusals) {
    if (named.name == name) return named.refusal;
  }
  return std::nullopt;
}

}  // namespace platform
