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

#include "platform/HostEntryRule.h"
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
// gateway): dst/32, TOS 0, unicast, scope link, the interface's own address
// as preferred source, metric kHostEntryMetric, in the main table. Its route
// protocol is kHostEntryMark: what tells our routes from everyone else's.
struct HostRoute {
  std::string destination;   // dotted IPv4
  std::string localAddress;  // dotted IPv4 of the interface's own address
  unsigned interfaceIndex = 0;
};

// Replaces our host route to route.destination. Fails with ENOENT when the
// main table holds no route to that destination with our metric: there was
// nothing to replace, and the caller creates it instead.
HostRouteResult replaceHostRoute(const HostRoute& route);
// Creates the host route; fails with EEXIST when one to the destination
// with our metric is already there.
HostRouteResult createHostRoute(const HostRoute& route);
// Deletes our host route to `destination` out of that interface (our metric,
// scope and mark) and no other route; ESRCH or ENOENT when there is none.
HostRouteResult deleteHostRoute(const std::string& destination, unsigned interfaceIndex);

// Creates, or overwrites, the permanent neighbour entry binding `ipAddress`
// to `mac` on that interface, marked with kHostEntryMark (NDA_PROTOCOL).
HostRouteResult createStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac);
// Deletes the neighbour entry of `ipAddress` on that interface only when it
// is permanent, carries our mark and binds the address to `mac`: the entry
// that createStaticArpEntry made, never one that someone else put in its
// place. ENOENT when there is no such entry.
HostRouteResult deleteStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac);

// A neighbour entry as the system has it.
struct NeighbourEntry {
  unsigned interfaceIndex = 0;
  std::string address;  // dotted IPv4
  bool present = false;
  bool permanent = false;
  bool marked = false;  // carries kHostEntryMark
  bool hasHardwareAddress = false;
  MacAddress hardwareAddress{};
};
HostRouteResult readNeighbour(unsigned interfaceIndex, const std::string& ipAddress, NeighbourEntry& entry);
// Every permanent IPv4 neighbour entry carrying our mark, on any interface.
HostRouteResult readMarkedNeighbours(std::vector<NeighbourEntry>& entries);

// What the program says, once, when a change was refused for want of
// the privilege (EPERM or EACCES).
inline constexpr std::string_view routePrivilegeNotice =
    "Cannot change routes and ARP entries: permission denied (they need CAP_NET_ADMIN); "
    "devices that share an address may be unreachable";

}  // namespace platform
