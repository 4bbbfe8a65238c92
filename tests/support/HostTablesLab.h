#pragma once

// A host namespace "h" with two interfaces, lan0 198.18.9.1/24 and lan1
// 198.18.10.1/24 (the far side "f" only gives the links a carrier), a search
// engine made inside it with its privileged helper (ziv-netadmin, from the
// build's bin folder) running there too, and its routing and neighbour
// tables read back with `ip route` / `ip neigh`. Header-only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "registry/SearchThreadControl.h"
#include "support/DeviceReplies.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"

namespace testing_support {

inline std::string hostLabMacText(int n) {
  char text[18];
  std::snprintf(text, sizeof text, "00-90-E8-00-00-%02X", n & 0xFF);
  return text;
}

// The MAC of device n as `ip neigh` shows it.
inline std::string hostLabLladdr(int n) {
  char text[18];
  std::snprintf(text, sizeof text, "00:90:e8:00:00:%02x", n & 0xFF);
  return text;
}

// The lines of `table` about `address` (as a /32 destination or neighbour),
// trailing blanks removed, sorted: the system lists them in no fixed order.
// Our entries show "proto 158": the helper's mark.
inline std::vector<std::string> linesFor(const std::string& table, const std::string& address) {
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(address + " ", 0) != 0) continue;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class HostTablesLab : public ::testing::Test {
 protected:
  using Lines = std::vector<std::string>;

  void SetUp() override {
    std::string why;
    if (!NetnsLab::available(why)) GTEST_SKIP() << why;
    lab_ = std::make_unique<NetnsLab>();
    host_ = lab_->addNamespace("h");
    far_ = lab_->addNamespace("f");
    lab_->connect(host_, "lan0", "198.18.9.1/24", far_, "lan0", "198.18.9.2/24");
    lab_->connect(host_, "lan1", "198.18.10.1/24", far_, "lan1", "198.18.10.2/24");
    NetnsLab::Inside inside(host_);
    manager_ = std::make_unique<SearchManager>();  // reads this namespace's address table
    manager_->activityLog().setFolder(logFolder_.path());
    if (startHelper_) {
      ASSERT_TRUE(manager_->netAdmin().start()) << manager_->netAdmin().unavailableReason();
    }
  }

  // The interface index of a lan in the host namespace; 0 when unknown.
  unsigned indexOf(const std::string& adapterName) const {
    for (const platform::AdapterInfo& adapter : manager_->adapterList()) {
      if (adapter.name == adapterName) return adapter.interfaceIndex;
    }
    return 0;
  }

  // A reply of device n that arrived through `arrival` (lan0 or lan1; empty:
  // the adapter holding `utilityIp`).
  ZIVDevice& addDevice(int n, const std::string& deviceIp, const std::string& utilityIp,
                       const std::string& arrival = {}) {
    unsigned index = indexOf(arrival);
    for (const platform::AdapterInfo& adapter : manager_->adapterList()) {
      if (arrival.empty() && adapter.ipAddress == utilityIp) index = adapter.interfaceIndex;
    }
    manager_->replyIntake(device_replies::reply(hostLabMacText(n), deviceIp, utilityIp),
                          device_replies::header(static_cast<std::uint8_t>(n), 1), SearchMode::broadcast, index);
    return *manager_->find(hostLabMacText(n), DeviceTableId::main);
  }

  // Runs `ip` with these arguments in the host namespace; true on success.
  bool ip(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return lab_->exec(host_, argv) == 0;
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

  // Routes with the program's metric, in every table.
  std::string ourRoutes() {
    std::string out;
    EXPECT_EQ(lab_->exec(host_, {"ip", "route", "show", "table", "all", "metric", "276"}, &out), 0);
    return out;
  }

  // Entries carrying the helper's mark, routes and neighbours.
  std::string markedEntries() {
    std::string routes;
    std::string neighbours;
    EXPECT_EQ(lab_->exec(host_, {"ip", "route", "show", "table", "all", "proto", "158"}, &routes), 0);
    EXPECT_EQ(lab_->exec(host_, {"ip", "neigh", "show", "proto", "158"}, &neighbours), 0);
    return routes + neighbours;
  }

  std::string permanentNeighbours() {
    std::string out;
    EXPECT_EQ(lab_->exec(host_, {"ip", "neigh", "show", "nud", "permanent"}, &out), 0);
    return out;
  }

  std::unique_ptr<NetnsLab> lab_;
  std::string host_;
  std::string far_;
  TempFolder logFolder_{"host-tables-log"};
  // Destroyed before the lab: its helper removes what it made and ends.
  std::unique_ptr<SearchManager> manager_;
  bool startHelper_ = true;  // cleared by tests that start it themselves
};

}  // namespace testing_support
