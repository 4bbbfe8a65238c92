// ziv-sim at plant scale: 10,000 devices from one process, on every channel.
// The devices sit behind the simulator's end of the link as behind a router,
// so that the utility needs one neighbour entry and not one per device (the
// kernel's neighbour table holds 1,024 entries by default, for the whole
// machine), while broadcasts still reach the simulator on the shared link.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/MacAddress.h"
#include "protocol/ApMessage.h"
#include "support/NetnsLab.h"
#include "support/PeerSocket.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;
using testing_support::NetnsLab;
using testing_support::TempFolder;

namespace {

constexpr int kDevices = 10000;
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

// The rows of a CSV listing (CR LF lines) after its header.
std::vector<std::string> csvRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) rows.push_back(line);
  }
  return rows;
}

class SimulatorScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!NetnsLab::available(why)) GTEST_SKIP() << why;
    utility_ = lab_.addNamespace("u");
    devices_ = lab_.addNamespace("d");
    lab_.connect(utility_, "eth0", "198.18.64.1/24", devices_, "eth0", "198.18.64.2/24");
    ASSERT_EQ(lab_.exec(utility_, {"ip", "route", "add", "198.18.0.0/18", "via", "198.18.64.2"}), 0);
    sim_ = lab_.spawn(devices_, {ZIV_SIM_PATH, "--count", std::to_string(kDevices), "--net", "198.18.0.0/18",
                                 "--first-address", "198.18.1.2", "--add-addresses", "eth0"});
    ASSERT_TRUE(sim_.waitForLine("ready", 60s)) << "ziv-sim did not start";
    std::ofstream(data_.path() / "device-password") << "kelp\n";
  }

  std::string run(const std::vector<std::string>& args) {
    std::string output;
    EXPECT_EQ(lab_.exec(utility_, args, &output), 0) << args[1];
    return output;
  }

  NetnsLab lab_;
  std::string utility_;
  std::string devices_;
  LabProcess sim_;
  TempFolder data_{"sim-scale"};
};

TEST_F(SimulatorScaleTest, OneProcessServesTenThousandDevicesOnEveryChannel) {
  // How long the simulator alone takes to answer one search request, so that
  // a benchmark can tell its share from the program's.
  {
    NetnsLab::Inside inside(utility_);
    testing_support::PeerSocket peer;
    ASSERT_TRUE(peer.open(15900, "198.18.64.1"));
    const ApMessage request = buildSearchRequest("198.18.64.1", 15900, platform::MacAddress{});
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.sendTo("198.18.64.255", ApPort::deviceSearch, request));
    std::set<std::string> answered;
    while (answered.size() < static_cast<std::size_t>(kDevices)) {
      const auto reply = peer.receive(10s);
      if (!reply) break;
      answered.insert(reply->sourceAddress);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_EQ(answered.size(), static_cast<std::size_t>(kDevices));
    std::cout << "ziv-sim answered " << answered.size() << " devices in " << took.count() << " ms" << std::endl;
    RecordProperty("simulator_answer_ms", static_cast<int>(took.count()));
  }

  // A broadcast search finds them all.
  const std::vector<std::string> found =
      csvRows(run({kCli, "search", "--format", "csv", "--data-dir", data_.path().string()}));
  EXPECT_EQ(found.size(), static_cast<std::size_t>(kDevices));

  // A range search finds every device of its range (a range asks a.b.c.1 to
  // a.b.c.255 of each third octet, so 198.18.k.0 is not asked), and each
  // logs in on its command channel.
  const std::vector<std::string> ranged = csvRows(
      run({kCli, "search", "--range", "198.18.38.1-198.18.40.17", "--login", "--device-password-file",
           (data_.path() / "device-password").string(), "--format", "csv", "--data-dir", data_.path().string()}));
  // 198.18.38.1 to .255, 198.18.39.1 to .255, 198.18.40.1 to .17: the
  // simulator's last device is 198.18.40.17.
  EXPECT_EQ(ranged.size(), 255u + 255u + 17u);
  for (const std::string& row : ranged) EXPECT_EQ(row.substr(row.rfind(',') + 1), "1") << row;

  // The last device's web server gives its configuration.
  const std::filesystem::path exported = data_.path() / "exported";
  std::filesystem::create_directory(exported);
  run({kCli, "export", "--to", exported.string(), "--mac", "00-1C-5A-00-27-10", "--ip", "198.18.40.17",
       "--device-password-file", (data_.path() / "device-password").string(), "--format", "csv", "--data-dir",
       data_.path().string()});
  EXPECT_TRUE(std::filesystem::exists(exported / "00-1C-5A-00-27-10-config.ini"));

  // And its firmware port takes a new image.
  const std::filesystem::path image = data_.path() / "image.rom";
  std::ofstream(image, std::ios::binary) << std::string(4096, '\x5a');
  const std::vector<std::string> upgraded =
      csvRows(run({kCli, "upgrade", "--file", image.string(), "--mac", "00-1C-5A-00-27-10", "--ip", "198.18.40.17",
                   "--device-password-file", (data_.path() / "device-password").string(), "--format", "csv",
                   "--data-dir", data_.path().string()}));
  ASSERT_EQ(upgraded.size(), 1u);
  EXPECT_NE(upgraded[0].find(",OK,"), std::string::npos) << upgraded[0];
}

}  // namespace
