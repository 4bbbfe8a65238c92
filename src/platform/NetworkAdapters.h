#pragma once

// The local adapter list and IPv4 address table, read from getifaddrs.

#include <string>
#include <vector>

#include "platform/MacAddress.h"

namespace platform {

// One network adapter: an interface that is not loopback and can broadcast.
struct AdapterInfo {
  std::string name;
  MacAddress hardwareAddress{};
  // First IPv4 address and its mask; "0.0.0.0" when the adapter has none or
  // its link is down (a disconnected adapter carries no search requests).
  std::string ipAddress = "0.0.0.0";
  std::string ipMask = "0.0.0.0";
  unsigned interfaceIndex = 0;
};

// One local IPv4 address of any interface, loopback included.
struct LocalAddressEntry {
  std::string address;
  std::string mask;
  unsigned interfaceIndex = 0;
};

// Both return false and leave the list empty when the system call fails;
// `error` then holds the reason.
bool readAdapterList(std::vector<AdapterInfo>& adapters, std::string* error = nullptr);
bool readAddressTable(std::vector<LocalAddressEntry>& table, std::string* error = nullptr);

}  // namespace platform
