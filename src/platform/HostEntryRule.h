#pragma once

// Which device addresses may get a host route or a permanent neighbour entry
// on which interface. The address comes from a search reply, which any host
// of the LAN can send: an entry must never steer this machine's traffic for
// an address that is not a device on that LAN (its own addresses, its
// gateways, hosts of another local network, a VPN, a public server).
//
// The rule is a pure function of the machine's address and route tables
// (HostEntryView), so that the privileged helper, which checks every request
// itself, and its tests use the same one. Addresses are host-order values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The route protocol of every host route the helper adds, and the neighbour
// protocol (NDA_PROTOCOL) of every neighbour entry: what says "ours" when
// entries are removed. Not one of the numbers the kernel or the routing
// daemons use (/etc/iproute2/rt_protos).
inline constexpr std::uint8_t kHostEntryMark = 158;
// The metric of our host routes.
inline constexpr std::uint32_t kHostEntryMetric = 276;

// An IPv4 network as address/prefix length.
struct Ipv4Network {
  std::uint32_t network = 0;  // host order, host bits clear
  int prefixLength = 0;       // 0..32
  bool contains(std::uint32_t address) const;
  bool operator==(const Ipv4Network&) const = default;
};

// "a.b.c.d/n" (host bits must be clear) or a bare "a.b.c.d" (a /32).
std::optional<Ipv4Network> parseIpv4Network(std::string_view text);
std::string formatIpv4Network(const Ipv4Network& network);
// A list of networks separated by commas, spaces or both ("host_entry_allow");
// none when any item does not parse.
std::optional<std::vector<Ipv4Network>> parseIpv4NetworkList(std::string_view text);

// One IPv4 address of an interface, loopback included.
struct InterfaceAddress {
  std::uint32_t address = 0;
  int prefixLength = 32;
  unsigned interfaceIndex = 0;
};

// One IPv4 route of any table.
struct RouteEntry {
  Ipv4Network destination;
  std::uint32_t table = 0;     // RT_TABLE_* (254 main, 255 local)
  std::uint8_t protocol = 0;   // RTPROT_* or kHostEntryMark
  std::uint8_t type = 0;       // RTN_* (1 unicast, 2 local, 3 broadcast, 6 blackhole, ...)
  std::uint32_t priority = 0;  // metric
  unsigned outputInterface = 0;  // 0 when none (blackhole) or several next hops
  std::vector<std::uint32_t> gateways;  // every next hop's gateway; empty for a direct route
};

struct HostEntryView {
  std::vector<InterfaceAddress> addresses;
  std::vector<RouteEntry> routes;
};

// Reads every IPv4 address and every IPv4 route of every table of the
// calling thread's network namespace (rtnetlink). False, with the reason in
// `error`, when either cannot be read; `view` is then empty.
bool readHostEntryView(HostEntryView& view, std::string* error = nullptr);

enum class HostEntryRefusal {
  none,              // an entry may be made
  thisNetwork,       // 0.0.0.0/8
  loopback,          // 127.0.0.0/8
  multicast,         // 224.0.0.0/4
  limitedBroadcast,  // 255.255.255.255
  reserved,          // 240.0.0.0/4
  unknownAdapter,    // the interface has no IPv4 address
  localAddress,      // an address of this machine, on any interface
  subnetBroadcast,   // the broadcast address of a local network
  gateway,           // the next hop of a route of any table
  otherRoute,        // reached through a route more specific than the default route
                     // that is not the interface's own network: another local
                     // network, a VPN, a static route
  publicAddress,     // globally routable and not in the allowed networks
  adapterChanged,    // an entry for the address exists on another interface
};

// The rule for an entry for `address` on `interfaceIndex`, the interface the
// device's reply arrived on. Routes carrying kHostEntryMark (our own) and
// routes of the local table (255) are not "other routes". Allowed: a device
// on the interface's own network, and a device on an address that is not
// globally routable (or lies in `allowed`) which this machine would send to
// its default route. adapterChanged is the caller's to tell: the view does
// not know what entries exist.
HostEntryRefusal hostEntryRefusal(std::uint32_t address, unsigned interfaceIndex, const HostEntryView& view,
                                  const std::vector<Ipv4Network>& allowed);

// True when `address` lies in a network of one of the interface's own
// addresses: the device is reached through that interface without a route.
bool onInterfaceNetwork(std::uint32_t address, unsigned interfaceIndex, const HostEntryView& view);

// False for the special-purpose blocks that are not globally routable
// (10/8, 100.64/10, 169.254/16, 172.16/12, 192.0.0/24, 192.0.2/24,
// 192.168/16, 198.18/15, 198.51.100/24, 203.0.113/24 and the blocks the rule
// refuses outright).
bool isGloballyRoutable(std::uint32_t address);

// The reason for the activity log ("reached through another route").
std::string_view describeRefusal(HostEntryRefusal refusal);
// A short stable name for the wire between the programs and the helper
// ("other-route"), and back; none for an unknown name.
std::string_view refusalName(HostEntryRefusal refusal);
std::optional<HostEntryRefusal> refusalFromName(std::string_view name);

}  // namespace platform
