// Host routes and static ARP entries installed and removed for device
// records, inside a private namespace, checked with `ip route` / `ip neigh`.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "discovery/SearchManager.h"
#include "discovery/SearchThreadControl.h"
#include "operations/HostEntries.h"
#include "platform/HostRoutes.h"
#include "support/DeviceReplies.h"
#include "support/NetnsLab.h"

using device_replies::header;
using device_replies::reply;
using testing_support::NetnsLab;

namespace {

constexpr const char* kSharedIp = "198.18.9.50";

std::string macText(int n) {
  char text[18];
  std::snprintf(text, sizeof text, "00-90-E8-00-00-%02X", n & 0xFF);
  return text;
}

std::string lladdrOf(int n) {
  char text[18];
  std::snprintf(text, sizeof text, "00:90:e8:00:00:%02x", n & 0xFF);
  return text;
}

// The lines of `table` about `address` (as a /32 destination or neighbour),
// trailing blanks removed.
std::vector<std::string> linesFor(const std::string& table, const std::string& address) {
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(address + " ", 0) != 0) continue;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Host side "h" with two interfaces: lan0 198.18.9.1/24 and lan1
// 198.18.10.1/24; the devices' side "f" only gives the links a carrier.
class HostRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!NetnsLab::available(why)) GTEST_SKIP() << why;
    lab_ = std::make_unique<NetnsLab>();
    host_ = lab_->addNamespace("h");
    const std::string far = lab_->addNamespace("f");
    lab_->connect(host_, "lan0", "198.18.9.1/24", far, "lan0", "198.18.9.2/24");
    lab_->connect(host_, "lan1", "198.18.10.1/24", far, "lan1", "198.18.10.2/24");
    NetnsLab::Inside inside(host_);
    manager_ = std::make_unique<SearchManager>();  // reads this namespace's address table
  }

  ZIVDevice& addDevice(int n, const std::string& deviceIp, const std::string& utilityIp) {
    manager_->replyIntake(reply(macText(n), deviceIp, utilityIp),
                          header(static_cast<std::uint8_t>(n), 1), SearchMode::broadcast);
    return *manager_->find(macText(n), SearchMode::broadcast);
  }

  int install(const ZIVDevice& record) {
    NetnsLab::Inside inside(host_);
    return installEntries(record, *manager_);
  }

  void remove(const ZIVDevice& record) {
    NetnsLab::Inside inside(host_);
    removeEntries(record, *manager_);
  }

  std::vector<std::string> routesTo(const std::string& address) {
    std::string out;
    EXPECT_EQ(lab_->exec(host_, {"ip", "route", "show"}, &out), 0);
    return linesFor(out, address);
  }

  std::vector<std::string> neighboursOf(const std::string& address) {
    std::string out;
    EXPECT_EQ(lab_->exec(host_, {"ip", "neigh", "show"}, &out), 0);
    return linesFor(out, address);
  }

  std::unique_ptr<NetnsLab> lab_;
  std::string host_;
  std::unique_ptr<SearchManager> manager_;
};

using Lines = std::vector<std::string>;

// The route leaves through the interface whose address the device answered
// to, even though the device's address lies in the other interface's subnet.
TEST_F(HostRoutesTest, UniqueAddressGetsHostRouteButNoArpEntry) {
  const ZIVDevice& device = addDevice(1, kSharedIp, "198.18.10.1");
  addDevice(2, "198.18.9.51", "198.18.10.1");

  EXPECT_EQ(install(device), -1);  // there was no route to replace
  const Lines route = {"198.18.9.50 dev lan1 proto static scope link src 198.18.10.1 metric 276"};
  EXPECT_EQ(routesTo(kSharedIp), route);
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{});

  EXPECT_EQ(install(device), 0);  // replaced, not added beside
  EXPECT_EQ(routesTo(kSharedIp), route);

  remove(device);
  EXPECT_EQ(routesTo(kSharedIp), Lines{});
  EXPECT_EQ(routesTo("198.18.9.0/24").size(), 1u);  // the subnet's own route stays
}

TEST_F(HostRoutesTest, SharedAddressIsBoundToTheDeviceServedLast) {
  const ZIVDevice& first = addDevice(1, kSharedIp, "198.18.9.1");
  const ZIVDevice& second = addDevice(2, kSharedIp, "198.18.9.1");
  const Lines route = {"198.18.9.50 dev lan0 proto static scope link src 198.18.9.1 metric 276"};
  // An entry learned earlier gives way.
  ASSERT_EQ(lab_->exec(host_, {"ip", "neigh", "add", kSharedIp, "lladdr", "02:00:00:00:00:99",
                               "dev", "lan0", "nud", "stale"}),
            0);

  EXPECT_EQ(install(first), -1);
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(1) +
                                           " PERMANENT"});
  EXPECT_EQ(routesTo(kSharedIp), route);

  // What every connection does: remove, then install.
  remove(second);  // the entries are per address, so this removes the first one's
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{});
  EXPECT_EQ(routesTo(kSharedIp), Lines{});
  EXPECT_EQ(install(second), -1);
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(2) +
                                           " PERMANENT"});
  EXPECT_EQ(routesTo(kSharedIp), route);

  remove(second);
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{});
  EXPECT_EQ(routesTo(kSharedIp), Lines{});
}

// No entries, and no harm: the connection takes the normal routing.
TEST_F(HostRoutesTest, NoEntriesWhenUtilityAddressIsNotLocalOrDeviceAddressMalformed) {
  struct Case {
    const char* deviceIp;
    const char* utilityIp;
    int expected;
  };
  const Case cases[] = {
      {kSharedIp, "198.18.11.1", 0},     // answered through no interface we have
      {"198.18.9", "198.18.9.1", -1},    // short form: not taken as 198.18.0.9
      {"198.18.9.50 ", "198.18.9.1", -1},
      {"", "198.18.9.1", -1},
  };
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("deviceIp '") + c.deviceIp + "'");
    addDevice(n + 10, c.deviceIp, c.utilityIp);  // make it a shared address
    const ZIVDevice& device = addDevice(n++, c.deviceIp, c.utilityIp);
    EXPECT_EQ(install(device), c.expected);
    remove(device);
  }
  std::string routes;
  std::string neighbours;
  lab_->exec(host_, {"ip", "route", "show"}, &routes);
  lab_->exec(host_, {"ip", "neigh", "show", "nud", "permanent"}, &neighbours);
  EXPECT_EQ(routes.find("metric 276"), std::string::npos) << routes;
  EXPECT_EQ(neighbours, "");
}

// Someone else's route to the same address is neither replaced nor deleted.
TEST_F(HostRoutesTest, RoutesOfOthersToTheAddressStay) {
  ASSERT_EQ(lab_->exec(host_, {"ip", "route", "add", "198.18.9.50/32", "dev", "lan0", "metric",
                               "10"}),
            0);
  const ZIVDevice& device = addDevice(1, kSharedIp, "198.18.10.1");

  EXPECT_EQ(install(device), -1);
  EXPECT_EQ(routesTo(kSharedIp).size(), 2u);
  remove(device);
  EXPECT_EQ(routesTo(kSharedIp), Lines{"198.18.9.50 dev lan0 scope link metric 10"});
}

// Clears CAP_NET_ADMIN from the calling thread's effective set only.
bool dropNetAdminFromThisThread() {
  __user_cap_header_struct capHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &capHeader, data) != 0) return false;
  data[CAP_TO_INDEX(CAP_NET_ADMIN)].effective &= ~CAP_TO_MASK(CAP_NET_ADMIN);
  return syscall(SYS_capset, &capHeader, data) == 0;
}

TEST_F(HostRoutesTest, WithoutThePrivilegeChangesFailQuietlyAndAreNoticedOnce) {
  const ZIVDevice& device = addDevice(1, kSharedIp, "198.18.9.1");
  addDevice(2, kSharedIp, "198.18.9.1");

  // The latch is process-wide: a repeated run finds it set already.
  const bool refusedBefore = platform::routeChangesRefused();
  bool dropped = false;
  int report = 0;
  platform::HostRouteResult refused;
  std::thread unprivileged([&] {
    NetnsLab::Inside inside(host_);
    dropped = dropNetAdminFromThisThread();
    if (!dropped) return;
    report = installEntries(device, *manager_);
    removeEntries(device, *manager_);
    refused = platform::createHostRoute({kSharedIp, "198.18.9.1", 1});
  });
  unprivileged.join();
  ASSERT_TRUE(dropped) << "cannot clear CAP_NET_ADMIN";

  EXPECT_EQ(report, -1);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.errorCode, EPERM);
  EXPECT_NE(refused.errorText.find("create route 198.18.9.50/32"), std::string::npos)
      << refused.errorText;
  EXPECT_EQ(routesTo(kSharedIp), Lines{});
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{});

  EXPECT_TRUE(platform::routeChangesRefused());
  const bool firstTake = platform::takeRoutePrivilegeNotice();
  EXPECT_TRUE(firstTake || refusedBefore);
  EXPECT_FALSE(platform::takeRoutePrivilegeNotice());
  EXPECT_TRUE(platform::routeChangesRefused());
}

}  // namespace
