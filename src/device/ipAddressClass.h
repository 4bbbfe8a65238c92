#pragma once

// An IPv4 address as four integers, one per dotted part, for range
// comparisons. Parsing is lenient: whatever text a device or a database row
// holds gives four numbers, never a failure.

#include <array>
#include <string_view>

class ipAddressClass {
 public:
  ipAddressClass() = default;
  ipAddressClass(int part1, int part2, int part3, int part4) : parts{part1, part2, part3, part4} {}

  // Splits at the last ".", three times from the right; each part is read as
  // a decimal integer from its leading digits (0 when it has none). With
  // fewer than three dots the leftover text is the next part to the left and
  // the parts left of it stay 0.
  static ipAddressClass parse(std::string_view text);

  // 1 when this address is greater, -1 when it is smaller, 0 when equal,
  // comparing the four parts in order.
  int compare(const ipAddressClass& other) const;

  bool operator==(const ipAddressClass& other) const = default;

  std::array<int, 4> parts{};
};
