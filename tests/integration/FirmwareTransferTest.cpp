// The firmware transfer in process against ziv-sim's devices: the upgrade
// requests, the data connection, the size, start and progress queries and
// their time-outs, driven as the upgrade window's timer drives them. The
// sim's command record tells what each device received, with its digest.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "device/DeviceRequests.h"
#include "device/FirmwareUpgradeRequests.h"
#include "device/TcpClient.h"
#include "operations/DeviceTCPThread.h"
#include "operations/LoginController.h"
#include "platform/Md5.h"
#include "protocol/FirmwareUpgrade.h"
#include "support/ProgramLabTest.h"
#include "support/SimCommandRecord.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::SimCommandRecord;

namespace {

using testing_support::waitUntil;

// Values 2, 5 to 7, 11 to 17 and 19 upward end an upgrade; any other value is still in progress.
// runUpgrade waits until every device holds one of these.
bool isFinal(std::uint8_t state) {
  return state == 2 || (state >= 5 && state <= 7) || (state >= 11 && state <= 17) || state >= 19;
}

// Two lowercase hex digits per digest byte; the 3-byte buffer holds them plus the NUL. The result
// matches the digest the sim's command record shows.
std::string md5Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (const std::uint8_t byte : platform::md5(bytes)) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// One sim device: its MAC, the firmware behaviour handed to the sim as JSON, and the upgrade state
// the test expects it to end in.
struct DeviceCase {
  std::string mac;
  json firmware;
  std::uint8_t finalState;
};

class FirmwareTransferTest : public testing_support::ProgramLabTest {
 protected:
  // The nth case gets 198.18.1.n. After the search finds them all, it waits until every record is
  // logged in and has its dynamic information answered. Only then does it tick the login window.
  void startDevices(const std::vector<DeviceCase>& cases) {
    json devices = json::array();
    int host = 1;
    for (const DeviceCase& c : cases) {
      devices.push_back({{"macAddr", c.mac}, {"deviceIp", "198.18.1." + std::to_string(host++)},
                         {"firmware", c.firmware}});
    }
    const auto file = data_.path() / "devices.json";
    // The temporary stream is flushed and closed at the end of this statement, before the sim
    // reads the file.
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string(), "--record-commands", record_.file().string()});
    searchFor(cases.size());
    LoginController login(*manager_, DeviceTableId::main);
    login.show();
    ASSERT_TRUE(waitUntil([&] {
      for (ZIVDevice* record : records()) {
        if (record->loginState == 0 || !dynamicInformationAnswered(*record)) return false;
      }
      return true;
    }));
    login.tick();
  }

  void writeImage(std::size_t size) {
    image_.resize(size);
    // A byte pattern that does not repeat with a short period, so a misplaced chunk changes the
    // digest. For example, i = 251 gives 1757 + 1 = 1758, stored as 222.
    for (std::size_t i = 0; i < size; ++i) image_[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const auto path = data_.path() / "image.rom";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(size));
    // Points the upgrade at the written file. Size is narrowed to 32 bits, as the upgrade keeps
    // it.
    runtime_->firmwareUpgrade().firmwarePath = path.string();
    runtime_->firmwareUpgrade().firmwareSize = static_cast<std::uint32_t>(size);
  }

  // What the upgrade window does: requests for every device, then a tick
  // every 250 ms until every device ends. The distinct states each passed.
  std::map<std::string, std::vector<std::uint8_t>> runUpgrade() {
    // For each MAC, the states in the order seen. A state is appended only when it differs from
    // the last, so 9, 9, 10 is kept as 9, 10.
    std::map<std::string, std::vector<std::uint8_t>> seen;
    const auto note = [&](ZIVDevice& record) {
      std::vector<std::uint8_t>& states = seen[record.macAddr];
      if (states.empty() || states.back() != record.upgradeState) states.push_back(record.upgradeState);
    };
    for (ZIVDevice* record : records()) {
      // Short time-outs, so a silent device reaches a final state within the 60 s wait.
      record->progressTimeout = 2;
      record->upgradeTimeout = 20;
      {
        platform::LockWithEntryCounter::Guard guard(record->sendLock);
        // keepOpen is set under sendLock, the lock taken around the record's channel.
        if (record->channel) record->channel->keepOpen = true;
      }
      // The state is set before the request goes out and the thread is woken, so any reply is
      // handled against it.
      record->upgradeState = UpgradeState::waitingForPort;
      sendUpgradeRequest(*record, runtime_->firmwareUpgrade().firmwareSize);
      startOrWakeDeviceThread(*record, *manager_);
    }
    int tick = 0;
    const bool ended = waitUntil([&] {
      bool all = true;
      for (ZIVDevice* record : records()) note(*record);
      // Only every 25th poll acts as a window tick. States are noted before and after it, so a
      // state the tick replaces is still recorded.
      if (tick++ % 25 == 0) {  // a window tick every 250 ms
        for (ZIVDevice* record : records()) {
          checkUpgradeTimeouts(*record);
          // A size query goes only in fileSent, and a progress query only while writing and below
          // 100.
          if (record->upgradeState == UpgradeState::fileSent) sendSizeQuery(*record);
          if (record->upgradeState == UpgradeState::writing && record->upgradeProgress != 100) {
            sendProgressQuery(*record);
          }
          startOrWakeDeviceThread(*record, *manager_);
        }
      }
      for (ZIVDevice* record : records()) {
        note(*record);
        all = all && isFinal(record->upgradeState);
      }
      return all;
    }, 60s);
    EXPECT_TRUE(ended) << "every device reaches a final state";
    return seen;
  }

  // The sim writes this line when the data connection closes. It matches only if the device
  // received the image's exact size and digest.
  std::string closedLine() const {
    return "DATA closed " + std::to_string(image_.size()) + " bytes md5 " + md5Hex(image_);
  }

  SimCommandRecord record_{data_.path() / "commands.txt"};
  std::vector<std::uint8_t> image_;
};

const std::string kWrites = "00-1C-5A-00-00-01";
const std::string kVersionError = "00-1C-5A-00-00-02";
const std::string kRefusesRequest = "00-1C-5A-00-00-03";
const std::string kSilentSize = "00-1C-5A-00-00-04";
const std::string kRefusesData = "00-1C-5A-00-00-05";
const std::string kDrops = "00-1C-5A-00-00-06";
const std::string kSlow = "00-1C-5A-00-00-07";

TEST_F(FirmwareTransferTest, OneChunkImageAndTheWaysADeviceEndsIt) {
  const std::vector<DeviceCase> cases = {
      {kWrites, {{"writeTimeMs", 1500}}, UpgradeState::succeeded},
      {kVersionError, {{"resultCode", 2108}, {"writeTimeMs", 200}}, UpgradeState::versionFieldError},
      {kRefusesRequest, {{"refuseRequest", true}}, UpgradeState::requestRefused},
      {kSilentSize, {{"silentSizeQuery", true}}, UpgradeState::uploadTimeout},
      {kRefusesData, {{"refuseData", true}}, UpgradeState::connectFailed},
  };
  startDevices(cases);
  writeImage(kFirmwareChunkSize);
  const auto seen = runUpgrade();
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.mac);
    EXPECT_EQ(manager_->find(c.mac, DeviceTableId::main)->upgradeState, c.finalState);
  }
  const std::vector<std::uint8_t>& written = seen.at(kWrites);
  ASSERT_GE(written.size(), 3u);
  // The writing device's last three distinct states must be 9, 10 and 11, in that order.
  EXPECT_EQ(std::vector<std::uint8_t>(written.end() - 3, written.end()), (std::vector<std::uint8_t>{9, 10, 11}));
  EXPECT_EQ(manager_->find(kWrites, DeviceTableId::main)->bytesSent, kFirmwareChunkSize);
  EXPECT_EQ(manager_->find(kWrites, DeviceTableId::main)->upgradeProgress, 100);
  EXPECT_EQ(record_.lines("DATA closed", kWrites), std::vector<std::string>{closedLine()})
      << "the device holds a byte-identical copy";
  // The silent device's size query is recorded as received but never answered.
  EXPECT_EQ(record_.lines("SIZE_QUERY", kSilentSize).front(), "SIZE_QUERY not answered");
}

TEST_F(FirmwareTransferTest, ManyChunksArriveWholeAtASlowReaderAndADroppedConnectionGives19) {
  const std::vector<DeviceCase> cases = {
      {kDrops, {{"dropDataAfter", 10220}}, UpgradeState::connectionBroken},
      {kSlow, {{"slowRead", true}, {"writeTimeMs", 200}}, UpgradeState::succeeded},
  };
  startDevices(cases);
  // Eight full chunks plus a partial one, so chunk boundaries and a short last chunk are both
  // exercised. The dropping device cuts off after 10220 bytes.
  writeImage(8 * kFirmwareChunkSize + 1000);
  runUpgrade();
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.mac);
    EXPECT_EQ(manager_->find(c.mac, DeviceTableId::main)->upgradeState, c.finalState);
  }
  EXPECT_EQ(record_.lines("DATA dropped", kDrops), std::vector<std::string>{"DATA dropped after 10220"});
  EXPECT_EQ(record_.lines("DATA closed", kSlow), std::vector<std::string>{closedLine()});
  // The slow reader still gets every byte: bytesSent equals the image size.
  EXPECT_EQ(manager_->find(kSlow, DeviceTableId::main)->bytesSent, image_.size());
}

}  // namespace
