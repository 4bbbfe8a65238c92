// The checks of the search windows and the addresses a range asks.

#include "discovery/DirectedSearchInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StringTable.h"

namespace {

// Turns an accepted check into the empty string the tables use for acceptance; otherwise it looks
// up the message text by the check's messageId, so cases compare against the shown English text.
std::string messageOf(const DirectedInputCheck& check) {
  return check.accepted() ? "" : stringResource(check.messageId);
}

// Gives each focus a name, so EXPECT_STREQ prints which field was picked; none leaves the switch
// and shares the final return with any value outside the three cases.
const char* focusName(AddressField field) {
  switch (field) {
    case AddressField::start:
      return "start";
    case AddressField::end:
      return "end";
    case AddressField::none:
      break;
  }
  return "none";
}

TEST(RangeAddressListTest, AsksTheAddressesOfTheRangeInOrder) {
  struct Case {
    const char* start;
    const char* end;
    std::size_t count;
    std::vector<std::pair<std::size_t, std::string>> at;  // position -> address
  };
  const Case cases[] = {
      {"192.168.127.1", "192.168.127.254", 254, {{0, "192.168.127.1"}, {253, "192.168.127.254"}}},
      {"192.168.127.10", "192.168.127.10", 1, {{0, "192.168.127.10"}}},
      // Across third octets the start's last octet is not used: .1 up.
      {"192.168.1.200",
       "192.168.2.5",
       260,
       {{0, "192.168.1.1"}, {254, "192.168.1.255"}, {255, "192.168.2.1"}, {259, "192.168.2.5"}}},
      {"192.168.1.1", "192.168.4.254", 1019, {{764, "192.168.3.255"}, {765, "192.168.4.1"}, {1018, "192.168.4.254"}}},
      {"192.168.5.1", "192.168.2.1", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    const std::vector<std::string> list = rangeAddressList(c.start, c.end);
    // Asserted before indexing, so a short list ends the case instead of reading past its end.
    ASSERT_EQ(list.size(), c.count);
    for (const auto& [position, address] : c.at) EXPECT_EQ(list[position], address) << position;
  }
}

TEST(DirectedInputCheckTest, RangeRefusalsComeInTheirOrderWithTheirFocus) {
  struct Case {
    const char* start;
    const char* end;
    const char* message;  // "" accepted
    AddressField focus;
  };
  const Case cases[] = {
      {"192.168.127.1", "192.168.127.254", "", AddressField::none},
      {"192.168.127.10", "192.168.127.10", "", AddressField::none},
      {"192.168.1.200", "192.168.2.5", "", AddressField::none},
      {"192.168.5.1", "192.168.2.1", "", AddressField::none},  // passes, and asks nothing
      {"0.0.0.0", "192.168.127.254", "IP is invalid.", AddressField::none},
      {"192.168.127.1", "0.0.0.0", "IP is invalid.", AddressField::none},
      {"10.0.0.1", "10.1.0.1", "IP Range is not in class C.", AddressField::none},
      {"10.0.0.0", "11.0.0.0", "IP Range is not in class C.", AddressField::none},
      {"192.168.127.200", "192.168.127.100", "IP range is incorrect.", AddressField::none},
      {"192.168.127.200", "192.168.127.0", "IP range is incorrect.", AddressField::none},
      {"192.168.127.0", "192.168.127.254", "IP is invalid.", AddressField::start},
      {"192.168.127.255", "192.168.128.10", "IP is invalid.", AddressField::start},
      {"192.168.127.0", "192.168.127.255", "IP is invalid.", AddressField::start},
      {"192.168.127.1", "192.168.127.255", "IP is invalid.", AddressField::end},
      {"192.168.127.1", "192.168.128.0", "IP is invalid.", AddressField::end},
      // Only the command line can hand over something that is no address.
      {"192.168.127", "192.168.127.9", "IP is invalid.", AddressField::start},
      {"192.168.127.1", "192.168.127.300", "IP is invalid.", AddressField::end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    const DirectedInputCheck check = checkSearchRange(c.start, c.end);
    EXPECT_EQ(messageOf(check), c.message);
    EXPECT_STREQ(focusName(check.focus), focusName(c.focus));
  }
}

TEST(DirectedInputCheckTest, AnEmptyAddressIsAskedFor) {
  EXPECT_EQ(messageOf(checkSearchAddress("192.168.127.155")), "");
  EXPECT_EQ(messageOf(checkSearchAddress("0.0.0.0")), "Please enter an IP address.");
  EXPECT_EQ(messageOf(checkSearchAddress("192.168.127")), "IP is invalid.");
  EXPECT_EQ(messageOf(checkSearchAddress("192.168.127.256")), "IP is invalid.");
}

}  // namespace
