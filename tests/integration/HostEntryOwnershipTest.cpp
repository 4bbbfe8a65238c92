// Search replies come from anyone on the LAN: the host routes and ARP
// entries they lead to never touch this machine's own traffic, the program
// removes exactly what it made and nothing of anyone else's, all of it when
// it closes, and after a crash at its next start.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramRuntime.h"
#include "discovery/SearchManager.h"
#include "operations/HostEntries.h"
#include "platform/HostEntryRecord.h"
#include "support/HostTablesLab.h"
#include "support/TempFolder.h"

using testing_support::NetnsLab;
using testing_support::TempFolder;

namespace {

constexpr const char* kGateway = "198.18.9.254";
constexpr const char* kAdminMac = "02:00:00:00:00:99";

std::string lladdrOf(int n) { return testing_support::hostLabLladdr(n); }

class HostEntryOwnershipTest : public testing_support::HostTablesLab {
 protected:
  // Two devices that share `address`, both answering through lan0; returns
  // the first. Two, so that an ARP entry would be made as well as a route.
  const ZIVDevice& addSharedPair(int n, const std::string& address) {
    const ZIVDevice& first = addDevice(n, address, "198.18.9.1");
    addDevice(n + 100, address, "198.18.9.1");
    return first;
  }

  int install(const ZIVDevice& record, SearchManager& manager) {
    NetnsLab::Inside inside(host_);
    return installEntries(record, manager);
  }

  void remove(const ZIVDevice& record, SearchManager& manager) {
    NetnsLab::Inside inside(host_);
    removeEntries(record, manager);
  }

  std::string todaysLog() {
    return testing_support::readFile(data_.path() / ProgramRuntime::kLogFolderName /
                                     testing_support::todaysLogFileName());
  }

  TempFolder data_{"host-entries"};
};

TEST_F(HostEntryOwnershipTest, RepliesNamingThisMachineOrItsGatewaysInstallNothing) {
  ASSERT_TRUE(ip({"route", "add", "default", "via", kGateway, "dev", "lan0"}));
  ASSERT_TRUE(ip({"route", "add", "203.0.113.0/24", "via", "198.18.10.254", "dev", "lan1", "table", "100"}));
  ASSERT_TRUE(ip({"neigh", "add", kGateway, "lladdr", "02:00:00:00:00:fe", "dev", "lan0", "nud", "stale"}));
  {
    NetnsLab::Inside inside(host_);
    manager_->refreshAdapters();  // what a search does first: the routes are read anew
  }
  const Lines gatewayBefore = neighboursOf(kGateway);
  ASSERT_EQ(gatewayBefore.size(), 1u);

  const char* const hostile[] = {
      kGateway,         "198.18.10.254",  // next hops of the main table and of another table
      "198.18.9.1",     "198.18.10.1",    // this machine, on both interfaces
      "198.18.9.255",   "255.255.255.255", "127.0.0.1", "224.0.0.251", "0.0.0.0",
  };
  int n = 1;
  for (const char* address : hostile) {
    SCOPED_TRACE(address);
    const ZIVDevice& device = addSharedPair(n++, address);
    EXPECT_EQ(install(device, *manager_), 0);
    remove(device, *manager_);
  }
  EXPECT_EQ(ourRoutes(), "");
  EXPECT_EQ(permanentNeighbours(), "");
  EXPECT_EQ(neighboursOf(kGateway), gatewayBefore);
  EXPECT_TRUE(manager_->hostEntries().entries().empty());

  // Any other address of the LAN still gets both.
  const ZIVDevice& device = addSharedPair(n, "198.18.9.50");
  EXPECT_EQ(install(device, *manager_), -1);
  EXPECT_EQ(routesTo("198.18.9.50").size(), 1u);
  EXPECT_EQ(neighboursOf("198.18.9.50"), Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(n) + " PERMANENT"});
}

// The administrator's static entries: one for an address that devices claim
// on the same interface, one for the same address on the other interface,
// one for an address the program never served.
TEST_F(HostEntryOwnershipTest, AnAdministratorsStaticEntriesSurviveRemovalAndClose) {
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.60", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.50", "lladdr", kAdminMac, "dev", "lan1", "nud", "permanent"}));
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.70", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  const Lines admin60 = {"198.18.9.60 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"};
  const Lines admin50 = {"198.18.9.50 dev lan1 lladdr " + std::string(kAdminMac) + " PERMANENT"};
  const Lines admin70 = {"198.18.9.70 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"};

  SearchManager manager;
  ProgramRuntime runtime(manager);
  {
    NetnsLab::Inside inside(host_);
    manager.refreshAdapters();
    ASSERT_TRUE(runtime.start(data_.path()));
  }
  const auto add = [&manager](int n, const std::string& address) -> ZIVDevice& {
    manager.replyIntake(device_replies::reply(testing_support::hostLabMacText(n), address, "198.18.9.1"),
                        device_replies::header(static_cast<std::uint8_t>(n), 1), SearchMode::broadcast);
    return *manager.find(testing_support::hostLabMacText(n), SearchMode::broadcast);
  };
  const ZIVDevice& at50 = add(1, "198.18.9.50");
  add(2, "198.18.9.50");
  const ZIVDevice& at60 = add(3, "198.18.9.60");
  add(4, "198.18.9.60");
  const ZIVDevice& at70 = add(5, "198.18.9.70");

  install(at50, manager);
  install(at60, manager);  // the administrator's entry for .60 is not overwritten
  EXPECT_EQ(neighboursOf("198.18.9.50"), (Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(1) + " PERMANENT",
                                                 admin50[0]}));  // in sorted order
  EXPECT_EQ(neighboursOf("198.18.9.60"), admin60);
  EXPECT_EQ(routesTo("198.18.9.60").size(), 1u);

  remove(at50, manager);
  remove(at60, manager);
  remove(at70, manager);  // never served: nothing of ours to remove
  EXPECT_EQ(neighboursOf("198.18.9.50"), admin50);
  EXPECT_EQ(neighboursOf("198.18.9.60"), admin60);
  EXPECT_EQ(neighboursOf("198.18.9.70"), admin70);
  EXPECT_EQ(ourRoutes(), "");

  install(at50, manager);
  install(at60, manager);
  {
    NetnsLab::Inside inside(host_);
    runtime.close();
  }
  EXPECT_EQ(neighboursOf("198.18.9.50"), admin50);
  EXPECT_EQ(neighboursOf("198.18.9.60"), admin60);
  EXPECT_EQ(neighboursOf("198.18.9.70"), admin70);
  EXPECT_EQ(ourRoutes(), "");
}

TEST_F(HostEntryOwnershipTest, EverythingTheProgramMadeIsGoneAfterClose) {
  SearchManager manager;
  ProgramRuntime runtime(manager);
  {
    NetnsLab::Inside inside(host_);
    manager.refreshAdapters();
    ASSERT_TRUE(runtime.start(data_.path()));
  }
  const auto add = [&manager](int n, const std::string& address, const std::string& utilityIp) -> ZIVDevice& {
    manager.replyIntake(device_replies::reply(testing_support::hostLabMacText(n), address, utilityIp),
                        device_replies::header(static_cast<std::uint8_t>(n), 1), SearchMode::broadcast);
    return *manager.find(testing_support::hostLabMacText(n), SearchMode::broadcast);
  };
  std::vector<const ZIVDevice*> served = {&add(1, "198.18.9.50", "198.18.9.1"), &add(2, "198.18.9.50", "198.18.9.1"),
                                          &add(3, "198.18.9.51", "198.18.9.1"), &add(4, "10.7.0.9", "198.18.10.1")};
  for (const ZIVDevice* record : served) {
    remove(*record, manager);
    install(*record, manager);
  }
  // The last device served for .50 holds it; .51 and 10.7.0.9 have routes only.
  EXPECT_EQ(neighboursOf("198.18.9.50"), Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(2) + " PERMANENT"});
  EXPECT_EQ(routesTo("10.7.0.9"), Lines{"10.7.0.9 dev lan1 proto static scope link src 198.18.10.1 metric 276"});
  const std::string record = testing_support::readFile(data_.path() / platform::HostEntryRecord::kFileName);
  EXPECT_EQ(platform::parseHostEntries(record).size(), 4u) << record;
  EXPECT_NE(record.find(" lan0 198.18.9.50 00-90-E8-00-00-02\n"), std::string::npos) << record;

  {
    NetnsLab::Inside inside(host_);
    runtime.close();
  }
  EXPECT_EQ(ourRoutes(), "");
  EXPECT_EQ(permanentNeighbours(), "");
  EXPECT_TRUE(platform::parseHostEntries(
                  testing_support::readFile(data_.path() / platform::HostEntryRecord::kFileName))
                  .empty());
  EXPECT_NE(todaysLog().find("INFO:Removed 4 host routes and ARP entries.\r\n"), std::string::npos) << todaysLog();

  // A device thread still ending its connection after the close makes
  // nothing that would outlive the program.
  install(*served[0], manager);
  install(*served[2], manager);
  EXPECT_EQ(ourRoutes(), "");
  EXPECT_EQ(permanentNeighbours(), "");
}

// Every connection removes and makes its entries again, a line each in the
// record: over a long run the record is rewritten rather than grow.
TEST_F(HostEntryOwnershipTest, TheRecordStaysShortOverManyConnections) {
  const ZIVDevice& device = addDevice(1, "198.18.9.50", "198.18.9.1");
  constexpr int kConnections = 700;
  std::size_t longest = 0;
  {
    NetnsLab::Inside inside(host_);
    ASSERT_TRUE(manager_->hostEntries().open(data_.path()).error.empty());
    for (int n = 0; n < kConnections; ++n) {
      removeEntries(device, *manager_);
      installEntries(device, *manager_);
      const std::string text = testing_support::readFile(data_.path() / platform::HostEntryRecord::kFileName);
      longest = std::max<std::size_t>(longest, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    }
  }
  EXPECT_LT(longest, 2u * kConnections);  // without the rewrite, two lines per connection
  const std::string record = testing_support::readFile(data_.path() / platform::HostEntryRecord::kFileName);
  EXPECT_EQ(platform::parseHostEntries(record), manager_->hostEntries().entries());
  EXPECT_EQ(manager_->hostEntries().entries().size(), 1u);
  EXPECT_EQ(routesTo("198.18.9.50").size(), 1u);
}

TEST_F(HostEntryOwnershipTest, WhatACrashedRunLeftIsRemovedAtTheNextStart) {
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.70", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  ASSERT_TRUE(ip({"route", "add", "198.18.9.80/32", "dev", "lan0", "metric", "276"}));  // not made by the program
  {
    // The run that crashes: its record is written, its entries made, and it
    // never closes.
    NetnsLab::Inside inside(host_);
    auto crashing = std::make_unique<SearchManager>();
    ASSERT_TRUE(crashing->hostEntries().open(data_.path()).error.empty());
    const auto add = [&](int n, const std::string& address) -> ZIVDevice& {
      crashing->replyIntake(device_replies::reply(testing_support::hostLabMacText(n), address, "198.18.9.1"),
                            device_replies::header(static_cast<std::uint8_t>(n), 1), SearchMode::broadcast);
      return *crashing->find(testing_support::hostLabMacText(n), SearchMode::broadcast);
    };
    const ZIVDevice& shared = add(1, "198.18.9.50");
    add(2, "198.18.9.50");
    const ZIVDevice& single = add(3, "198.18.9.51");
    EXPECT_EQ(installEntries(shared, *crashing), -1);
    EXPECT_EQ(installEntries(single, *crashing), -1);

    // While it runs, another program on the same folder takes none of it.
    platform::HostEntryRecord second;
    const platform::HostEntryRecord::OpenReport report = second.open(data_.path());
    EXPECT_TRUE(report.otherRunning);
    EXPECT_EQ(report.removed, 0u);
    EXPECT_EQ(routesTo("198.18.9.50").size(), 1u);
    crashing.reset();  // gone without a close, as a crash leaves it
  }
  EXPECT_EQ(routesTo("198.18.9.50").size(), 1u);
  EXPECT_EQ(routesTo("198.18.9.51").size(), 1u);
  EXPECT_EQ(neighboursOf("198.18.9.50"), Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(1) + " PERMANENT"});

  SearchManager manager;
  ProgramRuntime runtime(manager);
  {
    NetnsLab::Inside inside(host_);
    ASSERT_TRUE(runtime.start(data_.path()));
  }
  EXPECT_EQ(routesTo("198.18.9.50"), Lines{});
  EXPECT_EQ(routesTo("198.18.9.51"), Lines{});
  EXPECT_EQ(neighboursOf("198.18.9.50"), Lines{});
  EXPECT_EQ(neighboursOf("198.18.9.70"), Lines{"198.18.9.70 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"});
  EXPECT_EQ(routesTo("198.18.9.80"), Lines{"198.18.9.80 dev lan0 scope link metric 276"});
  EXPECT_TRUE(platform::parseHostEntries(
                  testing_support::readFile(data_.path() / platform::HostEntryRecord::kFileName))
                  .empty());
  EXPECT_NE(todaysLog().find("INFO:Removed 3 host routes and ARP entries left by an earlier run.\r\n"),
            std::string::npos)
      << todaysLog();
  NetnsLab::Inside inside(host_);
  runtime.close();
}

// Routes and neighbour entries do not outlive a restart of the machine: a
// record written in an earlier boot removes nothing, since entries matching
// it now were made by someone else in this boot.
TEST_F(HostEntryOwnershipTest, ARecordOfAnEarlierBootRemovesNothing) {
  {
    NetnsLab::Inside inside(host_);
    auto crashing = std::make_unique<SearchManager>();
    ASSERT_TRUE(crashing->hostEntries().open(data_.path()).error.empty());
    crashing->replyIntake(device_replies::reply(testing_support::hostLabMacText(1), "198.18.9.51", "198.18.9.1"),
                          device_replies::header(1, 1), SearchMode::broadcast);
    EXPECT_EQ(installEntries(*crashing->find(testing_support::hostLabMacText(1), SearchMode::broadcast), *crashing),
              -1);
    crashing.reset();
  }
  const auto file = data_.path() / platform::HostEntryRecord::kFileName;
  std::string record = testing_support::readFile(file);
  const std::string boot = platform::recordedBootId(record);
  ASSERT_FALSE(boot.empty()) << record;
  record.replace(record.find(boot), boot.size(), "00000000-0000-0000-0000-000000000000");
  std::ofstream(file, std::ios::trunc) << record;

  platform::HostEntryRecord next;
  {
    NetnsLab::Inside inside(host_);
    EXPECT_EQ(next.open(data_.path()).removed, 0u);
  }
  EXPECT_EQ(routesTo("198.18.9.51").size(), 1u);
  EXPECT_TRUE(next.entries().empty());
}

}  // namespace
