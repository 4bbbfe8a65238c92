#pragma once

// What the IP dialogs accept as an address, and the sequential numbering of
// the multi-device dialog. Pure: no records, no messages.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Longer than 6 characters, exactly three dots, a dotted IPv4 address the
// system's parser takes (as inet_pton does), and not 255.255.255.255.
bool isValidAssignAddress(std::string_view text);

// A mask, gateway or DNS cell: empty, or a valid address as above.
bool isValidOptionalAddress(std::string_view text);

enum class NumberingRefusal {
  none,
  notEnough,     // "IPs are not enough."
  invalidStart,  // "IP is invalid."
};

struct SequentialAddresses {
  NumberingRefusal refusal = NumberingRefusal::none;
  std::vector<std::string> addresses;  // one per device, in row order
};

// Devices numbered from `start`: device r (from 1) gets the first three
// numbers of `start` and L + r - 1, L being its last number. Refused when
// 255 - L is smaller than the grid's rows (the devices plus the title row),
// then when `start` is 0.0.0.0; text that is no address is refused as
// invalid at once.
SequentialAddresses sequentialAddresses(std::string_view start, std::size_t deviceCount);
