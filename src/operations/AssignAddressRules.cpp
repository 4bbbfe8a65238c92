/*
 * Checks address text for the IP dialogs and numbers several devices on from one start address,
 * counting up only the last number.
 */
#include "operations/AssignAddressRules.h"

#include <algorithm>
#include <cstdint>

#include "platform/Ipv4Text.h"

namespace {
constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
}  // namespace

bool isValidAssignAddress(std::string_view text) {
  if (text.size() <= 6 || std::count(text.begin(), text.end(), '.') != 3) return false;
  const auto address = platform::parseIpv4(text);
  return address.has_value() && *address != kLimitedBroadcast;
}

bool isValidOptionalAddress(std::string_view text) { return text.empty() || isValidAssignAddress(text); }

SequentialAddresses sequentialAddresses(std::string_view start, std::size_t deviceCount) {
  SequentialAddresses result;
  const auto first = platform::parseIpv4(start);
  // The address control always gives four numbers; other text has no last
  // number to count from.
  if (!first) {
    result.refusal = NumberingRefusal::invalidStart;
    return result;
  }
  const std::uint32_t last = *first & 0xFFu;
  // The grid's title row counts as a row.
  if (255u - last < deviceCount + 1) {
    result.refusal = NumberingRefusal::notEnough;
    return result;
  }
  if (*first == 0) {
    result.refusal = NumberingRefusal::invalidStart;
    return result;
  }
  const std::uint32_t network = *first & 0xFFFFFF00u;
  for (std::size_t row = 0; row < deviceCount; ++row) {
    // L + row stays at or below 253, so the sum never spills out of the last number.
    result.addresses.push_back(platform::formatIpv4(network | (last + static_cast<std::uint32_t>(row))));
  }
  return result;
}
