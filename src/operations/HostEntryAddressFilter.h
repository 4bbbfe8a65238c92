#pragma once

// Which device addresses may get a host route and a static ARP entry. The
// address comes from a search reply, which any host of the LAN can send: it
// must not steer this machine's own traffic (to its gateway, to itself, to
// a broadcast or multicast group) towards whoever answered.

#include <string>
#include <string_view>
#include <vector>

#include "platform/MacAddress.h"
#include "platform/NetworkAdapters.h"

enum class HostEntryRefusal {
  none,               // a unicast address of some other host: entries may be made
  notDottedIpv4,      // not four decimal parts 0..255
  thisNetwork,        // 0.0.0.0/8, 0.0.0.0 included
  loopback,           // 127.0.0.0/8
  multicast,          // 224.0.0.0/4
  limitedBroadcast,   // 255.255.255.255
  reserved,           // 240.0.0.0/4: no unicast address
  subnetBroadcast,    // the directed broadcast of a local subnet
  localAddress,       // an address of this machine
  gateway,            // the next hop of a route of this machine
  gatewaysUnknown,    // the routes could not be read: no address is known safe
};

// What this machine has that device addresses must keep clear of.
struct LocalNetworkView {
  std::vector<platform::LocalAddressEntry> addresses;  // with their masks
  std::vector<std::string> gateways;
  bool gatewaysKnown = false;
};

HostEntryRefusal hostEntryRefusal(std::string_view deviceIp, const LocalNetworkView& local);

// A short reason for the activity log ("the next hop of a route").
std::string_view describeRefusal(HostEntryRefusal refusal);

// A static ARP entry binds an address to a device's own MAC: never to a
// broadcast, multicast or all-zero hardware address.
bool isUnicastMac(const platform::MacAddress& mac);
