// Which device addresses may steer this machine's routing and neighbour
// tables: a search reply may name any address.

#include "operations/HostEntryAddressFilter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Two interfaces (one /24, one /31) and loopback; a default route and a
// policy route through two different gateways.
LocalNetworkView machine() {
  LocalNetworkView view;
  view.addresses = {{"127.0.0.1", "255.0.0.0", 1},
                    {"198.18.9.1", "255.255.255.0", 2},
                    {"198.18.10.0", "255.255.255.254", 3}};
  view.gateways = {"198.18.9.254", "198.19.0.1"};
  // Without known gateways every address not owned by this machine is refused, as the last test
  // shows.
  view.gatewaysKnown = true;
  return view;
}

struct Case {
  const char* address;
  HostEntryRefusal expected;
};

class HostEntryAddressFilterTest : public ::testing::TestWithParam<Case> {};

// describeRefusal turns a wrong result into readable text in the failure message.
TEST_P(HostEntryAddressFilterTest, RefusesEveryAddressThatIsNotSomeOtherHost) {
  const Case& c = GetParam();
  EXPECT_EQ(hostEntryRefusal(c.address, machine()), c.expected)
      << "'" << c.address << "': " << describeRefusal(hostEntryRefusal(c.address, machine()));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, HostEntryAddressFilterTest,
    ::testing::Values(
        // Accepted: devices on a local subnet, beyond it, link-local, public.
        Case{"198.18.9.50", HostEntryRefusal::none}, Case{"198.18.9.0", HostEntryRefusal::none},
        Case{"198.18.10.1", HostEntryRefusal::none}, Case{"10.0.0.7", HostEntryRefusal::none},
        Case{"169.254.3.4", HostEntryRefusal::none}, Case{"8.8.8.8", HostEntryRefusal::none},
        Case{"223.255.255.254", HostEntryRefusal::none},
        // Not an address the tables may take as meant.
        Case{"", HostEntryRefusal::notDottedIpv4}, Case{"198.18.9", HostEntryRefusal::notDottedIpv4},
        Case{"198.18.9.50 ", HostEntryRefusal::notDottedIpv4}, Case{"198.18.9.256", HostEntryRefusal::notDottedIpv4},
        Case{"198.18.9.0050", HostEntryRefusal::notDottedIpv4}, Case{"198.018.9.50", HostEntryRefusal::notDottedIpv4}, Case{"a.b.c.d", HostEntryRefusal::notDottedIpv4},
        // Special blocks.
        Case{"0.0.0.0", HostEntryRefusal::thisNetwork}, Case{"0.1.2.3", HostEntryRefusal::thisNetwork},
        Case{"127.0.0.1", HostEntryRefusal::loopback}, Case{"127.1.2.3", HostEntryRefusal::loopback},
        Case{"224.0.0.1", HostEntryRefusal::multicast}, Case{"239.255.255.250", HostEntryRefusal::multicast},
        Case{"255.255.255.255", HostEntryRefusal::limitedBroadcast},
        Case{"240.0.0.1", HostEntryRefusal::reserved},
        // This machine: its addresses, its subnets' broadcasts, its gateways.
        Case{"198.18.9.1", HostEntryRefusal::localAddress}, Case{"198.18.10.0", HostEntryRefusal::localAddress},
        Case{"198.18.9.255", HostEntryRefusal::subnetBroadcast},
        Case{"198.18.9.254", HostEntryRefusal::gateway}, Case{"198.19.0.1", HostEntryRefusal::gateway}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // The index prefix keeps names unique, and non-empty for the empty address. Other characters
      // become '_' because test parameter names may hold only letters, digits and underscores.
      std::string name = std::to_string(info.index) + "_";
      for (const char c : std::string(info.param.address)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

TEST(HostEntryAddressFilterTest, NoAddressIsSafeWhileTheRoutesAreUnknown) {
  LocalNetworkView view = machine();
  view.gatewaysKnown = false;
  view.gateways.clear();
  EXPECT_EQ(hostEntryRefusal("198.18.9.50", view), HostEntryRefusal::gatewaysUnknown);
  // The check for this machine's own address comes before the refusal for unknown gateways.
  EXPECT_EQ(hostEntryRefusal("198.18.9.1", view), HostEntryRefusal::localAddress);
}

TEST(HostEntryAddressFilterTest, ArpEntriesBindOnlyUnicastHardwareAddresses) {
  struct MacCase {
    platform::MacAddress mac;
    bool unicast;
  };
  // A first octet with its lowest bit set marks group addresses (multicast or broadcast), and
  // all-zero is also refused. The locally administered bit (0x02) does not matter.
  const MacCase cases[] = {
      {{0x00, 0x90, 0xE8, 0x01, 0x02, 0x03}, true},
      {{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, true},  // locally administered is still unicast
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
      {{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, false},
  };
  for (const MacCase& c : cases) {
    EXPECT_EQ(isUnicastMac(c.mac), c.unicast) << platform::formatMacText(c.mac);
  }
}

}  // namespace
