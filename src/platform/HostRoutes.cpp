#include "platform/HostRoutes.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Ipv4Text.h"

namespace platform {

namespace {

struct SocketFree {
  void operator()(nl_sock* sock) const { nl_socket_free(sock); }
};
struct MessageFree {
  void operator()(nl_msg* msg) const { nlmsg_free(msg); }
};
struct AddressPut {
  void operator()(nl_addr* address) const { nl_addr_put(address); }
};
struct RoutePut {
  void operator()(rtnl_route* route) const { rtnl_route_put(route); }
};
struct NeighbourPut {
  void operator()(rtnl_neigh* neighbour) const { rtnl_neigh_put(neighbour); }
};
struct CacheFree {
  void operator()(nl_cache* cache) const { nl_cache_free(cache); }
};
using SocketPtr = std::unique_ptr<nl_sock, SocketFree>;
using MessagePtr = std::unique_ptr<nl_msg, MessageFree>;
using AddressPtr = std::unique_ptr<nl_addr, AddressPut>;
using RoutePtr = std::unique_ptr<rtnl_route, RoutePut>;
using NeighbourPtr = std::unique_ptr<rtnl_neigh, NeighbourPut>;
using CachePtr = std::unique_ptr<nl_cache, CacheFree>;

HostRouteResult succeeded() { return {true, 0, {}}; }

HostRouteResult failed(const std::string& what, int code) {
  return {false, code, what + ": " + std::strerror(code)};
}

// libnl's own failures (before or after the kernel's answer) as errno values.
int errnoOfLibnl(int nlError) {
  switch (nlError < 0 ? -nlError : nlError) {
    case NLE_NOMEM: return ENOMEM;
    case NLE_PERM: return EPERM;
    case NLE_NOACCESS: return EACCES;
    case NLE_INVAL: return EINVAL;
    case NLE_EXIST: return EEXIST;
    case NLE_OBJ_NOTFOUND: return ENOENT;
    case NLE_NODEV: return ENODEV;
    case NLE_AF_NOSUPPORT: return EAFNOSUPPORT;
    default: return EIO;
  }
}

// Strict dotted-quad parsing: device addresses arrive from the network, and a
// short form such as "10.1" must not turn into some other address.
AddressPtr ipv4Address(const std::string& text) {
  const std::optional<std::uint32_t> value = parseIpv4(text);
  if (!value) return nullptr;
  in_addr parsed{};
  parsed.s_addr = htonl(*value);
  AddressPtr address(nl_addr_build(AF_INET, &parsed, sizeof parsed));
  if (address) nl_addr_set_prefixlen(address.get(), 32);
  return address;
}

// Keeps the kernel's own errno: libnl folds several of them into one code.
int recordKernelError(sockaddr_nl*, nlmsgerr* error, void* arg) {
  *static_cast<int*>(arg) = -error->error;
  return NL_STOP;
}

// A route socket for reading the tables (dumps); null with `code` set when
// none could be had.
SocketPtr connectedSocket(int& code) {
  SocketPtr sock(nl_socket_alloc());
  if (!sock) {
    code = ENOMEM;
    return nullptr;
  }
  const int result = nl_connect(sock.get(), NETLINK_ROUTE);
  if (result < 0) {
    code = errnoOfLibnl(result);
    return nullptr;
  }
  return sock;
}

std::string dottedOf(const nl_addr* address) {
  if (address == nullptr || nl_addr_get_family(address) != AF_INET ||
      nl_addr_get_len(address) != sizeof(in_addr)) {
    return {};
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, nl_addr_get_binary_addr(address), text, sizeof text);
  return text;
}

// Sends one request and waits for the kernel's acknowledgement.
HostRouteResult exchange(nl_msg* message, const std::string& what) {
  SocketPtr sock(nl_socket_alloc());
  if (!sock) return failed(what, ENOMEM);
  int kernelError = 0;
  nl_socket_modify_err_cb(sock.get(), NL_CB_CUSTOM, recordKernelError, &kernelError);
  int result = nl_connect(sock.get(), NETLINK_ROUTE);
  if (result < 0) return failed(what, errnoOfLibnl(result));
  result = nl_send_auto(sock.get(), message);
  if (result < 0) return failed(what, errnoOfLibnl(result));
  result = nl_wait_for_ack(sock.get());
  if (kernelError != 0) return failed(what, kernelError);
  if (result < 0) return failed(what, errnoOfLibnl(result));
  return succeeded();
}

// Our host route as a netlink object; `localAddress` may be empty (deletion
// matches any preferred source).
RoutePtr buildHostRoute(const std::string& destination, const std::string& localAddress,
                        unsigned interfaceIndex) {
  AddressPtr destinationAddress = ipv4Address(destination);
  if (!destinationAddress || interfaceIndex == 0) return nullptr;
  RoutePtr route(rtnl_route_alloc());
  if (!route) return nullptr;
  rtnl_route_set_family(route.get(), AF_INET);
  rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
  rtnl_route_set_tos(route.get(), 0);
  rtnl_route_set_type(route.get(), RTN_UNICAST);
  rtnl_route_set_scope(route.get(), RT_SCOPE_LINK);
  rtnl_route_set_protocol(route.get(), RTPROT_STATIC);
  rtnl_route_set_priority(route.get(), hostRouteMetric);
  if (rtnl_route_set_dst(route.get(), destinationAddress.get()) < 0) return nullptr;
  if (!localAddress.empty()) {
    AddressPtr source = ipv4Address(localAddress);
    if (!source || rtnl_route_set_pref_src(route.get(), source.get()) < 0) return nullptr;
  }
  rtnl_nexthop* nexthop = rtnl_route_nh_alloc();
  if (nexthop == nullptr) return nullptr;
  rtnl_route_nh_set_ifindex(nexthop, static_cast<int>(interfaceIndex));
  rtnl_route_add_nexthop(route.get(), nexthop);  // the route owns it now
  return route;
}

std::string routeText(const std::string& destination, unsigned interfaceIndex) {
  return destination + "/32 on interface " + std::to_string(interfaceIndex);
}

HostRouteResult addHostRoute(const HostRoute& route, bool replaceOnly, const std::string& what) {
  const std::string context = what + " " + routeText(route.destination, route.interfaceIndex);
  RoutePtr object = buildHostRoute(route.destination, route.localAddress, route.interfaceIndex);
  if (!object) return failed(context, EINVAL);
  nl_msg* raw = nullptr;
  const int flags = replaceOnly ? NLM_F_REPLACE : NLM_F_EXCL;
  const int built = rtnl_route_build_add_request(object.get(), flags, &raw);
  if (built < 0) return failed(context, errnoOfLibnl(built));
  MessagePtr message(raw);
  // libnl always asks to create; without that flag the kernel replaces a
  // route of the same destination and metric, or answers ENOENT.
  if (replaceOnly) nlmsg_hdr(message.get())->nlmsg_flags &= ~NLM_F_CREATE;
  return exchange(message.get(), context);
}

NeighbourPtr buildNeighbour(unsigned interfaceIndex, const std::string& ipAddress) {
  AddressPtr destination = ipv4Address(ipAddress);
  if (!destination || interfaceIndex == 0) return nullptr;
  NeighbourPtr neighbour(rtnl_neigh_alloc());
  if (!neighbour) return nullptr;
  rtnl_neigh_set_family(neighbour.get(), AF_INET);
  rtnl_neigh_set_ifindex(neighbour.get(), static_cast<int>(interfaceIndex));
  if (rtnl_neigh_set_dst(neighbour.get(), destination.get()) < 0) return nullptr;
  return neighbour;
}

}  // namespace

HostRouteResult replaceHostRoute(const HostRoute& route) {
  return addHostRoute(route, true, "replace route");
}

HostRouteResult createHostRoute(const HostRoute& route) {
  return addHostRoute(route, false, "create route");
}

HostRouteResult deleteHostRoute(const std::string& destination, unsigned interfaceIndex,
                                const std::string& localAddress) {
  const std::string context = "delete route " + routeText(destination, interfaceIndex);
  RoutePtr object = buildHostRoute(destination, localAddress, interfaceIndex);
  if (!object) return failed(context, EINVAL);
  nl_msg* raw = nullptr;
  const int built = rtnl_route_build_del_request(object.get(), 0, &raw);
  if (built < 0) return failed(context, errnoOfLibnl(built));
  MessagePtr message(raw);
  return exchange(message.get(), context);
}

HostRouteResult createStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac) {
  const std::string context = "create ARP entry " + ipAddress + " on interface " +
                              std::to_string(interfaceIndex);
  NeighbourPtr neighbour = buildNeighbour(interfaceIndex, ipAddress);
  AddressPtr hardware(nl_addr_build(AF_LLC, mac.data(), mac.size()));
  if (!neighbour || !hardware) return failed(context, EINVAL);
  rtnl_neigh_set_lladdr(neighbour.get(), hardware.get());
  rtnl_neigh_set_state(neighbour.get(), NUD_PERMANENT);
  nl_msg* raw = nullptr;
  // Replace: a learned entry for the address may already be there, and it
  // must give way to the device we mean. (Unlike for routes, libnl does not
  // add the create flag here.)
  const int built =
      rtnl_neigh_build_add_request(neighbour.get(), NLM_F_CREATE | NLM_F_REPLACE, &raw);
  if (built < 0) return failed(context, errnoOfLibnl(built));
  MessagePtr message(raw);
  return exchange(message.get(), context);
}

HostRouteResult deleteArpEntry(unsigned interfaceIndex, const std::string& ipAddress) {
  const std::string context = "delete ARP entry " + ipAddress + " on interface " +
                              std::to_string(interfaceIndex);
  NeighbourPtr neighbour = buildNeighbour(interfaceIndex, ipAddress);
  if (!neighbour) return failed(context, EINVAL);
  nl_msg* raw = nullptr;
  const int built = rtnl_neigh_build_delete_request(neighbour.get(), 0, &raw);
  if (built < 0) return failed(context, errnoOfLibnl(built));
  MessagePtr message(raw);
  return exchange(message.get(), context);
}

HostRouteResult readNeighbour(unsigned interfaceIndex, const std::string& ipAddress, NeighbourEntry& entry) {
  entry = {};
  const std::string context = "read ARP entry " + ipAddress + " on interface " + std::to_string(interfaceIndex);
  AddressPtr destination = ipv4Address(ipAddress);
  if (!destination || interfaceIndex == 0) return failed(context, EINVAL);
  int code = 0;
  SocketPtr sock = connectedSocket(code);
  if (!sock) return failed(context, code);
  nl_cache* raw = nullptr;
  const int result = rtnl_neigh_alloc_cache(sock.get(), &raw);
  if (result < 0) return failed(context, errnoOfLibnl(result));
  CachePtr cache(raw);
  NeighbourPtr found(rtnl_neigh_get(cache.get(), static_cast<int>(interfaceIndex), destination.get()));
  if (!found) return succeeded();
  entry.present = true;
  entry.permanent = (rtnl_neigh_get_state(found.get()) & NUD_PERMANENT) != 0;
  const nl_addr* hardware = rtnl_neigh_get_lladdr(found.get());
  if (hardware != nullptr && nl_addr_get_len(hardware) == entry.hardwareAddress.size()) {
    std::memcpy(entry.hardwareAddress.data(), nl_addr_get_binary_addr(hardware), entry.hardwareAddress.size());
    entry.hasHardwareAddress = true;
  }
  return succeeded();
}

HostRouteResult deleteStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac) {
  NeighbourEntry present;
  const HostRouteResult read = readNeighbour(interfaceIndex, ipAddress, present);
  if (!read) return read;
  if (!present.present || !present.permanent || !present.hasHardwareAddress ||
      present.hardwareAddress != mac) {
    // Not the entry we made: someone else's, or learned since. It stays.
    return {false, ENOENT,
            "delete ARP entry " + ipAddress + " on interface " + std::to_string(interfaceIndex) +
                ": no permanent entry for " + formatMacText(mac)};
  }
  return deleteArpEntry(interfaceIndex, ipAddress);
}

bool readRouteGateways(std::vector<std::string>& gateways, std::string* error) {
  gateways.clear();
  int code = 0;
  SocketPtr sock = connectedSocket(code);
  nl_cache* raw = nullptr;
  const int result = sock ? rtnl_route_alloc_cache(sock.get(), AF_INET, 0, &raw) : 0;
  if (!sock || result < 0) {
    const int reason = sock ? errnoOfLibnl(result) : code;
    if (error != nullptr) *error = std::string("cannot read the routes: ") + std::strerror(reason);
    return false;
  }
  CachePtr cache(raw);
  // Every table: a policy route's gateway is as much a next hop as the main table's.
  for (nl_object* object = nl_cache_get_first(cache.get()); object != nullptr; object = nl_cache_get_next(object)) {
    auto* route = reinterpret_cast<rtnl_route*>(object);
    const int hops = rtnl_route_get_nnexthops(route);
    for (int n = 0; n < hops; ++n) {
      rtnl_nexthop* hop = rtnl_route_nexthop_n(route, n);
      const std::string gateway = dottedOf(hop == nullptr ? nullptr : rtnl_route_nh_get_gateway(hop));
      if (!gateway.empty() && std::find(gateways.begin(), gateways.end(), gateway) == gateways.end()) {
        gateways.push_back(gateway);
      }
    }
  }
  return true;
}

}  // namespace platform
