/*
 * Serves one program's requests to make host routes and static neighbour entries, and records each
 * entry it makes in made_ so that removal takes out only those. handle sends each verb to its
 * method; addRoute and addNeighbour first go through check, which reads a fresh view of the tables
 * through readView_ and applies the host-entry rule with the networks the last allow request set.
 * removeFor and removeAll delete recorded entries one by one. removeLeftovers runs before any
 * request and deletes marked entries across the namespace; hello reports its count.
 */
#include "netadmin/NetAdminService.h"

#include <algorithm>
#include <cerrno>

#include "platform/HostRoutes.h"
#include "platform/Ipv4Text.h"
#include "platform/NetworkAdapters.h"
#include "platform/UdpSocket.h"

using platform::HostEntryRefusal;
using platform::HostEntryView;
using namespace platform::netadmin;

namespace {

// The address a route out of the interface sends from: the one whose
// network holds the device, else the interface's first.
std::uint32_t sourceAddressFor(std::uint32_t address, unsigned interfaceIndex, const HostEntryView& view) {
  std::uint32_t first = 0;
  for (const platform::InterfaceAddress& own : view.addresses) {
    if (own.interfaceIndex != interfaceIndex) continue;
    if (first == 0) first = own.address;
    if (platform::Ipv4Network{own.address, own.prefixLength}.contains(address)) return own.address;
  }
  return first;
}

Reply replyOf(const platform::HostRouteResult& result) {
  // A failure that carries no error code is reported as EIO, so a failed reply never carries code
  // 0.
  return result ? okReply() : failedReply(result.errorCode == 0 ? EIO : result.errorCode);
}

}  // namespace

// The default reader reads the live tables of the namespace.
NetAdminService::NetAdminService()
    : NetAdminService([](HostEntryView& view) { return platform::readHostEntryView(view); }) {}

NetAdminService::NetAdminService(ViewReader readView) : readView_(std::move(readView)) {}

std::size_t NetAdminService::removeLeftovers() {
  std::size_t removed = 0;
  HostEntryView view;
  // An unreadable view skips the routes, but the marked neighbours below are still removed.
  if (readView_(view)) {
    for (const platform::RouteEntry& route : view.routes) {
      // Only marked host routes (/32) are taken; a marked route with any other prefix length
      // stays.
      if (route.protocol != platform::kHostEntryMark || route.destination.prefixLength != 32) continue;
      if (platform::deleteHostRoute(platform::formatIpv4(route.destination.network), route.outputInterface)) ++removed;
    }
  }
  std::vector<platform::NeighbourEntry> neighbours;
  platform::readMarkedNeighbours(neighbours);
  for (const platform::NeighbourEntry& entry : neighbours) {
    if (platform::deleteStaticArpEntry(entry.interfaceIndex, entry.address, entry.hardwareAddress)) ++removed;
  }
  leftoversRemoved_ = removed;
  return removed;
}

Reply NetAdminService::handle(const Request& request, int& passedSocket) {
  // Reset first, so every path except a successful log-port request leaves -1.
  passedSocket = -1;
  switch (request.verb) {
    case Verb::hello:
      return okReply(leftoversRemoved_);
    case Verb::allow:
      // Each allow request replaces the whole list rather than adding to it.
      allowed_ = request.allowed;
      return okReply();
    case Verb::logPort:
      return openLogPort(request.interfaceIndex, passedSocket);
    case Verb::route:
      return addRoute(request.address, request.interfaceIndex);
    case Verb::neighbour:
      return addNeighbour(request.address, request.interfaceIndex, request.hardwareAddress);
    case Verb::remove:
      return okReply(removeFor(request.address));
    case Verb::removeAll:
      return okReply(removeAll());
  }
  // A verb outside the switch gets a default Reply.
  return Reply{};
}

Reply NetAdminService::check(std::uint32_t address, unsigned interfaceIndex, HostEntryView& view) {
  // Routes and neighbour entries count together against the limit, which is checked before any
  // table is read.
  if (made_.size() >= kMaxEntries) return failedReply(ENOSPC);
  if (!readView_(view)) return failedReply(EIO);
  const HostEntryRefusal refusal = platform::hostEntryRefusal(address, interfaceIndex, view, allowed_);
  if (refusal != HostEntryRefusal::none) return refusedReply(refusal);
  // One address, one adapter: a reply arriving elsewhere does not move an
  // entry that is in use; the program removes it first when it means to.
  for (const Made& entry : made_) {
    // The same address on the same interface passes, so a recorded entry can be replaced in place.
    if (entry.address == address && entry.interfaceIndex != interfaceIndex) {
      return refusedReply(HostEntryRefusal::adapterChanged);
    }
  }
  return okReply();
}

// An entry matches only when its kind, address and interface all match.
bool NetAdminService::has(Made::Kind kind, std::uint32_t address, unsigned interfaceIndex) const {
  return std::any_of(made_.begin(), made_.end(), [&](const Made& entry) {
    return entry.kind == kind && entry.address == address && entry.interfaceIndex == interfaceIndex;
  });
}

void NetAdminService::forget(Made::Kind kind, std::uint32_t address, unsigned interfaceIndex) {
  std::erase_if(made_, [&](const Made& entry) {
    return entry.kind == kind && entry.address == address && entry.interfaceIndex == interfaceIndex;
  });
}

Reply NetAdminService::addRoute(std::uint32_t address, unsigned interfaceIndex) {
  HostEntryView view;
  const Reply allowed = check(address, interfaceIndex, view);
  if (!allowed) return allowed;
  const platform::HostRoute route{platform::formatIpv4(address),
                                  platform::formatIpv4(sourceAddressFor(address, interfaceIndex, view)),
                                  interfaceIndex};
  // A recorded route is replaced in place. Success, or any error other than ENOENT, becomes the
  // reply, and made_ stays as it was.
  if (has(Made::Kind::route, address, interfaceIndex)) {
    const platform::HostRouteResult replaced = platform::replaceHostRoute(route);
    if (replaced || replaced.errorCode != ENOENT) return replyOf(replaced);
    // Someone took it out meanwhile: made anew below.
    forget(Made::Kind::route, address, interfaceIndex);
  }
  // A route with our metric that is not ours (EEXIST) is left alone.
  const platform::HostRouteResult created = platform::createHostRoute(route);
  if (!created) return replyOf(created);
  // A newly made route answers with 1; a replaced one answers with a plain ok.
  made_.push_back({Made::Kind::route, address, interfaceIndex, {}});
  return okReply(1);
}

Reply NetAdminService::addNeighbour(std::uint32_t address, unsigned interfaceIndex, const platform::MacAddress& mac) {
  // A non-unicast MAC is refused before any table is read.
  if (!platform::isUnicastMac(mac)) return failedReply(EINVAL);
  HostEntryView view;
  const Reply allowed = check(address, interfaceIndex, view);
  if (!allowed) return allowed;
  const std::string dotted = platform::formatIpv4(address);
  platform::NeighbourEntry present;
  const platform::HostRouteResult read = platform::readNeighbour(interfaceIndex, dotted, present);
  if (!read) return replyOf(read);
  // Someone else's permanent entry stays; a learned one gives way.
  if (present.permanent && !present.marked) return failedReply(EEXIST);
  const platform::HostRouteResult created = platform::createStaticArpEntry(interfaceIndex, dotted, mac);
  if (!created) return replyOf(created);
  // Any older record for this address and interface is dropped before the new one is pushed. This
  // keeps one record per pair, and it carries the MAC now in use, which deletion needs.
  forget(Made::Kind::neighbour, address, interfaceIndex);
  made_.push_back({Made::Kind::neighbour, address, interfaceIndex, mac});
  return okReply();
}

Reply NetAdminService::openLogPort(unsigned interfaceIndex, int& passedSocket) {
  std::vector<platform::AdapterInfo> adapters;
  if (!platform::readAdapterList(adapters)) return failedReply(EIO);
  const auto adapter = std::find_if(adapters.begin(), adapters.end(), [&](const platform::AdapterInfo& candidate) {
    return candidate.interfaceIndex == interfaceIndex;
  });
  if (adapter == adapters.end() || adapter->ipAddress == "0.0.0.0") return failedReply(ENODEV);
  platform::UdpSocket socket;
  if (!socket.openOnAdapter(*adapter, kLogPort)) return failedReply(socket.lastErrorCode());
  // Released so that the UdpSocket does not close the descriptor; the caller now owns it.
  passedSocket = socket.release();
  return okReply();
}

bool NetAdminService::removeEntry(const Made& entry) {
  const std::string dotted = platform::formatIpv4(entry.address);
  // A route is deleted by address and interface; a neighbour entry also needs the MAC it was made
  // with.
  if (entry.kind == Made::Kind::route) return static_cast<bool>(platform::deleteHostRoute(dotted, entry.interfaceIndex));
  return static_cast<bool>(platform::deleteStaticArpEntry(entry.interfaceIndex, dotted, entry.hardwareAddress));
}

// Every record for the address, of either kind, leaves made_, even when its deletion fails; the
// count is of successful deletions only.
std::size_t NetAdminService::removeFor(std::uint32_t address) {
  std::size_t removed = 0;
  std::vector<Made> kept;
  for (const Made& entry : made_) {
    if (entry.address != address) {
      kept.push_back(entry);
      continue;
    }
    if (removeEntry(entry)) ++removed;
  }
  made_ = std::move(kept);
  return removed;
}

// made_ is emptied whether or not each deletion succeeded.
std::size_t NetAdminService::removeAll() {
  std::size_t removed = 0;
  for (const Made& entry : made_) {
    if (removeEntry(entry)) ++removed;
  }
  made_.clear();
  return removed;
}
