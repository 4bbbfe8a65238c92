#pragma once

// Dotted IPv4 text and its 32-bit value (host order), for address arithmetic
// in the simulator's device generator.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Ipv4Text.h"

using platform::formatIpv4;
using platform::parseIpv4;

// "A.B.C.D/P" with 0 < P <= 30; the address must be the network address.
struct Ipv4Network {
  std::uint32_t network = 0;
  unsigned prefixLength = 0;

  std::uint32_t mask() const;
  std::uint32_t broadcast() const;
  std::uint32_t firstHost() const { return network + 1; }
  std::uint32_t lastHost() const { return broadcast() - 1; }
};

// False with `error` set when `text` is not such a network.
bool parseIpv4Network(std::string_view text, Ipv4Network& network, std::string& error);

// Every IPv4 address (host order) of this namespace's interfaces, with the
// name of its interface.
std::unordered_map<std::uint32_t, std::string> interfaceAddresses();
