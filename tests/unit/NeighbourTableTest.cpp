// A range search warns when its on-link addresses would overflow the
// kernel's neighbour table.

#include "platform/NeighbourTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one adapter from an address and a mask. The name is "eth" plus the address, so adapters
// in one case never share a name. Only the address and mask can matter to the count.
platform::AdapterInfo adapter(const std::string& address, const std::string& mask) {
  platform::AdapterInfo info;
  info.name = "eth" + address;
  info.ipAddress = address;
  info.ipMask = mask;
  return info;
}

TEST(NeighbourTableTest, OnlyAddressesOnAnAdaptersNetworkAreCounted) {
  const std::vector<std::string> targets = {"198.18.1.1", "198.18.1.254", "198.18.2.1", "198.19.0.5", "not an address"};
  struct Case {
    const char* what;
    std::vector<platform::AdapterInfo> adapters;
    std::size_t onLink;
  };
  const Case cases[] = {
      {"a /24 holds its own", {adapter("198.18.1.10", "255.255.255.0")}, 2},
      {"a /16 holds both third octets", {adapter("198.18.0.1", "255.255.0.0")}, 3},
      {"two adapters, each address once", {adapter("198.18.0.1", "255.255.0.0"), adapter("198.18.1.2", "255.255.255.0")}, 3},
      {"a routed range needs no entry", {adapter("198.18.64.1", "255.255.255.0")}, 0},
      {"an adapter without an address", {adapter("0.0.0.0", "0.0.0.0")}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::onLinkTargetCount(targets, c.adapters), c.onLink) << c.what;
  }
}

TEST(NeighbourTableTest, TheWarningComesOnlyPastAKnownLimit) {
  // A count equal to the limit gives no warning. With no known limit (nullopt), even 50000
  // addresses give none.
  EXPECT_FALSE(platform::neighbourTableWarning(1024, 1024u));
  EXPECT_FALSE(platform::neighbourTableWarning(50000, std::nullopt));
  // 1529 addresses over a limit of 1024 must give a warning that names both numbers and the
  // gc_thresh3 setting.
  const auto warning = platform::neighbourTableWarning(1529, 1024u);
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("1529 addresses"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("1024 neighbour entries"), std::string::npos) << *warning;
  EXPECT_NE(warning->find("gc_thresh3"), std::string::npos) << *warning;
}

}  // namespace
