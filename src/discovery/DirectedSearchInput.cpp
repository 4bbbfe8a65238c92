/*
 * Checks the addresses typed for a directed search and expands a range into the address texts to
 * ask. Each check parses its texts into four octets through octetsOf and returns the first refusal
 * as a message id with the control to focus, or a default result for acceptance. rangeAddressList
 * parses the same way and builds every text from the start's first two octets.
 */
#include "discovery/DirectedSearchInput.h"

#include <array>
#include <optional>

#include "common/StringTable.h"
#include "platform/Ipv4Text.h"

namespace {

using Octets = std::array<unsigned, 4>;

std::optional<Octets> octetsOf(std::string_view text) {
  const std::optional<std::uint32_t> address = platform::parseIpv4(text);
  if (!address) return std::nullopt;
  // octets[0] is the top byte of the parsed value, and each octet is masked to 0..255.
  return Octets{*address >> 24, (*address >> 16) & 0xFF, (*address >> 8) & 0xFF, *address & 0xFF};
}

bool isEmptyControl(const Octets& octets) { return octets == Octets{0, 0, 0, 0}; }

bool isNetworkOrBroadcastOctet(unsigned octet) { return octet == 0 || octet == 255; }

std::string dotted(const Octets& octets, unsigned third, unsigned last) {
  return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(third) + '.' +
         std::to_string(last);
}

}  // namespace

DirectedInputCheck checkSearchAddress(std::string_view address) {
  const std::optional<Octets> octets = octetsOf(address);
  if (!octets) return {StringId::ipInvalid, AddressField::none};
  if (isEmptyControl(*octets)) return {StringId::enterAnIpAddress, AddressField::none};
  return {};
}

DirectedInputCheck checkSearchRange(std::string_view start, std::string_view end) {
  const std::optional<Octets> first = octetsOf(start);
  if (!first) return {StringId::ipInvalid, AddressField::start};
  const std::optional<Octets> last = octetsOf(end);
  if (!last) return {StringId::ipInvalid, AddressField::end};
  if (isEmptyControl(*first) || isEmptyControl(*last)) return {StringId::ipInvalid, AddressField::none};
  // A range may cross third octets but never the second, so at most the last two octets vary.
  if ((*first)[0] != (*last)[0] || (*first)[1] != (*last)[1]) return {StringId::ipRangeNotClassC, AddressField::none};
  // When the third octets differ, their order is not checked here. A start whose third octet is
  // above the end's passes and then yields no addresses.
  if ((*first)[2] == (*last)[2] && (*last)[3] < (*first)[3]) return {StringId::ipRangeIncorrect, AddressField::none};
  // Only the last octets are tested. A start of .0 or .255 is refused even when the third octets
  // differ, although that start octet is not used then.
  if (isNetworkOrBroadcastOctet((*first)[3])) return {StringId::ipInvalid, AddressField::start};
  if (isNetworkOrBroadcastOctet((*last)[3])) return {StringId::ipInvalid, AddressField::end};
  return {};
}

std::vector<std::string> rangeAddressList(std::string_view start, std::string_view end) {
  const std::optional<Octets> first = octetsOf(start);
  const std::optional<Octets> last = octetsOf(end);
  std::vector<std::string> addresses;
  if (!first || !last) return addresses;
  // Within one third octet, an end below the start gives an empty list because the loop never
  // runs.
  if ((*first)[0] == (*last)[0] && (*first)[1] == (*last)[1] && (*first)[2] == (*last)[2]) {
    for (unsigned octet = (*first)[3]; octet <= (*last)[3]; ++octet) {
      addresses.push_back(dotted(*first, (*first)[2], octet));
    }
    return addresses;
  }
  for (unsigned third = (*first)[2]; third <= (*last)[2]; ++third) {
    const unsigned lastOctet = third == (*last)[2] ? (*last)[3] : 255;
    for (unsigned octet = 1; octet <= lastOctet; ++octet) addresses.push_back(dotted(*first, third, octet));
  }
  return addresses;
}
