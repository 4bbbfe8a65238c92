#pragma once

// What the "Search IP" and "Search Range" windows check before a directed
// search, and the addresses a range search asks. The address controls give
// four dotted decimal octets, "0.0.0.0" for an empty control; a text that is
// no dotted IPv4 address at all (only the command line can give one) is
// refused like an invalid address.

#include <string>
#include <string_view>
#include <vector>

// The address control a refusal puts the focus on.
enum class AddressField { none, start, end };

struct DirectedInputCheck {
  int messageId = 0;  // 0: accepted; otherwise the number of the warning's text
  AddressField focus = AddressField::none;

  bool accepted() const { return messageId == 0; }
  bool operator==(const DirectedInputCheck&) const = default;
};

// The one address of a search by address.
DirectedInputCheck checkSearchAddress(std::string_view address);

// The two ends of a search by range, checked in this order: an empty
// address, different first two octets, an end below the start within one
// third octet, a start and then an end whose last octet is 0 or 255.
DirectedInputCheck checkSearchRange(std::string_view start, std::string_view end);

// The addresses a range asks, in order, as dotted text. Within one third
// octet: from the start's last octet to the end's. Across third octets:
// every third octet but the end's gets .1 to .255, the end's gets .1 to the
// end's last octet; the start's last octet is not used then, and a start
// whose third octet is above the end's gives no address. Empty for texts
// that are no addresses.
std::vector<std::string> rangeAddressList(std::string_view start, std::string_view end);
