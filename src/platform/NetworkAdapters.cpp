/*
 * Reads interface data from getifaddrs into the adapter list and the IPv4 address table. Both
 * readers clear their output first and take a fresh list through IfaddrsList, which frees it when
 * the reader returns. readAdapterList walks the link-layer entries, and for each connected adapter
 * searches the same list again for its first IPv4 entry. readAddressTable keeps every IPv4 entry
 * and looks up its interface index by name.
 */
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

std::string dotted(const sockaddr* address) {
  if (address == nullptr || address->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  return text;
}

// getifaddrs names an IPv4 entry by its label ("eth0:1" for an alias);
// the interface is the part before the colon.
std::string_view interfaceOfLabel(std::string_view label) {
  return label.substr(0, label.find(':'));
}

// Frees the list on every return path of the reader that holds it.
struct IfaddrsList {
  ifaddrs* head = nullptr;
  ~IfaddrsList() {
    if (head != nullptr) freeifaddrs(head);
  }
};

bool readIfaddrs(IfaddrsList& list, std::string* error) {
  if (getifaddrs(&list.head) == 0) return true;
  if (error != nullptr) *error = std::string("getifaddrs failed: ") + std::strerror(errno);
  return false;
}

}  // namespace

bool readAdapterList(std::vector<AdapterInfo>& adapters, std::string* error) {
  adapters.clear();
  IfaddrsList list;
  if (!readIfaddrs(list, error)) return false;

  // Adapters in the order the system lists their links.
  for (const ifaddrs* entry = list.head; entry != nullptr; entry = entry->ifa_next) {
    // AF_PACKET entries are the links, one per interface; they carry the index and the hardware
    // address.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    // Loopback interfaces and any interface without broadcast are skipped.
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_BROADCAST) == 0) continue;
    AdapterInfo adapter;
    adapter.name = entry->ifa_name;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    adapter.interfaceIndex = static_cast<unsigned>(link->sll_ifindex);
    // The hardware address is copied only when its length matches MacAddress; otherwise it keeps
    // its default.
    if (link->sll_halen == adapter.hardwareAddress.size()) {
      std::memcpy(adapter.hardwareAddress.data(), link->sll_addr, adapter.hardwareAddress.size());
    }
    const bool connected = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
    if (connected) {
      for (const ifaddrs* ip = list.head; ip != nullptr; ip = ip->ifa_next) {
        if (ip->ifa_addr == nullptr || ip->ifa_addr->sa_family != AF_INET) continue;
        // An alias label such as "eth0:1" matches adapter "eth0"; the first matching IPv4 entry
        // wins.
        if (interfaceOfLabel(ip->ifa_name) != adapter.name) continue;
        adapter.ipAddress = dotted(ip->ifa_addr);
        adapter.ipMask = dotted(ip->ifa_netmask);
        break;
      }
    }
    adapters.push_back(std::move(adapter));
  }
  return true;
}

bool readAddressTable(std::vector<LocalAddressEntry>& table, std::string* error) {
  table.clear();
  IfaddrsList list;
  if (!readIfaddrs(list, error)) return false;
  for (const ifaddrs* entry = list.head; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    LocalAddressEntry row;
    row.address = dotted(entry->ifa_addr);
    row.mask = dotted(entry->ifa_netmask);
    // if_nametoindex gives 0 when no interface has that name.
    row.interfaceIndex = if_nametoindex(std::string(interfaceOfLabel(entry->ifa_name)).c_str());
    table.push_back(std::move(row));
  }
  return true;
}

}  // namespace platform
