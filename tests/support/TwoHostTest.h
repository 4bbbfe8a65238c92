#pragma once

// A fixture of two private namespaces joined by a veth pair: "utility" for
// the code under test (eth0 198.18.0.1/16) and "devices" for ziv-sim or a
// peer socket (eth0 198.18.0.2/16). Skipped where namespaces cannot be made.
// Header-only: ZIV_SIM_PATH comes from the test target.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "discovery/TUdpServer.h"
#include "support/NetnsLab.h"

namespace testing_support {

class TwoHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!NetnsLab::available(why)) GTEST_SKIP() << why;
    utility_ = lab_.addNamespace("u");
    devices_ = lab_.addNamespace("d");
    lab_.connect(utility_, "eth0", "198.18.0.1/16", devices_, "eth0", "198.18.0.2/16");
  }

  // (Re)starts ziv-sim in the devices namespace with its addresses on eth0.
  void startSim(std::vector<std::string> args) {
    sim_.stop();
    args.insert(args.begin(), ZIV_SIM_PATH);
    args.insert(args.end(), {"--add-addresses", "eth0"});
    sim_ = lab_.spawn(devices_, args);
    ASSERT_TRUE(sim_.waitForLine("ready", std::chrono::seconds(30))) << "ziv-sim did not start";
  }

  std::vector<platform::AdapterInfo> utilityAdapters() {
    NetnsLab::Inside inside(utility_);
    std::vector<platform::AdapterInfo> adapters;
    EXPECT_TRUE(platform::readAdapterList(adapters));
    return adapters;
  }

  // Opens a UDP thread on the utility's adapters, receiving, and starts it.
  void startUdpThread(TUdpServer& server, std::uint16_t port, const std::string& name,
                      std::uint8_t role) {
    const std::vector<platform::AdapterInfo> adapters = utilityAdapters();
    NetnsLab::Inside inside(utility_);
    server.open(port, name, adapters);
    server.role = role;
    server.receiveEnabled = 1;
    server.start();
  }

  NetnsLab lab_;
  std::string utility_;
  std::string devices_;
  LabProcess sim_;
};

}  // namespace testing_support
