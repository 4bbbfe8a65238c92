/*
 * Turns stored address ranges into the dotted address texts to search, one block of the third part
 * at a time. buildSearchTargets walks the enabled ranges, expands each one and counts those that
 * fail to parse or are all zeros.
 */
#include "management/RangeExpansion.h"

#include <array>
#include <optional>

#include "platform/Ipv4Text.h"

namespace {

using Parts = std::array<int, 4>;

std::optional<Parts> partsOf(const std::string& text) {
  // Ranges stored by older versions may carry leading zeros.
  const auto value = platform::parseIpv4(text, platform::LeadingZeros::readAsDecimal);
  if (!value) return std::nullopt;
  return Parts{static_cast<int>(*value >> 24), static_cast<int>((*value >> 16) & 0xFF),
               static_cast<int>((*value >> 8) & 0xFF), static_cast<int>(*value & 0xFF)};
}

void appendBlock(std::vector<std::string>& out, int a, int b, int c, int first, int last) {
  const std::string prefix = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + ".";
  for (int d = first; d <= last; ++d) out.push_back(prefix + std::to_string(d));
}

}  // namespace

RangeAddresses expandRange(const std::string& start, const std::string& end) {
  RangeAddresses result;
  const auto s = partsOf(start);
  const auto e = partsOf(end);
  // A range is invalid when either end fails to parse or is all zeros; it then yields no
  // addresses.
  if (!s || !e || *s == Parts{} || *e == Parts{}) {
    result.invalid = true;
    return result;
  }
  const auto& [a, b, c, d] = *s;
  if (a == (*e)[0] && b == (*e)[1] && c == (*e)[2]) {
    appendBlock(result.addresses, a, b, c, d, (*e)[3]);
    return result;
  }
  const int lastBlock = (*e)[2];
  for (int j = c; j <= lastBlock; ++j) {
    if (j == c) {
      appendBlock(result.addresses, a, b, j, d, 255);
    } else if (j == lastBlock) {
      appendBlock(result.addresses, a, b, j, 1, (*e)[3]);
    } else {
      appendBlock(result.addresses, a, b, j, 1, 255);
    }
  }
  return result;
}

SearchTargets buildSearchTargets(const std::map<int, searchRangeModel>& ranges) {
  SearchTargets targets;
  for (const auto& [id, range] : ranges) {
    // Only a switch of exactly 1 counts as enabled.
    if (range.range_enable != 1) continue;
    RangeAddresses expanded = expandRange(range.start_ip, range.end_ip);
    // An invalid range adds no addresses but is counted, and the other ranges' addresses are still
    // kept.
    if (expanded.invalid) ++targets.invalidRanges;
    targets.addresses.insert(targets.addresses.end(), expanded.addresses.begin(), expanded.addresses.end());
  }
  return targets;
}
