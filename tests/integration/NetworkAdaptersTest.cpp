// The adapter list and the address table as a private namespace shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/NetworkAdapters.h"
#include "support/NetnsLab.h"

using platform::AdapterInfo;
using platform::LocalAddressEntry;
using testing_support::NetnsLab;

namespace {

TEST(NetworkAdaptersTest, ListsConnectedAndDisconnectedAdaptersButNotLoopback) {
  std::string why;
  if (!NetnsLab::available(why)) GTEST_SKIP() << why;
  NetnsLab lab;
  const std::string host = lab.addNamespace("h");
  const std::string far = lab.addNamespace("f");
  lab.connect(host, "up0", "198.18.5.1/24", far, "up0", "198.18.5.2/24");
  lab.connect(host, "down0", "198.18.6.1/25", far, "down0", "");
  lab.exec(far, {"ip", "link", "set", "down0", "down"});  // no carrier on our side
  // Many adapters: more than a fixed first buffer of the original platform.
  for (int i = 0; i < 12; ++i) {
    lab.connect(host, "many" + std::to_string(i), "198.18.7." + std::to_string(i * 4 + 1) + "/30",
                far, "many" + std::to_string(i), "");
  }
  lab.exec(host, {"ip", "addr", "add", "198.18.5.9/24", "dev", "up0"});  // a second address

  std::vector<AdapterInfo> adapters;
  std::vector<LocalAddressEntry> table;
  {
    // The kernel reports a lost carrier a moment later: the next refresh sees it.
    NetnsLab::Inside inside(host);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      ASSERT_TRUE(platform::readAdapterList(adapters));
    } while (adapters.size() > 1 && adapters[1].ipAddress != "0.0.0.0" &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(platform::readAddressTable(table));
  }
  ASSERT_EQ(adapters.size(), 14u);
  const AdapterInfo& connected = adapters[0];
  EXPECT_EQ(connected.name, "up0");
  EXPECT_EQ(connected.ipAddress, "198.18.5.1");  // the first address only
  EXPECT_EQ(connected.ipMask, "255.255.255.0");
  EXPECT_NE(connected.hardwareAddress, platform::MacAddress{});
  EXPECT_GT(connected.interfaceIndex, 0u);

  const AdapterInfo& disconnected = adapters[1];
  EXPECT_EQ(disconnected.name, "down0");
  EXPECT_EQ(disconnected.ipAddress, "0.0.0.0");
  for (const AdapterInfo& adapter : adapters) EXPECT_NE(adapter.name, "lo");

  // The table has every local address, loopback included, with its interface.
  auto find = [&](const std::string& address) {
    return std::find_if(table.begin(), table.end(),
                        [&](const LocalAddressEntry& row) { return row.address == address; });
  };
  ASSERT_NE(find("127.0.0.1"), table.end());
  ASSERT_NE(find("198.18.5.9"), table.end());
  EXPECT_EQ(find("198.18.5.9")->interfaceIndex, connected.interfaceIndex);
  ASSERT_NE(find("198.18.6.1"), table.end());
  EXPECT_EQ(find("198.18.6.1")->mask, "255.255.255.128");
  EXPECT_EQ(find("198.18.6.1")->interfaceIndex, disconnected.interfaceIndex);
}

}  // namespace
