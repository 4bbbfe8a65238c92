/*
 * Parses networks and does range arithmetic on host-order addresses, and lists the addresses of
 * the local interfaces.
 */
#include "Ipv4Address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <charconv>

std::uint32_t Ipv4Network::mask() const {
  // Shifting a 32-bit value by 32 is undefined, so prefix 0 is handled on its own. Example: /24
  // gives 0xFFFFFF00.
  return prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
}

std::uint32_t Ipv4Network::broadcast() const { return network | ~mask(); }

bool parseIpv4Network(std::string_view text, Ipv4Network& network, std::string& error) {
  const std::size_t slash = text.find('/');
  // With no slash, substr(0, npos) is the whole text and prefixText stays empty, which the check
  // below rejects.
  const auto address = parseIpv4(text.substr(0, slash));
  const std::string_view prefixText =
      slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
  unsigned prefix = 0;
  const auto [end, status] =
      std::from_chars(prefixText.data(), prefixText.data() + prefixText.size(), prefix);
  if (!address || prefixText.empty() || status != std::errc{} ||
      end != prefixText.data() + prefixText.size()) {
    error = "\"" + std::string(text) + "\" is not a network such as 198.18.1.0/24";
    return false;
  }
  // A prefix of at most /30 leaves at least two host addresses between the network and broadcast
  // addresses.
  if (prefix < 1 || prefix > 30) {
    error = "network \"" + std::string(text) + "\": the prefix length must be 1 to 30";
    return false;
  }
  Ipv4Network parsed{0, prefix};
  parsed.network = *address & parsed.mask();
  if (parsed.network != *address) {
    error = "network \"" + std::string(text) + "\" has host bits set; did you mean " +
            formatIpv4(parsed.network) + "/" + std::to_string(prefix) + "?";
    return false;
  }
  network = parsed;
  return true;
}

std::unordered_map<std::uint32_t, std::string> interfaceAddresses() {
  std::unordered_map<std::uint32_t, std::string> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    // try_emplace keeps the first interface's name when an address appears more than once.
    found.try_emplace(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr), entry->ifa_name);
  }
  ::freeifaddrs(list);
  return found;
}
