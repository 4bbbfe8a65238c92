// Search replies come from anyone on the LAN: the privileged helper makes
// host routes and ARP entries only where the rule allows, on the adapter the
// reply arrived on, marks them, and removes exactly those: when the program
// closes, when it was killed, and at the next start after a helper was.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramRuntime.h"
#include "discovery/SearchManager.h"
#include "operations/HostEntries.h"
#include "platform/Ipv4Text.h"
#include "platform/NetAdminClient.h"
#include "platform/NetAdminProcess.h"
#include "protocol/ApMessage.h"
#include "support/HostTablesLab.h"
#include "support/PeerSocket.h"
#include "support/TempFolder.h"

using platform::HostEntryRefusal;
using platform::netadmin::Outcome;
using platform::netadmin::Reply;
using testing_support::NetnsLab;
using testing_support::TempFolder;

namespace {

constexpr const char* kGateway = "198.18.9.254";
constexpr const char* kAdminMac = "02:00:00:00:00:99";
const platform::MacAddress kDeviceMac{0x00, 0x90, 0xE8, 0x00, 0x00, 0x01};

std::string lladdrOf(int n) { return testing_support::hostLabLladdr(n); }
std::uint32_t addressOf(const char* text) { return *platform::parseIpv4(text); }

std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class HostEntryOwnershipTest : public testing_support::HostTablesLab {
 protected:
  void SetUp() override {
    startHelper_ = false;  // each test starts the helpers it needs
    HostTablesLab::SetUp();
  }

  // Two devices that share `address`, both answering through `arrival`;
  // returns the first. Two, so that an ARP entry would be made as well.
  const ZIVDevice& addSharedPair(SearchManager& manager, int n, const std::string& address,
                                 const std::string& arrival = "lan0") {
    for (int device : {n, n + 100}) {
      manager.replyIntake(device_replies::reply(testing_support::hostLabMacText(device), address, "198.18.9.1"),
                          device_replies::header(static_cast<std::uint8_t>(device), 1), SearchMode::broadcast,
                          indexOf(arrival));
    }
    return *manager.find(testing_support::hostLabMacText(n), DeviceTableId::main);
  }

  int install(const ZIVDevice& record, SearchManager& manager) {
    NetnsLab::Inside inside(host_);
    return installEntries(record, manager);
  }

  void remove(const ZIVDevice& record, SearchManager& manager) {
    NetnsLab::Inside inside(host_);
    removeEntries(record, manager);
  }

  bool startRuntime(ProgramRuntime& runtime, SearchManager& manager) {
    NetnsLab::Inside inside(host_);
    manager.refreshAdapters();
    return runtime.start(data_.path()).ok();
  }

  void closeRuntime(ProgramRuntime& runtime) {
    NetnsLab::Inside inside(host_);
    runtime.close();
  }

  std::string todaysLog() {
    return testing_support::readFile(data_.path() / ProgramRuntime::kLogFolderName /
                                     testing_support::todaysLogFileName());
  }

  TempFolder data_{"host-entries"};
};

// The helper checks every request itself: a program that asks for what the
// rule refuses, as a subverted one might, gets nothing.
TEST_F(HostEntryOwnershipTest, TheHelperRefusesWhatTheRuleRefusesEvenWhenAskedDirectly) {
  ASSERT_TRUE(ip({"route", "add", "default", "via", kGateway, "dev", "lan0"}));
  ASSERT_TRUE(ip({"route", "add", "10.8.0.0/16", "via", "198.18.10.254", "dev", "lan1"}));  // a VPN's
  ASSERT_TRUE(ip({"route", "add", "203.0.113.0/24", "via", "198.18.10.253", "dev", "lan1", "table", "100"}));
  platform::NetAdminClient helper;
  {
    NetnsLab::Inside inside(host_);
    ASSERT_TRUE(helper.start()) << helper.unavailableReason();
  }
  const unsigned lan0 = indexOf("lan0");
  const unsigned lan1 = indexOf("lan1");
  struct Case {
    const char* address;
    Reply expected;
  };
  const auto refused = platform::netadmin::refusedReply;
  const Case routes[] = {
      {"198.18.9.1", refused(HostEntryRefusal::localAddress)},
      {"198.18.10.1", refused(HostEntryRefusal::localAddress)},
      {kGateway, refused(HostEntryRefusal::gateway)},
      {"198.18.9.255", refused(HostEntryRefusal::subnetBroadcast)},
      {"198.18.10.20", refused(HostEntryRefusal::otherRoute)},  // a host of another local network
      {"10.8.1.1", refused(HostEntryRefusal::otherRoute)},      // behind a static route
      {"203.0.113.5", refused(HostEntryRefusal::otherRoute)},   // behind a policy route
      {"8.8.8.8", refused(HostEntryRefusal::publicAddress)},    // a public server, via the default route
      {"127.0.0.1", refused(HostEntryRefusal::loopback)},
      {"10.7.0.9", platform::netadmin::okReply(1)},             // a factory default, via the default route
      {"198.18.9.50", platform::netadmin::okReply(1)},          // the arrival adapter's own network
  };
  for (const Case& c : routes) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(helper.addRoute(addressOf(c.address), lan0), c.expected);
  }
  // A device address that changes adapter while its entry is in use.
  EXPECT_EQ(helper.addRoute(addressOf("10.7.0.9"), lan1), refused(HostEntryRefusal::adapterChanged));
  // The same rule for neighbour entries; and only a device's own MAC.
  EXPECT_EQ(helper.addNeighbour(addressOf(kGateway), lan0, kDeviceMac), refused(HostEntryRefusal::gateway));
  EXPECT_EQ(helper.addNeighbour(addressOf("198.18.9.51"), lan0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
            platform::netadmin::failedReply(EINVAL));
  EXPECT_TRUE(helper.addNeighbour(addressOf("198.18.9.51"), lan0, kDeviceMac));
  // Public networks only when the administrator listed them.
  EXPECT_TRUE(helper.allow({*platform::parseIpv4Network("8.8.8.0/24")}));
  EXPECT_TRUE(helper.addRoute(addressOf("8.8.8.8"), lan0));

  EXPECT_EQ(routesTo("10.7.0.9"), Lines{"10.7.0.9 dev lan0 proto 158 scope link src 198.18.9.1 metric 276"});
  EXPECT_EQ(neighboursOf("198.18.9.51"),
            Lines{"198.18.9.51 dev lan0 lladdr 00:90:e8:00:00:01 PERMANENT proto 158"});
  EXPECT_EQ(neighboursOf(kGateway), Lines{});
  for (const char* address : {"198.18.9.1", kGateway, "198.18.10.20", "10.8.1.1", "203.0.113.5"}) {
    EXPECT_EQ(routesTo(address), Lines{}) << address;
  }

  helper.stop();  // the pair closes: the helper removes its entries and ends
  EXPECT_EQ(markedEntries(), "");
}

// Through the program: refusals are logged once per address, and nothing
// of this machine's own traffic is touched.
TEST_F(HostEntryOwnershipTest, RepliesNamingThisMachineOrItsGatewaysInstallNothing) {
  ASSERT_TRUE(ip({"route", "add", "default", "via", kGateway, "dev", "lan0"}));
  ASSERT_TRUE(ip({"neigh", "add", kGateway, "lladdr", "02:00:00:00:00:fe", "dev", "lan0", "nud", "stale"}));
  SearchManager manager;
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(startRuntime(runtime, manager));
  const Lines gatewayBefore = neighboursOf(kGateway);

  int n = 1;
  for (const char* address : {kGateway, "198.18.9.1", "198.18.10.1", "198.18.9.255", "255.255.255.255",
                              "127.0.0.1", "224.0.0.251", "0.0.0.0", "198.18.10.7"}) {
    SCOPED_TRACE(address);
    const ZIVDevice& device = addSharedPair(manager, n++, address);
    for (int connection = 0; connection < 2; ++connection) {
      remove(device, manager);
      EXPECT_EQ(install(device, manager), 0);
    }
  }
  EXPECT_EQ(markedEntries(), "");
  EXPECT_EQ(neighboursOf(kGateway), gatewayBefore);
  const std::string log = todaysLog();
  const std::string gatewayRecord =
      "No host route or ARP entry for 198.18.9.254 on lan0: the next hop of a route of this machine.";
  EXPECT_EQ(countOf(log, gatewayRecord), 1u) << log;
  EXPECT_NE(log.find("No host route or ARP entry for 198.18.10.7 on lan0: "), std::string::npos) << log;

  // A device of the LAN still gets its entry.
  const ZIVDevice& device = addSharedPair(manager, n, "198.18.9.50");
  install(device, manager);
  EXPECT_EQ(neighboursOf("198.18.9.50"),
            Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(n) + " PERMANENT proto 158"});
  closeRuntime(runtime);
}

// The interface comes from the socket that received the reply, never from
// the reply: a reply arriving on lan0 that names lan1's address steers
// nothing through lan1.
TEST_F(HostEntryOwnershipTest, TheReplysArrivalAdapterNotItsUtilityAddressChoosesTheInterface) {
  SearchManager manager;
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(startRuntime(runtime, manager));
  {
    NetnsLab::Inside inside(far_);
    testing_support::PeerSocket device;
    ASSERT_TRUE(device.open(ApPort::deviceSearch, "198.18.9.2"));
    const ApMessage reply = buildSearchReply(
        device_replies::reply("00-90-E8-00-00-01", "10.7.0.9", "198.18.10.1"), kDeviceMac, {});
    ASSERT_TRUE(device.sendTo("198.18.9.1", ApPort::utilityReceiving, reply));
  }
  ZIVDevice* record = nullptr;
  for (int attempt = 0; attempt < 500 && record == nullptr; ++attempt) {
    {
      std::lock_guard hold(manager);
      record = manager.find("00-90-E8-00-00-01", DeviceTableId::main);
    }
    if (record == nullptr) usleep(10'000);
  }
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(install(*record, manager), -1);
  EXPECT_EQ(routesTo("10.7.0.9"), Lines{"10.7.0.9 dev lan0 proto 158 scope link src 198.18.9.1 metric 276"});
  closeRuntime(runtime);
  EXPECT_EQ(markedEntries(), "");
}

// The administrator's permanent entries: one for an address that devices
// claim on the same interface, one for the same address on the other
// interface, one for an address the program never served.
TEST_F(HostEntryOwnershipTest, AnAdministratorsStaticEntriesSurviveRemovalAndClose) {
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.60", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.50", "lladdr", kAdminMac, "dev", "lan1", "nud", "permanent"}));
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.70", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  const Lines admin60 = {"198.18.9.60 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"};
  const Lines admin50 = {"198.18.9.50 dev lan1 lladdr " + std::string(kAdminMac) + " PERMANENT"};
  const Lines admin70 = {"198.18.9.70 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"};

  SearchManager manager;
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(startRuntime(runtime, manager));
  const ZIVDevice& at50 = addSharedPair(manager, 1, "198.18.9.50");
  const ZIVDevice& at60 = addSharedPair(manager, 2, "198.18.9.60");
  const ZIVDevice& at70 = addSharedPair(manager, 3, "198.18.9.70", "lan1");  // another network's host: refused

  for (int round = 0; round < 2; ++round) {
    install(at50, manager);
    install(at60, manager);  // the administrator's entry for .60 is not overwritten
    install(at70, manager);
    EXPECT_EQ(neighboursOf("198.18.9.50"),
              (Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(1) + " PERMANENT proto 158", admin50[0]}));
    EXPECT_EQ(neighboursOf("198.18.9.60"), admin60);
    if (round == 0) {
      remove(at50, manager);
      remove(at60, manager);
      remove(at70, manager);
      EXPECT_EQ(neighboursOf("198.18.9.50"), admin50);
    }
  }
  closeRuntime(runtime);
  EXPECT_EQ(neighboursOf("198.18.9.50"), admin50);
  EXPECT_EQ(neighboursOf("198.18.9.60"), admin60);
  EXPECT_EQ(neighboursOf("198.18.9.70"), admin70);
  EXPECT_EQ(markedEntries(), "");
}

TEST_F(HostEntryOwnershipTest, EverythingTheProgramMadeIsGoneAfterClose) {
  SearchManager manager;
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(startRuntime(runtime, manager));
  const ZIVDevice& shared = addSharedPair(manager, 1, "198.18.9.50");
  manager.replyIntake(device_replies::reply(testing_support::hostLabMacText(3), "10.7.0.9", "198.18.10.1"),
                      device_replies::header(3, 1), SearchMode::broadcast, indexOf("lan1"));
  const ZIVDevice& foreign = *manager.find(testing_support::hostLabMacText(3), DeviceTableId::main);
  for (const ZIVDevice* record : {&shared, &foreign}) {
    remove(*record, manager);
    install(*record, manager);
  }
  EXPECT_EQ(neighboursOf("198.18.9.50"), Lines{"198.18.9.50 dev lan0 lladdr " + lladdrOf(1) + " PERMANENT proto 158"});
  EXPECT_EQ(routesTo("10.7.0.9"), Lines{"10.7.0.9 dev lan1 proto 158 scope link src 198.18.10.1 metric 276"});

  closeRuntime(runtime);
  EXPECT_EQ(markedEntries(), "");
  EXPECT_NE(todaysLog().find("INFO:Removed 2 host routes and ARP entries.\r\n"), std::string::npos) << todaysLog();

  // A device thread still ending its connection after the close makes
  // nothing that would outlive the program. The record is the test's own:
  // the table's went with the close.
  ZIVDevice late;  // the one record the test owns
  late.deviceIp = "10.7.0.10";
  late.arrivalInterface = indexOf("lan1");
  install(late, manager);
  EXPECT_EQ(markedEntries(), "");
}

// HOSTENTRIES, kept in the user's folder by earlier versions, grants
// nothing: lines naming the administrator's entries remove none of them.
TEST_F(HostEntryOwnershipTest, APlantedRecordLineRemovesNothing) {
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.70", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  ASSERT_TRUE(ip({"route", "add", "198.18.9.80/32", "dev", "lan0", "metric", "276"}));
  const std::string lan0 = std::to_string(indexOf("lan0"));
  std::ofstream(data_.path() / "HOSTENTRIES")
      << "# host entries\n"
      << "arp 0 " << lan0 << " lan0 198.18.9.70 02-00-00-00-00-99\n"
      << "route 0 " << lan0 << " lan0 198.18.9.80 198.18.9.1\n";
  SearchManager manager;
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(startRuntime(runtime, manager));
  closeRuntime(runtime);
  EXPECT_EQ(neighboursOf("198.18.9.70"), Lines{"198.18.9.70 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"});
  EXPECT_EQ(routesTo("198.18.9.80"), Lines{"198.18.9.80 dev lan0 scope link metric 276"});
}

// The program is killed: its end of the pair closes with it, and the helper
// takes out what it made.
TEST_F(HostEntryOwnershipTest, AProgramKilledWithSigkillLeavesNoEntry) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t program = -1;
  {
    NetnsLab::Inside inside(host_);
    program = fork();
    if (program == 0) {
      close(ready[0]);
      platform::NetAdminClient helper;
      const unsigned lan1 = indexOf("lan1");
      pid_t helperPid = -1;
      if (helper.start() && helper.addRoute(addressOf("10.7.0.9"), lan1) &&
          helper.addNeighbour(addressOf("198.18.10.50"), lan1, kDeviceMac)) {
        helperPid = helper.helperProcess();
      }
      (void)!write(ready[1], &helperPid, sizeof helperPid);
      pause();
      _exit(0);
    }
  }
  ASSERT_GT(program, 0);
  close(ready[1]);
  pid_t helperPid = -1;
  ASSERT_EQ(read(ready[0], &helperPid, sizeof helperPid), static_cast<ssize_t>(sizeof helperPid));
  close(ready[0]);
  ASSERT_GT(helperPid, 0);
  EXPECT_EQ(routesTo("10.7.0.9").size(), 1u);
  EXPECT_EQ(neighboursOf("198.18.10.50").size(), 1u);

  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_TRUE(platform::waitForExit(helperPid, std::chrono::seconds(10)));
  EXPECT_EQ(markedEntries(), "");
}

// A helper that could not clean up (killed itself) leaves marked entries:
// the next helper alone in the namespace removes them, one that starts
// while another runs takes none, and nobody else's entry goes.
TEST_F(HostEntryOwnershipTest, WhatAKilledHelperLeftIsRemovedAtTheNextStart) {
  ASSERT_TRUE(ip({"neigh", "add", "198.18.9.70", "lladdr", kAdminMac, "dev", "lan0", "nud", "permanent"}));
  ASSERT_TRUE(ip({"route", "add", "10.7.0.80/32", "dev", "lan0", "metric", "276"}));  // not made by a helper
  const unsigned lan0 = indexOf("lan0");
  {
    platform::NetAdminClient killed;
    NetnsLab::Inside inside(host_);
    ASSERT_TRUE(killed.start());
    ASSERT_TRUE(killed.addRoute(addressOf("10.7.0.9"), lan0));
    ASSERT_TRUE(killed.addNeighbour(addressOf("198.18.9.50"), lan0, kDeviceMac));

    platform::NetAdminClient second;  // while the first runs
    ASSERT_TRUE(second.start());
    EXPECT_EQ(second.leftoversRemoved(), 0u);
    second.stop();
    EXPECT_EQ(routesTo("10.7.0.9").size(), 1u);

    kill(killed.helperProcess(), SIGKILL);
    ASSERT_TRUE(platform::waitForExit(killed.helperProcess(), std::chrono::seconds(10)));
  }
  EXPECT_EQ(routesTo("10.7.0.9").size(), 1u);
  EXPECT_EQ(neighboursOf("198.18.9.50").size(), 1u);

  SearchManager manager;
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(startRuntime(runtime, manager));
  EXPECT_EQ(markedEntries(), "");
  EXPECT_EQ(neighboursOf("198.18.9.70"), Lines{"198.18.9.70 dev lan0 lladdr " + std::string(kAdminMac) + " PERMANENT"});
  EXPECT_EQ(routesTo("10.7.0.80"), Lines{"10.7.0.80 dev lan0 scope link metric 276"});
  EXPECT_NE(todaysLog().find("INFO:Removed 2 host routes and ARP entries left by an earlier run.\r\n"),
            std::string::npos)
      << todaysLog();
  closeRuntime(runtime);
}

}  // namespace
