#pragma once

// Host routes and static ARP (neighbour) entries in the system's tables,
// changed over rtnetlink. Each call opens its own netlink socket, so it acts
// in the network namespace of the calling thread.
//
// Changing either table needs CAP_NET_ADMIN. A refused change fails like any
// other (EPERM or EACCES); the callers go on as if the entry were not there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MacAddress.h"

namespace platform {

// The outcome of one change: the errno value and its text when it failed.
struct HostRouteResult {
  bool ok = false;
  int errorCode = 0;
  std::string errorText;
  explicit operator bool() const { return ok; }
};

// A route to one device address, straight out of one local interface (no
// gateway). The fields the device tools name map to Linux as follows:
//   destination with mask 255.255.255.255  -> dst/32
//   policy 0                               -> TOS 0
//   next hop = the local interface address -> preferred source (RTA_PREFSRC):
//                                             on a direct route it is the
//                                             address we send from, never a
//                                             gateway
//   interface index                        -> the output interface (RTA_OIF)
//   type 3 (direct)                        -> unicast, scope link
//   protocol 3 (network management)        -> RTPROT_STATIC (installed by an
//                                             administrator; Linux' own 3 is
//                                             RTPROT_BOOT, not meant here)
//   metric 1 = 276                         -> priority 276
//   age, next-hop AS, further metrics      -> no Linux counterpart
// Routes live in the main table.
struct HostRoute {
  std::string destination;   // dotted IPv4
  std::string localAddress;  // dotted IPv4 of the interface's own address
  unsigned interfaceIndex = 0;
};

inline constexpr std::uint32_t hostRouteMetric = 276;

// Replaces our host route to route.destination. Fails with ENOENT when the
// main table holds no route to that destination with our metric: there was
// nothing to replace, and the caller creates it instead.
HostRouteResult replaceHostRoute(const HostRoute& route);
// Creates the host route; fails with EEXIST when it is already there.
HostRouteResult createHostRoute(const HostRoute& route);
// Deletes our host route to `destination` out of that interface (our metric,
// scope and protocol, and the preferred source `localAddress` when given),
// and no other route; ESRCH or ENOENT when there is none.
HostRouteResult deleteHostRoute(const std::string& destination, unsigned interfaceIndex,
                                const std::string& localAddress = {});

// Creates, or overwrites, the permanent neighbour entry binding `ipAddress`
// to `mac` on that interface (an ARP entry that never expires).
HostRouteResult createStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac);
// Deletes the neighbour entry of `ipAddress` on that interface, whatever
// its state; ENOENT when there is none.
HostRouteResult deleteArpEntry(unsigned interfaceIndex, const std::string& ipAddress);
// Deletes the neighbour entry of `ipAddress` on that interface only when it
// is permanent and binds the address to `mac`: the entry that
// createStaticArpEntry made, never one that someone else put in its place.
// ENOENT when there is no such entry.
HostRouteResult deleteStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac);

// The neighbour entry of one address on one interface, as the system has it.
struct NeighbourEntry {
  bool present = false;
  bool permanent = false;
  bool hasHardwareAddress = false;
  MacAddress hardwareAddress{};
};
HostRouteResult readNeighbour(unsigned interfaceIndex, const std::string& ipAddress, NeighbourEntry& entry);

// The next hops (gateways) of every IPv4 route of every routing table, as
// dotted texts without repeats. False, with the reason in `error`, when the
// routes cannot be read; the list is then empty.
bool readRouteGateways(std::vector<std::string>& gateways, std::string* error = nullptr);

// What the program says, once, when a change was refused for want of
// the privilege (EPERM or EACCES).
inline constexpr std::string_view routePrivilegeNotice =
    "Cannot change routes and ARP entries: permission denied (they need CAP_NET_ADMIN); "
    "devices that share an address may be unreachable";

}  // namespace platform
