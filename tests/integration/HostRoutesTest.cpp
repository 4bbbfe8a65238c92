// Host routes and static ARP entries made and removed for device records
// through the privileged helper, inside a private namespace, checked with
// `ip route` / `ip neigh`.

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

namespace {

constexpr const char* kSharedIp = "198.18.9.50";
constexpr const char* kForeignIp = "10.7.0.9";  // a factory default: no local network holds it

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

  std::string boundTo(int n) { return std::string(kSharedIp) + " dev lan0 lladdr " + lladdrOf(n) + " PERMANENT proto 158"; }
};

using Lines = std::vector<std::string>;

// The route leaves through the adapter the reply came through, whatever
// address the reply says the device answered to.
TEST_F(HostRoutesTest, AForeignAddressGetsARouteThroughTheArrivalAdapter) {
  const ZIVDevice& device = addDevice(1, kForeignIp, "198.18.9.1", "lan1");

  EXPECT_EQ(install(device), -1);  // there was no route to replace
  const Lines route = {"10.7.0.9 dev lan1 proto 158 scope link src 198.18.10.1 metric 276"};
  EXPECT_EQ(routesTo(kForeignIp), route);
  EXPECT_EQ(neighboursOf(kForeignIp), Lines{});

  EXPECT_EQ(install(device), 0);  // replaced, not added beside
  EXPECT_EQ(routesTo(kForeignIp), route);

  remove(device);
  EXPECT_EQ(routesTo(kForeignIp), Lines{});
  EXPECT_EQ(routesTo("198.18.10.0/24").size(), 1u);  // the network's own route stays
}

// On the adapter's own network a device is reached without any entry, unless
// its address is shared: then a neighbour entry, and no route, tells the
// devices apart.
TEST_F(HostRoutesTest, OnTheAdaptersNetworkOnlyASharedAddressGetsAnEntry) {
  const ZIVDevice& single = addDevice(3, "198.18.9.51", "198.18.9.1");
  EXPECT_EQ(install(single), 0);
  EXPECT_EQ(markedEntries(), "");

  const ZIVDevice& first = addDevice(1, kSharedIp, "198.18.9.1");
  const ZIVDevice& second = addDevice(2, kSharedIp, "198.18.9.1");
  // An entry learned earlier gives way.
  ASSERT_TRUE(ip({"neigh", "add", kSharedIp, "lladdr", "02:00:00:00:00:99", "dev", "lan0", "nud", "stale"}));

  EXPECT_EQ(install(first), 0);
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{boundTo(1)});
  EXPECT_EQ(routesTo(kSharedIp), Lines{});

  // What every connection does: remove, then install.
  remove(second);  // the entries are per address, so this removes the first one's
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{});
  install(second);
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{boundTo(2)});

  remove(second);
  EXPECT_EQ(markedEntries(), "");
}

// "host_entries = off": nothing is asked of the helper at all.
TEST_F(HostRoutesTest, TurnedOffNoEntryIsMade) {
  manager_->hostEntriesEnabled = false;
  const ZIVDevice& foreign = addDevice(1, kForeignIp, "198.18.10.1");
  const ZIVDevice& shared = addDevice(2, kSharedIp, "198.18.9.1");
  addDevice(3, kSharedIp, "198.18.9.1");
  EXPECT_EQ(install(foreign), 0);
  EXPECT_EQ(install(shared), 0);
  EXPECT_EQ(markedEntries(), "");
}

// No entries, and no harm: the connection takes the normal routing.
TEST_F(HostRoutesTest, NoEntriesWithoutAnArrivalAdapterOrForAMalformedAddress) {
  struct Case {
    const char* deviceIp;
    const char* arrival;
  };
  const Case cases[] = {
      {kForeignIp, "lan7"},       // no adapter known (a record read from the database)
      {"10.7", "lan0"},           // short form: not taken as 10.0.0.7
      {"10.7.0.9 ", "lan0"},
      {"", "lan0"},
  };
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("deviceIp '") + c.deviceIp + "'");
    addDevice(n + 10, c.deviceIp, "198.18.9.1", c.arrival);  // make it a shared address
    const ZIVDevice& device = addDevice(n++, c.deviceIp, "198.18.9.1", c.arrival);
    EXPECT_EQ(install(device), 0);
    remove(device);
  }
  EXPECT_EQ(markedEntries(), "");
}

// Someone else's route to the address says where it is reached: the
// program adds none beside it, and takes nothing away.
TEST_F(HostRoutesTest, RoutesOfOthersToTheAddressStay) {
  ASSERT_TRUE(ip({"route", "add", "10.7.0.9/32", "dev", "lan1", "metric", "10"}));
  const ZIVDevice& device = addDevice(1, kForeignIp, "198.18.10.1");

  EXPECT_EQ(install(device), 0);
  remove(device);
  EXPECT_EQ(routesTo(kForeignIp), Lines{"10.7.0.9 dev lan1 scope link metric 10"});
  EXPECT_EQ(markedEntries(), "");
}

// A helper started without CAP_NET_ADMIN (the build tree before `make
// setcap`) refuses every change; the program goes on and says so once.
TEST_F(HostRoutesTest, WithoutThePrivilegeChangesFailQuietlyAndAreNoticedOnce) {
  const ZIVDevice& device = addDevice(1, kForeignIp, "198.18.9.1");
  const ZIVDevice& other = addDevice(2, kForeignIp, "198.18.9.1");
  std::vector<std::string> problems;
  manager_->setProblemListener([&problems](const std::string& text) { problems.push_back(text); });

  bool dropped = false;
  int report = 0;
  std::thread unprivileged([&] {
    NetnsLab::Inside inside(host_);
    SearchManager manager;
    dropped = testing_support::dropNetAdminForGood();
    if (!dropped) return;
    ASSERT_TRUE(manager.netAdmin().start());
    manager.setProblemListener([&problems](const std::string& text) { problems.push_back(text); });
    for (int n : {1, 2}) {
      manager.replyIntake(device_replies::reply(testing_support::hostLabMacText(n), kForeignIp, "198.18.9.1"),
                          device_replies::header(static_cast<std::uint8_t>(n), 1), SearchMode::broadcast,
                          indexOf("lan0"));
    }
    // What two connections do: remove, then install, per device.
    for (const ZIVDevice* record : {&device, &other}) {
      ZIVDevice& own = *manager.find(record->macAddr, DeviceTableId::main);
      removeEntries(own, manager);
      report = installEntries(own, manager);
    }
    manager.setProblemListener({});
  });
  unprivileged.join();
  ASSERT_TRUE(dropped) << "cannot clear CAP_NET_ADMIN";

  EXPECT_EQ(report, 0);
  EXPECT_EQ(markedEntries(), "");
  // Said once, for both devices.
  EXPECT_EQ(problems, std::vector<std::string>{std::string(platform::routePrivilegeNotice)});
  manager_->setProblemListener({});
}

}  // namespace
