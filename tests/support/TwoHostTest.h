#pragma once

// A fixture of two private namespaces joined by a veth pair: "utility" for
// the code under test (eth0 198.18.0.1/16) and "devices" for ziv-sim or a
// peer socket (eth0 198.18.0.2/16). Skipped where namespaces cannot be made.
// Header-only: ZIV_SIM_PATH comes from the test target.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

  // Two devices, 00-1C-5A-00-00-0A and 00-1C-5A-00-00-0B, that share
  // 198.18.1.50/16: each in a namespace of its own with its own simulator,
  // all bridged to the utility side (whose veth is taken down), so that only
  // a static ARP entry tells them apart. Their descriptions go to `folder`;
  // `simArgs` are added to both simulators' command lines.
  void startDevicesSharingOneAddress(const std::filesystem::path& folder, const std::vector<std::string>& simArgs,
                                     std::vector<LabProcess>& sims) {
    lab_.exec(utility_, {"ip", "link", "set", "eth0", "down"});
    lab_.exec(utility_, {"ip", "addr", "flush", "dev", "eth0"});
    lab_.exec(utility_, {"ip", "link", "add", "br0", "type", "bridge"});
    lab_.exec(utility_, {"ip", "addr", "add", "198.18.0.1/16", "dev", "br0"});
    lab_.exec(utility_, {"ip", "link", "set", "br0", "up"});
    const std::vector<std::pair<std::string, std::string>> macs = {{"00-1C-5A-00-00-0A", "00:1c:5a:00:00:0a"},
                                                                   {"00-1C-5A-00-00-0B", "00:1c:5a:00:00:0b"}};
    for (std::size_t i = 0; i < macs.size(); ++i) {
      const std::string ns = lab_.addNamespace("dup" + std::to_string(i));
      const std::string port = "port" + std::to_string(i);
      lab_.connect(utility_, port, "", ns, "eth0", "198.18.0." + std::to_string(10 + i) + "/16");
      lab_.exec(utility_, {"ip", "link", "set", port, "master", "br0"});
      lab_.exec(ns, {"ip", "link", "set", "eth0", "address", macs[i].second});
      const auto file = folder / ("devices" + std::to_string(i) + ".json");
      std::ofstream(file) << R"({"devices":[{"macAddr":")" << macs[i].first
                          << R"(","deviceIp":"198.18.1.50","netMask":"255.255.0.0"}]})";
      std::vector<std::string> args{ZIV_SIM_PATH, "--devices", file.string(), "--add-addresses", "eth0"};
      args.insert(args.end(), simArgs.begin(), simArgs.end());
      sims.push_back(lab_.spawn(ns, args));
      ASSERT_TRUE(sims.back().waitForLine("ready", std::chrono::seconds(20))) << "ziv-sim did not start";
    }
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
    ASSERT_TRUE(server.start());
  }

  NetnsLab lab_;
  std::string utility_;
  std::string devices_;
  LabProcess sim_;
};

}  // namespace testing_support
