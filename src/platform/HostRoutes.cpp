/*
 * Changes the kernel's main-table host routes and IPv4 neighbour entries over rtnetlink, and reads
 * the neighbour table back. Route changes build a libnl route object in buildHostRoute, turn it
 * into an add or delete request, and hand that request to exchange, which opens a fresh socket and
 * waits for the acknowledgement. Neighbour messages are assembled by hand in neighbourMessage.
 * Reads go through dumpNeighbours, which gathers every IPv4 neighbour through collectNeighbour;
 * readNeighbour and readMarkedNeighbours filter that list. deleteStaticArpEntry reads before it
 * deletes, so only an entry with our mark and the given hardware address is removed.
 */
#include "platform/HostRoutes.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <netlink/errno.h>
#include <netlink/attr.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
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

// Deleters that let unique_ptr release libnl objects on every early return: sockets and messages
// are freed, while addresses and routes are reference-counted by libnl and only have a reference
// dropped.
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
using SocketPtr = std::unique_ptr<nl_sock, SocketFree>;
using MessagePtr = std::unique_ptr<nl_msg, MessageFree>;
using AddressPtr = std::unique_ptr<nl_addr, AddressPut>;
using RoutePtr = std::unique_ptr<rtnl_route, RoutePut>;

// Success carries error code 0 and an empty text.
HostRouteResult succeeded() { return {true, 0, {}}; }

HostRouteResult failed(const std::string& what, int code) {
  return {false, code, what + ": " + std::strerror(code)};
}

// libnl's own failures (before or after the kernel's answer) as errno values.
int errnoOfLibnl(int nlError) {
  // libnl hands back negated NLE_ codes, so both -NLE_EXIST and NLE_EXIST map to EEXIST; any code
  // not listed becomes EIO.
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
  // Rejected text gives null, which the callers report as EINVAL.
  if (!value) return nullptr;
  in_addr parsed{};
  parsed.s_addr = htonl(*value);
  AddressPtr address(nl_addr_build(AF_INET, &parsed, sizeof parsed));
  // Prefix length 32 makes the address one host, so the route's destination is dst/32; a failed
  // build returns null unchanged.
  if (address) nl_addr_set_prefixlen(address.get(), 32);
  return address;
}

// Keeps the kernel's own errno: libnl folds several of them into one code.
int recordKernelError(sockaddr_nl*, nlmsgerr* error, void* arg) {
  *static_cast<int*>(arg) = -error->error;
  // error->error holds the kernel's negative errno, so -17 is stored as 17 (EEXIST) in the int
  // that exchange passes as arg.
  return NL_STOP;
}

// A route socket for reading the tables (dumps); null with `code` set when
// none could be had.
SocketPtr connectedSocket(int& code) {
  // No error callback is installed here: dumpNeighbours takes its failures from libnl's own return
  // codes.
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


// Sends one request and waits for the kernel's acknowledgement.
HostRouteResult exchange(nl_msg* message, const std::string& what) {
  // Each request gets its own socket, so nothing carries over from one call to the next.
  SocketPtr sock(nl_socket_alloc());
  if (!sock) return failed(what, ENOMEM);
  int kernelError = 0;
  // kernelError is a local of this call and outlives the wait below, which is the only step that
  // can run the callback.
  nl_socket_modify_err_cb(sock.get(), NL_CB_CUSTOM, recordKernelError, &kernelError);
  int result = nl_connect(sock.get(), NETLINK_ROUTE);
  if (result < 0) return failed(what, errnoOfLibnl(result));
  result = nl_send_auto(sock.get(), message);
  if (result < 0) return failed(what, errnoOfLibnl(result));
  // nl_send_auto fills in the sequence number; nl_wait_for_ack reads until the acknowledgement or
  // an error arrives.
  result = nl_wait_for_ack(sock.get());
  // The kernel's own errno is checked first, so a refusal reports, say, EEXIST rather than the
  // code libnl folded it into.
  if (kernelError != 0) return failed(what, kernelError);
  if (result < 0) return failed(what, errnoOfLibnl(result));
  return succeeded();
}

// Our host route as a netlink object; `localAddress` may be empty (deletion
// matches any preferred source).
RoutePtr buildHostRoute(const std::string& destination, const std::string& localAddress,
                        unsigned interfaceIndex) {
  AddressPtr destinationAddress = ipv4Address(destination);
  // Interface 0 or an unparseable destination gives null, which the callers report as EINVAL.
  if (!destinationAddress || interfaceIndex == 0) return nullptr;
  RoutePtr route(rtnl_route_alloc());
  if (!route) return nullptr;
  rtnl_route_set_family(route.get(), AF_INET);
  // Table, TOS, metric and destination are what the kernel uses to pick the route a replace or
  // delete acts on, so all three requests must set them the same way.
  rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
  rtnl_route_set_tos(route.get(), 0);
  rtnl_route_set_type(route.get(), RTN_UNICAST);
  rtnl_route_set_scope(route.get(), RT_SCOPE_LINK);
  rtnl_route_set_protocol(route.get(), kHostEntryMark);
  rtnl_route_set_priority(route.get(), kHostEntryMetric);
  if (rtnl_route_set_dst(route.get(), destinationAddress.get()) < 0) return nullptr;
  // With no local address no preferred source is set, so a delete request matches whatever source
  // the route has.
  if (!localAddress.empty()) {
    AddressPtr source = ipv4Address(localAddress);
    if (!source || rtnl_route_set_pref_src(route.get(), source.get()) < 0) return nullptr;
  }
  // The next hop names only an interface and no gateway: the device is reached straight over that
  // link.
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
  // NLM_F_EXCL makes the kernel answer EEXIST when a matching route is already there;
  // NLM_F_REPLACE overwrites one.
  const int flags = replaceOnly ? NLM_F_REPLACE : NLM_F_EXCL;
  const int built = rtnl_route_build_add_request(object.get(), flags, &raw);
  if (built < 0) return failed(context, errnoOfLibnl(built));
  // From here the message is owned and freed on return.
  MessagePtr message(raw);
  // libnl always asks to create; without that flag the kernel replaces a
  // route of the same destination and metric, or answers ENOENT.
  if (replaceOnly) nlmsg_hdr(message.get())->nlmsg_flags &= ~NLM_F_CREATE;
  return exchange(message.get(), context);
}

// A neighbour request or dump for one IPv4 address (or none) on one
// interface (or any). libnl's neighbour object knows no NDA_PROTOCOL, so
// these messages are built and read by hand.
MessagePtr neighbourMessage(int type, int flags, unsigned interfaceIndex, std::uint32_t address, bool withAddress) {
  MessagePtr message(nlmsg_alloc_simple(type, flags));
  if (!message) return nullptr;
  // A zeroed header leaves ndm_state at 0 for callers to set; ifindex 0 in a dump means every
  // interface.
  ndmsg header{};
  header.ndm_family = AF_INET;
  header.ndm_ifindex = static_cast<int>(interfaceIndex);
  // Padding to NLMSG_ALIGNTO makes the attributes that follow start aligned.
  if (nlmsg_append(message.get(), &header, sizeof header, NLMSG_ALIGNTO) < 0) return nullptr;
  if (withAddress) {
    // The kernel expects the address in network byte order.
    const std::uint32_t wire = htonl(address);
    if (nla_put(message.get(), NDA_DST, sizeof wire, &wire) < 0) return nullptr;
  }
  return message;
}

// Fills a NeighbourEntry from one message of a neighbour dump.
int collectNeighbour(nl_msg* message, void* arg) {
  // Runs for each valid message of a dump; arg is the vector that dumpNeighbours fills.
  auto* entries = static_cast<std::vector<NeighbourEntry>*>(arg);
  nlmsghdr* header = nlmsg_hdr(message);
  // Odd or foreign messages are skipped with NL_OK, so one of them never stops the rest of the
  // dump.
  if (header->nlmsg_type != RTM_NEWNEIGH || nlmsg_datalen(header) < static_cast<int>(sizeof(ndmsg))) return NL_OK;
  const auto* neighbour = static_cast<const ndmsg*>(nlmsg_data(header));
  if (neighbour->ndm_family != AF_INET) return NL_OK;
  nlattr* attributes[NDA_MAX + 1] = {};
  // Parsed without a policy: absent attributes stay null in the table.
  if (nlmsg_parse(header, sizeof(ndmsg), attributes, NDA_MAX, nullptr) < 0) return NL_OK;
  // Only a 4-byte destination is an IPv4 address; anything else is skipped.
  if (attributes[NDA_DST] == nullptr || nla_len(attributes[NDA_DST]) != 4) return NL_OK;
  NeighbourEntry entry;
  entry.present = true;
  entry.interfaceIndex = static_cast<unsigned>(neighbour->ndm_ifindex);
  std::uint32_t wire = 0;
  std::memcpy(&wire, nla_data(attributes[NDA_DST]), sizeof wire);
  entry.address = formatIpv4(ntohl(wire));
  entry.permanent = (neighbour->ndm_state & NUD_PERMANENT) != 0;
  // Counts as ours only when the protocol attribute is exactly one byte equal to kHostEntryMark.
  entry.marked = attributes[NDA_PROTOCOL] != nullptr && nla_len(attributes[NDA_PROTOCOL]) == 1 &&
                 nla_get_u8(attributes[NDA_PROTOCOL]) == kHostEntryMark;
  // An address of any other length is left out, and hasHardwareAddress stays false.
  if (attributes[NDA_LLADDR] != nullptr &&
      nla_len(attributes[NDA_LLADDR]) == static_cast<int>(entry.hardwareAddress.size())) {
    std::memcpy(entry.hardwareAddress.data(), nla_data(attributes[NDA_LLADDR]), entry.hardwareAddress.size());
    entry.hasHardwareAddress = true;
  }
  entries->push_back(entry);
  return NL_OK;
}

HostRouteResult dumpNeighbours(std::vector<NeighbourEntry>& entries, const std::string& what) {
  // Cleared first, so a failed dump leaves the list empty.
  entries.clear();
  int code = 0;
  SocketPtr sock = connectedSocket(code);
  if (!sock) return failed(what, code);
  // Each part of the dump reaches collectNeighbour; nl_recvmsgs_default keeps reading until the
  // dump's end.
  nl_socket_modify_cb(sock.get(), NL_CB_VALID, NL_CB_CUSTOM, collectNeighbour, &entries);
  // A dump over all interfaces with no address; callers filter the result.
  MessagePtr request = neighbourMessage(RTM_GETNEIGH, NLM_F_REQUEST | NLM_F_DUMP, 0, 0, false);
  if (!request) return failed(what, ENOMEM);
  int result = nl_send_auto(sock.get(), request.get());
  // Messages are received only when the send worked.
  if (result >= 0) result = nl_recvmsgs_default(sock.get());
  if (result < 0) return failed(what, errnoOfLibnl(result));
  return succeeded();
}

}  // namespace

HostRouteResult replaceHostRoute(const HostRoute& route) {
  return addHostRoute(route, true, "replace route");
}

HostRouteResult createHostRoute(const HostRoute& route) {
  return addHostRoute(route, false, "create route");
}

HostRouteResult deleteHostRoute(const std::string& destination, unsigned interfaceIndex) {
  const std::string context = "delete route " + routeText(destination, interfaceIndex);
  RoutePtr object = buildHostRoute(destination, {}, interfaceIndex);
  if (!object) return failed(context, EINVAL);
  nl_msg* raw = nullptr;
  // Flags 0: a plain delete of the route the object describes.
  const int built = rtnl_route_build_del_request(object.get(), 0, &raw);
  if (built < 0) return failed(context, errnoOfLibnl(built));
  MessagePtr message(raw);
  return exchange(message.get(), context);
}

HostRouteResult createStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac) {
  const std::string context = "create ARP entry " + ipAddress + " on interface " +
                              std::to_string(interfaceIndex);
  const std::optional<std::uint32_t> address = parseIpv4(ipAddress);
  if (!address || interfaceIndex == 0) return failed(context, EINVAL);
  // Replace: a learned entry for the address may already be there, and it
  // must give way to the device we mean.
  MessagePtr message = neighbourMessage(RTM_NEWNEIGH, NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE,
                                        interfaceIndex, *address, true);
  if (!message) return failed(context, ENOMEM);
  // neighbourMessage left ndm_state at 0; NUD_PERMANENT here makes a static entry that the kernel
  // does not age out.
  auto* header = static_cast<ndmsg*>(nlmsg_data(nlmsg_hdr(message.get())));
  header->ndm_state = NUD_PERMANENT;
  // NDA_PROTOCOL is the byte that collectNeighbour reads back as `marked`; a failed put means the
  // message has no room, reported as ENOMEM.
  if (nla_put(message.get(), NDA_LLADDR, static_cast<int>(mac.size()), mac.data()) < 0 ||
      nla_put_u8(message.get(), NDA_PROTOCOL, kHostEntryMark) < 0) {
    return failed(context, ENOMEM);
  }
  return exchange(message.get(), context);
}

HostRouteResult readNeighbour(unsigned interfaceIndex, const std::string& ipAddress, NeighbourEntry& entry) {
  // Reset first, so an address missing from the table yields success with entry.present false.
  entry = {};
  const std::string context = "read ARP entry " + ipAddress + " on interface " + std::to_string(interfaceIndex);
  if (!parseIpv4(ipAddress) || interfaceIndex == 0) return failed(context, EINVAL);
  std::vector<NeighbourEntry> all;
  const HostRouteResult read = dumpNeighbours(all, context);
  if (!read) return read;
  for (const NeighbourEntry& found : all) {
    // Compares dotted text with what formatIpv4 produced, and stops at the first match.
    if (found.interfaceIndex == interfaceIndex && found.address == ipAddress) {
      entry = found;
      break;
    }
  }
  return succeeded();
}

HostRouteResult readMarkedNeighbours(std::vector<NeighbourEntry>& entries) {
  std::vector<NeighbourEntry> all;
  const HostRouteResult read = dumpNeighbours(all, "read ARP entries");
  // On a failed dump `all` is empty, so `entries` ends up empty and the failure is passed on.
  entries.clear();
  for (const NeighbourEntry& entry : all) {
    if (entry.permanent && entry.marked) entries.push_back(entry);
  }
  return read;
}

HostRouteResult deleteStaticArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                     const MacAddress& mac) {
  NeighbourEntry present;
  // A failed read, including EINVAL for bad input, is returned unchanged before anything is
  // deleted.
  const HostRouteResult read = readNeighbour(interfaceIndex, ipAddress, present);
  if (!read) return read;
  const std::string context = "delete ARP entry " + ipAddress + " on interface " + std::to_string(interfaceIndex);
  if (!present.permanent || !present.marked || !present.hasHardwareAddress || present.hardwareAddress != mac) {
    // Not the entry we made: someone else's, or learned since. It stays.
    return {false, ENOENT, context + ": no entry of ours for " + formatMacText(mac)};
  }
  // parseIpv4 holds a value here, since readNeighbour already failed with EINVAL on text it
  // rejects.
  MessagePtr message = neighbourMessage(RTM_DELNEIGH, NLM_F_REQUEST | NLM_F_ACK, interfaceIndex,
                                        *parseIpv4(ipAddress), true);
  if (!message) return failed(context, ENOMEM);
  return exchange(message.get(), context);
}

}  // namespace platform
