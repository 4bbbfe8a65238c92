// Which addresses from a search reply may get a host route or a neighbour
// entry: anything that would steer this machine's own traffic must be refused.

#include "platform/HostEntryRule.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Ipv4Text.h"

namespace {

using platform::HostEntryRefusal;
using platform::Ipv4Network;
using platform::kHostEntryMark;
using platform::RouteEntry;

// Interface indexes for the fake machine below; 0 and 9 are used later as indexes with no address.
constexpr unsigned kLo = 1;
constexpr unsigned kLan0 = 2;  // where the replies arrive
constexpr unsigned kLan1 = 3;
constexpr unsigned kLan2 = 4;  // a /31 link

constexpr std::uint8_t kKernel = 2;
constexpr std::uint8_t kBoot = 3;
constexpr std::uint8_t kStatic = 4;
constexpr std::uint8_t kUnicast = 1;
constexpr std::uint8_t kLocal = 2;
constexpr std::uint8_t kBroadcast = 3;

// value() throws on bad text, so every address and network written in these tests must be well
// formed.
std::uint32_t ip(const char* text) { return platform::parseIpv4(text).value(); }

Ipv4Network net(const char* text) { return platform::parseIpv4Network(text).value(); }

RouteEntry route(const char* destination, std::uint32_t table, std::uint8_t protocol, std::uint8_t type,
                 unsigned outputInterface, std::vector<std::uint32_t> gateways = {}) {
  RouteEntry entry;
  entry.destination = net(destination);
  entry.table = table;
  entry.protocol = protocol;
  entry.type = type;
  entry.outputInterface = outputInterface;
  entry.gateways = std::move(gateways);
  return entry;
}

platform::HostEntryView machine() {
  platform::HostEntryView view;
  view.addresses = {{ip("127.0.0.1"), 8, kLo},
                    {ip("198.18.9.1"), 24, kLan0},
                    {ip("198.18.10.1"), 24, kLan1},
                    {ip("198.19.0.0"), 31, kLan2}};
  view.routes = {
      route("198.18.9.0/24", 254, kKernel, kUnicast, kLan0),
      route("198.18.10.0/24", 254, kKernel, kUnicast, kLan1),
      route("198.19.0.0/31", 254, kKernel, kUnicast, kLan2),
      route("0.0.0.0/0", 254, kBoot, kUnicast, kLan0, {ip("198.18.9.254")}),
      route("10.8.0.0/16", 254, kStatic, kUnicast, kLan1, {ip("198.18.10.254")}),  // a VPN's
      route("203.0.113.0/24", 100, kStatic, kUnicast, kLan1, {ip("198.18.10.253")}),
      route("198.18.9.77/32", 254, kHostEntryMark, kUnicast, kLan0),
      route("127.0.0.0/8", 255, kKernel, kLocal, kLo),
      route("127.0.0.1/32", 255, kKernel, kLocal, kLo),
      route("127.255.255.255/32", 255, kKernel, kBroadcast, kLo),
      route("198.18.9.1/32", 255, kKernel, kLocal, kLan0),
      route("198.18.9.255/32", 255, kKernel, kBroadcast, kLan0),
      route("198.18.10.1/32", 255, kKernel, kLocal, kLan1),
      route("198.18.10.255/32", 255, kKernel, kBroadcast, kLan1),
      route("198.19.0.0/32", 255, kKernel, kLocal, kLan2),
  };
  return view;
}

TEST(HostEntryRule, AllowsOnlyDevicesThatStealNoTrafficOfThisMachine) {
  struct Case {
    const char* address;
    unsigned interfaceIndex;
    const char* allowed;
    HostEntryRefusal expected;
  };
  const Case cases[] = {
      // Devices on the arrival network, with or without our own route already there.
      {"198.18.9.50", kLan0, "", HostEntryRefusal::none},
      {"198.18.9.77", kLan0, "", HostEntryRefusal::none},
      {"198.19.0.1", kLan2, "", HostEntryRefusal::none},  // a /31 has no broadcast address
      // Not globally routable, reached through the default route.
      {"10.7.0.9", kLan0, "", HostEntryRefusal::none},
      {"192.168.1.1", kLan0, "", HostEntryRefusal::none},
      {"172.20.0.5", kLan0, "", HostEntryRefusal::none},
      {"100.64.1.1", kLan0, "", HostEntryRefusal::none},
      {"169.254.3.4", kLan0, "", HostEntryRefusal::none},
      // Public servers only when allowed.
      {"8.8.8.8", kLan0, "", HostEntryRefusal::publicAddress},
      {"8.8.8.8", kLan0, "8.8.8.0/24", HostEntryRefusal::none},
      {"8.8.4.4", kLan0, "10.0.0.0/8, 8.8.8.0/24", HostEntryRefusal::publicAddress},
      {"1.1.1.1", kLan0, "0.0.0.0/0", HostEntryRefusal::none},
      {"223.255.255.254", kLan0, "", HostEntryRefusal::publicAddress},
      // This machine itself.
      {"198.18.9.1", kLan0, "", HostEntryRefusal::localAddress},
      {"198.18.10.1", kLan0, "", HostEntryRefusal::localAddress},
      {"198.18.9.255", kLan0, "", HostEntryRefusal::subnetBroadcast},
      {"198.18.10.255", kLan0, "", HostEntryRefusal::subnetBroadcast},
      {"198.18.9.254", kLan0, "", HostEntryRefusal::gateway},
      {"198.18.10.254", kLan0, "", HostEntryRefusal::gateway},
      {"198.18.10.253", kLan0, "", HostEntryRefusal::gateway},  // a policy table's next hop
      // Reached through another route, even when allowed.
      {"198.18.10.20", kLan0, "", HostEntryRefusal::otherRoute},
      {"198.18.9.50", kLan1, "", HostEntryRefusal::otherRoute},  // lan0's network seen from lan1
      {"198.18.10.20", kLan1, "", HostEntryRefusal::none},
      {"10.8.3.4", kLan0, "10.0.0.0/8", HostEntryRefusal::otherRoute},
      {"203.0.113.5", kLan0, "", HostEntryRefusal::otherRoute},
      // An interface without an IPv4 address.
      {"198.18.9.50", 9, "", HostEntryRefusal::unknownAdapter},
      {"198.18.9.50", 0, "", HostEntryRefusal::unknownAdapter},
      // Special blocks, before anything else.
      {"0.0.0.0", kLan0, "", HostEntryRefusal::thisNetwork},
      {"0.1.2.3", kLan0, "0.0.0.0/0", HostEntryRefusal::thisNetwork},
      {"127.0.0.1", kLan0, "", HostEntryRefusal::loopback},
      {"127.5.6.7", 9, "", HostEntryRefusal::loopback},
      {"224.0.0.251", kLan0, "", HostEntryRefusal::multicast},
      {"239.255.255.250", kLan0, "", HostEntryRefusal::multicast},
      {"255.255.255.255", kLan0, "", HostEntryRefusal::limitedBroadcast},
      {"240.0.0.1", kLan0, "", HostEntryRefusal::reserved},
      {"255.255.255.254", kLan0, "", HostEntryRefusal::reserved},
  };
  // Built once; hostEntryRefusal only reads it, so every case sees the same routes.
  const platform::HostEntryView view = machine();
  for (const Case& c : cases) {
    // Each allow list is parsed per case, and value() holds because every list here is valid.
    const std::vector<Ipv4Network> allowed = platform::parseIpv4NetworkList(c.allowed).value();
    const HostEntryRefusal refusal = platform::hostEntryRefusal(ip(c.address), c.interfaceIndex, view, allowed);
    EXPECT_EQ(refusal, c.expected) << c.address << " on " << c.interfaceIndex << " allowing '" << c.allowed
                                   << "': " << platform::refusalName(refusal);
  }
}

// A full-tunnel VPN's two halves (0.0.0.0/1, 128.0.0.0/1) take every
// foreign address, but not the arrival network, whose own route is more
// specific; a route as specific as that network (the same network on
// another interface) does take it.
TEST(HostEntryRule, OnlyARouteAtLeastAsSpecificAsTheArrivalNetworkTakesIt) {
  platform::HostEntryView view = machine();
  view.routes.push_back(route("0.0.0.0/1", 254, kStatic, kUnicast, kLan1, {ip("198.18.10.254")}));
  view.routes.push_back(route("128.0.0.0/1", 254, kStatic, kUnicast, kLan1, {ip("198.18.10.254")}));
  EXPECT_EQ(platform::hostEntryRefusal(ip("198.18.9.50"), kLan0, view, {}), HostEntryRefusal::none);
  EXPECT_EQ(platform::hostEntryRefusal(ip("10.7.0.9"), kLan0, view, {}), HostEntryRefusal::otherRoute);
  EXPECT_EQ(platform::hostEntryRefusal(ip("192.168.1.1"), kLan0, view, {}), HostEntryRefusal::otherRoute);

  view.routes.push_back(route("198.18.9.0/24", 254, kStatic, kUnicast, kLan1));
  EXPECT_EQ(platform::hostEntryRefusal(ip("198.18.9.50"), kLan0, view, {}), HostEntryRefusal::otherRoute);
}

TEST(HostEntryRule, ParsesNetworksOnlyInTheirOneCanonicalForm) {
  struct Case {
    const char* text;
    std::optional<Ipv4Network> expected;
  };
  // A bare address means /32, and host bits below the prefix must be clear. Leading zeros, signs,
  // blanks, extra text and a prefix above 32 are refused.
  const Case cases[] = {
      {"198.18.0.0/15", Ipv4Network{0xC6120000u, 15}},
      {"8.8.8.8", Ipv4Network{0x08080808u, 32}},
      {"8.8.8.8/32", Ipv4Network{0x08080808u, 32}},
      {"0.0.0.0/0", Ipv4Network{0, 0}},
      {"198.18.1.0/15", std::nullopt},  // host bits set
      {"10.0.0.1/0", std::nullopt},
      {"10.0.0.0/33", std::nullopt},
      {"10.0.0.0/08", std::nullopt},
      {"10.0.0.0/", std::nullopt},
      {"10.0.0.0/+8", std::nullopt},
      {"10.0.0.0/-8", std::nullopt},
      {"10.0.0.0/ 8", std::nullopt},
      {"10.0.0.0/8x", std::nullopt},
      {"10.0.0.0/8/8", std::nullopt},
      {" 10.0.0.0/8", std::nullopt},
      {"10.0/8", std::nullopt},
      {"010.0.0.0/8", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::parseIpv4Network(c.text), c.expected) << c.text;
    if (c.expected) {
      // Every accepted network must survive a format-then-parse round trip unchanged.
      EXPECT_EQ(platform::parseIpv4Network(platform::formatIpv4Network(*c.expected)), c.expected) << c.text;
    }
  }
}

TEST(HostEntryRule, ParsesAllowedListsWhole) {
  using List = std::vector<Ipv4Network>;
  // Commas and whitespace both separate entries, so a list of only separators is empty.
  EXPECT_EQ(platform::parseIpv4NetworkList(""), List{});
  EXPECT_EQ(platform::parseIpv4NetworkList(" ,\t"), List{});
  EXPECT_EQ(platform::parseIpv4NetworkList("10.0.0.0/8, 8.8.8.0/24\t192.0.2.7,198.18.0.0/15"),
            (List{net("10.0.0.0/8"), net("8.8.8.0/24"), net("192.0.2.7/32"), net("198.18.0.0/15")}));
  // One bad entry (a semicolon, host bits set, a stray word, "*") rejects the whole list, not just
  // that entry.
  for (const char* bad : {"10.0.0.0/8;8.8.8.0/24", "10.0.0.0/8, 10.0.0.1/8", "10.0.0.0/8 junk", "*"}) {
    EXPECT_EQ(platform::parseIpv4NetworkList(bad), std::nullopt) << bad;
  }
}

TEST(HostEntryRule, RefusalNamesAreDistinctTokensThatReadBack) {
  std::set<std::string_view> names;
  // Walks every value from none to adapterChanged, which assumes the enum values are contiguous
  // and adapterChanged is the last one.
  for (int n = static_cast<int>(HostEntryRefusal::none); n <= static_cast<int>(HostEntryRefusal::adapterChanged); ++n) {
    const auto refusal = static_cast<HostEntryRefusal>(n);
    const std::string_view name = platform::refusalName(refusal);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_of(" \t\n"), std::string_view::npos) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(platform::refusalFromName(name), refusal) << name;
    EXPECT_FALSE(platform::describeRefusal(refusal).empty()) << name;
  }
  // Name lookup is exact: a differently cased or hyphenated spelling is not recognised.
  EXPECT_EQ(platform::refusalFromName("Other-Route"), std::nullopt);
  EXPECT_EQ(platform::refusalFromName(""), std::nullopt);
}

TEST(HostEntryRule, ReadsTheLoopbackAddressOfThisNamespace) {
  platform::HostEntryView view;
  std::string error;
  ASSERT_TRUE(platform::readHostEntryView(view, &error)) << error;
  bool found = false;
  for (const platform::InterfaceAddress& address : view.addresses) {
    found = found || (address.address == ip("127.0.0.1") && address.prefixLength == 8 && address.interfaceIndex > 0);
  }
  EXPECT_TRUE(found);
}

}  // namespace
