// What the IP dialogs take for an address, and the sequential numbering of
// several devices from a start address.

#include "operations/AssignAddressRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AssignAddressRules, AddressIsDottedIpv4OfSevenCharactersOrMoreButNotTheLimitedBroadcast) {
  struct Case {
    std::string text;
    bool address;   // the "IP address" cell
    bool optional;  // mask, gateway and DNS cells
  };
  const Case cases[] = {
      {"10.0.0.1", true, true},
      {"1.2.3.4", true, true},          // seven characters
      {"0.0.0.0", true, true},          // the refusal of 0.0.0.0 belongs to the start address only
      {"198.18.1.200", true, true},
      {"10.0.0", false, false},         // two dots
      {"10.0.0.1.5", false, false},     // four dots
      {"255.255.255.255", false, false},
      {"256.0.0.1", false, false},
      {"010.0.0.1", false, false},      // inet_pton refuses a leading zero
      {"10.0.0.1 ", false, false},
      {"a.b.c.d", false, false},
      {"...", false, false},
      {"", false, true},                // an empty gateway passes and is sent empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidAssignAddress(c.text), c.address) << '"' << c.text << '"';
    EXPECT_EQ(isValidOptionalAddress(c.text), c.optional) << '"' << c.text << '"';
  }
}

TEST(AssignAddressRules, SequentialNumberingNeedsRoomForEveryRowAndTheTitleRow) {
  struct Case {
    std::string start;
    std::size_t devices;
    NumberingRefusal refusal;
    std::vector<std::string> addresses;
  };
  const Case cases[] = {
      {"192.168.1.250", 4, NumberingRefusal::none,
       {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253"}},
      {"192.168.1.250", 5, NumberingRefusal::notEnough, {}},  // 255 - 250 = 5 < 6 rows
      {"192.168.1.1", 253, NumberingRefusal::none, {}},       // .1 to .253, checked below
      {"192.168.1.1", 254, NumberingRefusal::notEnough, {}},
      {"192.168.1.255", 1, NumberingRefusal::notEnough, {}},
      {"10.0.0.0", 1, NumberingRefusal::none, {"10.0.0.0"}},
      {"0.0.0.0", 2, NumberingRefusal::invalidStart, {}},
      {"0.0.0.0", 255, NumberingRefusal::notEnough, {}},      // the count is checked first
      {"192.168.1", 1, NumberingRefusal::invalidStart, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " with " + std::to_string(c.devices));
    const SequentialAddresses result = sequentialAddresses(c.start, c.devices);
    EXPECT_EQ(result.refusal, c.refusal);
    if (c.refusal != NumberingRefusal::none) {
      EXPECT_TRUE(result.addresses.empty());
    } else if (!c.addresses.empty()) {
      EXPECT_EQ(result.addresses, c.addresses);
    } else {
      ASSERT_EQ(result.addresses.size(), c.devices);
      EXPECT_EQ(result.addresses.front(), "192.168.1.1");
      EXPECT_EQ(result.addresses.back(), "192.168.1.253");
    }
  }
}

}  // namespace
