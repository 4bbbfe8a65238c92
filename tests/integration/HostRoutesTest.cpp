// Host routes and static ARP entries installed and removed for device
// records, inside a private namespace, checked with `ip route` / `ip neigh`.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "discovery/SearchManager.h"
#include "operations/HostEntries.h"
#include "platform/HostRoutes.h"
#include "support/HostTablesLab.h"
#include "support/NetAdminPrivilege.h"

using testing_support::NetnsLab;

using testing_support::dropNetAdminFromThisThread;

namespace {

constexpr const char* kSharedIp = "198.18.9.50";

std::string lladdrOf(int n) { return testing_support::hostLabLladdr(n); }

class HostRoutesTest : public testing_support::HostTablesLab {
 protected:
  int install(const ZIVDevice& record) {
    NetnsLab::Inside inside(host_);
    return installEntries(record, *manager_);
  }

  void remove(const ZIVDevice& record) {
    NetnsLab::Inside inside(host_);
    removeEntries(record, *manager_);
  }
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
      // Refused before the tables are asked: nothing is created.
      {"198.18.9", "198.18.9.1", 0},    // short form: not taken as 198.18.0.9
      {"198.18.9.50 ", "198.18.9.1", 0},
      {"", "198.18.9.1", 0},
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

TEST_F(HostRoutesTest, WithoutThePrivilegeChangesFailQuietlyAndAreNoticedOnce) {
  const ZIVDevice& device = addDevice(1, kSharedIp, "198.18.9.1");
  const ZIVDevice& other = addDevice(2, kSharedIp, "198.18.9.1");
  std::vector<std::string> problems;
  manager_->setProblemListener([&problems](const std::string& text) { problems.push_back(text); });

  bool dropped = false;
  int report = 0;
  platform::HostRouteResult refused;
  std::thread unprivileged([&] {
    NetnsLab::Inside inside(host_);
    dropped = dropNetAdminFromThisThread();
    if (!dropped) return;
    // What two connections do: remove, then install, per device.
    for (const ZIVDevice* record : {&device, &other}) {
      removeEntries(*record, *manager_);
      report = installEntries(*record, *manager_);
    }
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
  EXPECT_TRUE(manager_->hostEntries().entries().empty());  // nothing made, nothing recorded

  // Said once, for both devices.
  EXPECT_EQ(problems, std::vector<std::string>{std::string(platform::routePrivilegeNotice)});
  manager_->setProblemListener({});
}

}  // namespace
