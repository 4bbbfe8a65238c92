// The upgrade window's logic over stand-in devices: ten requests at once
// and the rest as transfers end, the queries each state asks for, the
// check boxes, and the Reboot and Cancel endings with their questions.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/FirmwareUpgradeRequests.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "operations/FirmwareTransfer.h"
#include "operations/FirmwareUpgradeState.h"
#include "operations/UpgradeController.h"
#include "operations/UpgradeDeviceOps.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

namespace {

using testing_support::RecordingMessageSink;
using testing_support::TempFolder;

// Counts what the window asks of each device.
class RecordingOps : public UpgradeDeviceOps {
 public:
  void connect(ZIVDevice& record) override { ++calls[&record]["connect"]; }
  void requestUpgrade(ZIVDevice& record, std::uint32_t size) override {
    ++calls[&record]["request"];
    requestedSize = size;
  }
  void querySize(ZIVDevice& record) override { ++calls[&record]["size"]; }
  void queryProgress(ZIVDevice& record) override { ++calls[&record]["progress"]; }
  void checkTimeouts(ZIVDevice& record) override { ++calls[&record]["timeouts"]; }
  void reboot(ZIVDevice& record) override { ++calls[&record]["reboot"]; }
  void releaseAll() override { ++released; }

  int count(ZIVDevice& record, const std::string& what) { return calls[&record][what]; }

  std::map<ZIVDevice*, std::map<std::string, int>> calls;
  std::uint32_t requestedSize = 0;
  int released = 0;
};

class UpgradeControllerTest : public testing::Test {
 protected:
  void makeDevices(int count, std::size_t fileSize = 25000) {
    for (int i = 0; i < count; ++i) {
      auto record = std::make_unique<ZIVDevice>();
      record->modelName = "ZIV-" + std::to_string(i);
      record->deviceIp = "198.18.0." + std::to_string(10 + i);
      record->macAddr = "00-1C-5A-00-00-" + std::to_string(10 + i);
      firmware.upgradeList.push_back(record.get());
      devices.push_back(std::move(record));
    }
    std::ofstream(file) << std::string(fileSize, 'x');
  }
  ZIVDevice& device(int i) { return *devices[static_cast<std::size_t>(i)]; }
  int requestsSent() {
    int sum = 0;
    for (auto& record : devices) sum += ops.count(*record, "request");
    return sum;
  }

  TempFolder folder{"upgrade-controller"};
  std::filesystem::path file = folder.path() / "image.rom";
  SearchManager manager;
  FirmwareUpgradeState firmware{manager};
  std::vector<std::unique_ptr<ZIVDevice>> devices;
  RecordingOps ops;
  RecordingMessageSink messages{true};
};

TEST_F(UpgradeControllerTest, ShowFillsTheListAndAsksTenDevicesForAPort) {
  makeDevices(12);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));

  ASSERT_EQ(upgrade.rows().size(), 12u);
  const UpgradeRow& first = upgrade.rows().front();
  EXPECT_EQ(first.number, "1");
  EXPECT_EQ(first.modelName, "ZIV-0");
  EXPECT_EQ(first.deviceIp, "198.18.0.10");
  EXPECT_EQ(first.status, "Initial");
  EXPECT_EQ(upgrade.rows().back().number, "12");
  EXPECT_EQ(firmware.firmwareSize.load(), 25000u);
  EXPECT_EQ(firmware.firmwarePath, file.string());
  EXPECT_EQ(ops.requestedSize, 25000u);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(device(i).upgradeState.load(), 3);
    EXPECT_EQ(ops.count(device(i), "connect"), 1);
    EXPECT_EQ(ops.count(device(i), "request"), i < 10 ? 1 : 0);
  }
  EXPECT_TRUE(upgrade.timerRunning());
  EXPECT_FALSE(upgrade.rebootEnabled());
}

TEST_F(UpgradeControllerTest, TheOtherTwoAreAskedAsSoonAsFewerThanTenTransmit) {
  makeDevices(12);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));

  // Unanswered requests are not repeated within their wait, nor do they
  // free a place meanwhile.
  upgrade.tick();
  upgrade.tick();
  EXPECT_EQ(requestsSent(), 10);
  for (int i = 0; i < 10; ++i) device(i).upgradeState = 8;
  upgrade.tick();
  EXPECT_EQ(requestsSent(), 10);
  EXPECT_EQ(upgrade.inFlight(), 10);

  device(0).upgradeState = 9;  // one transfer ended
  upgrade.tick();
  EXPECT_EQ(ops.count(device(10), "request"), 1);
  EXPECT_EQ(ops.count(device(11), "request"), 0);
  EXPECT_EQ(upgrade.inFlight(), 10);

  device(1).upgradeState = 7;  // a refusal frees its place too
  upgrade.tick();
  EXPECT_EQ(ops.count(device(11), "request"), 1);
  EXPECT_EQ(requestsSent(), 12);
}

// Twelve devices of which none answers (unreachable, or the request lost):
// after the wait the two never asked get their turn first, then the oldest
// requests are sent again; nobody waits for ever.
TEST_F(UpgradeControllerTest, UnansweredRequestsAreSentAgainAfterTheirWaitTheNeverAskedFirst) {
  makeDevices(12);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  const int wait = upgrade.requestRetryTicks();
  for (int tick = 0; tick < wait; ++tick) upgrade.tick();
  EXPECT_EQ(requestsSent(), 10);
  upgrade.tick();
  EXPECT_EQ(ops.count(device(10), "request"), 1);
  EXPECT_EQ(ops.count(device(11), "request"), 1);
  EXPECT_EQ(ops.count(device(0), "request"), 2);
  EXPECT_EQ(ops.count(device(9), "request"), 1);
  EXPECT_EQ(upgrade.inFlight(), 10);
  for (int tick = 0; tick < wait; ++tick) upgrade.tick();
  EXPECT_EQ(ops.count(device(9), "request"), 2);  // the oldest requests went again first
  EXPECT_EQ(ops.count(device(10), "request"), 1);
}

// A sent file is shown with its size query, on every fourth tick: until
// then the row keeps what it showed while sending.
// A retry (or the window opened again) starts with nothing pending: a size
// query left from the last round's state 9 must not time out the new
// transfer while it is still sending.
TEST_F(UpgradeControllerTest, ANewRoundInheritsNoPendingQuery) {
  makeDevices(1);
  device(0).pendingCommands[77] = PendingCommand{ApCommand::sizeQuery, upgradeClockSeconds() - 3600};
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = UpgradeState::transmitting;
  checkUpgradeTimeouts(device(0));
  EXPECT_EQ(device(0).upgradeState.load(), UpgradeState::transmitting);
  EXPECT_TRUE(device(0).pendingCommands.empty());
}

TEST_F(UpgradeControllerTest, TheSentFileIsShownWithItsSizeQuery) {
  makeDevices(1);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = 8;
  device(0).bytesSent = 22500;
  upgrade.tick();  // tick 0
  EXPECT_EQ(upgrade.rows()[0].status, "Transmit: 90%");
  device(0).upgradeState = 9;
  for (int tick = 1; tick < 4; ++tick) upgrade.tick();
  EXPECT_EQ(upgrade.rows()[0].status, "Transmit: 90%");
  EXPECT_EQ(ops.count(device(0), "size"), 0);
  upgrade.tick();  // tick 4
  EXPECT_EQ(upgrade.rows()[0].status, "Transmit: 100%");
  EXPECT_EQ(ops.count(device(0), "size"), 1);
}

// The command line looks between ticks: a file just sent is asked after
// once at once, and then on the fourth ticks as before.
TEST_F(UpgradeControllerTest, ASentFileIsAskedAfterAtOnceOnlyOnceBetweenTicks) {
  makeDevices(2);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = UpgradeState::transmitting;
  device(1).upgradeState = UpgradeState::transmitting;
  upgrade.tick();  // tick 0: nothing sent yet
  device(0).upgradeState = UpgradeState::fileSent;
  upgrade.askSentFilesNow();
  upgrade.askSentFilesNow();
  EXPECT_EQ(ops.count(device(0), "size"), 1);
  EXPECT_EQ(ops.count(device(1), "size"), 0);
  EXPECT_EQ(upgrade.rows()[0].status, "Transmit: 100%");
  for (int tick = 1; tick <= 4; ++tick) upgrade.tick();
  EXPECT_EQ(ops.count(device(0), "size"), 2);  // and tick 4's
}

TEST_F(UpgradeControllerTest, EachStateAsksWhatItNeedsAndShowsItsText) {
  makeDevices(3);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = 8;
  device(0).bytesSent = 12500;
  device(1).upgradeState = 9;
  device(2).upgradeState = 10;
  device(2).upgradeProgress = 40;

  for (int tick = 0; tick < 5; ++tick) upgrade.tick();
  EXPECT_EQ(upgrade.rows()[0].status, "Transmit: 50%");
  EXPECT_EQ(upgrade.rows()[1].status, "Transmit: 100%");
  EXPECT_EQ(upgrade.rows()[2].status, "Upgrading: 40%");
  // Size queries on ticks 0 and 4 only; a progress query every tick.
  EXPECT_EQ(ops.count(device(1), "size"), 2);
  EXPECT_EQ(ops.count(device(2), "progress"), 5);
  EXPECT_EQ(ops.count(device(0), "timeouts"), 5);
  EXPECT_EQ(upgrade.timerIntervalMs(), UpgradeController::kWritingIntervalMs);

  device(2).upgradeProgress = 100;
  upgrade.tick();
  EXPECT_EQ(ops.count(device(2), "progress"), 5);
}

TEST_F(UpgradeControllerTest, SuccessIsCheckedOnceAndRebootFollowsTheRule) {
  makeDevices(2);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = 11;
  device(1).upgradeState = 10;
  upgrade.tick();
  EXPECT_TRUE(upgrade.rows()[0].checked);
  EXPECT_EQ(upgrade.rows()[0].status, "OK");
  EXPECT_FALSE(upgrade.rebootEnabled());  // the other still writes

  device(1).upgradeState = 15;
  upgrade.tick();
  EXPECT_EQ(upgrade.rows()[1].status, "File format error: Version field");
  EXPECT_TRUE(upgrade.rebootEnabled());

  // The user clears the success: it stays cleared at the next tick.
  upgrade.setChecked(0, false);
  upgrade.click();
  EXPECT_FALSE(upgrade.rebootEnabled());
  upgrade.tick();
  EXPECT_FALSE(upgrade.rows()[0].checked);
  // A failed device never stays checked after a click.
  upgrade.setChecked(1, true);
  upgrade.setChecked(0, true);
  upgrade.click();
  EXPECT_TRUE(upgrade.rows()[0].checked);
  EXPECT_FALSE(upgrade.rows()[1].checked);
  EXPECT_TRUE(upgrade.rebootEnabled());
}

TEST_F(UpgradeControllerTest, RebootAsksThenRebootsTheCheckedDevicesOnly) {
  makeDevices(3);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = 11;
  device(1).upgradeState = 11;
  device(2).upgradeState = 17;
  upgrade.tick();
  upgrade.setChecked(1, false);
  upgrade.click();

  RecordingMessageSink no{false};
  upgrade.reboot(no);
  EXPECT_EQ(no.questions, std::vector<std::string>{"Confirm to Reboot?"});
  EXPECT_FALSE(upgrade.result().has_value());
  EXPECT_EQ(ops.count(device(0), "reboot"), 0);

  upgrade.reboot(messages);
  EXPECT_EQ(upgrade.result(), std::optional<bool>(true));
  EXPECT_FALSE(upgrade.timerRunning());
  EXPECT_EQ(ops.count(device(0), "reboot"), 1);
  EXPECT_EQ(ops.count(device(1), "reboot"), 0);
  EXPECT_EQ(ops.count(device(2), "reboot"), 0);
}

TEST_F(UpgradeControllerTest, CancelWithNoKeepsRunningWithYesCancelsEveryDevice) {
  makeDevices(3);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  ASSERT_TRUE(upgrade.show(messages));
  device(0).upgradeState = 8;

  RecordingMessageSink no{false};
  upgrade.cancel(no);
  EXPECT_EQ(no.questions, std::vector<std::string>{"Are you sure you want to cancel?"});
  EXPECT_TRUE(upgrade.timerRunning());
  EXPECT_EQ(device(0).upgradeState.load(), 8);
  EXPECT_EQ(ops.released, 0);

  upgrade.cancel(messages);
  EXPECT_EQ(upgrade.result(), std::optional<bool>(false));
  EXPECT_FALSE(upgrade.timerRunning());
  EXPECT_EQ(ops.released, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device(i).upgradeState.load(), 21);
  // A tick already on its way changes nothing more.
  upgrade.tick();
  EXPECT_EQ(upgrade.ticks(), 0);
}

TEST_F(UpgradeControllerTest, AFileBeyondThirtyTwoBitsIsRefusedBeforeAnythingIsSent) {
  makeDevices(2);
  // Sparse: no disk space is used.
  std::filesystem::resize_file(file, std::uintmax_t{0xFFFFFFFFu} + 1);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  EXPECT_FALSE(upgrade.show(messages));
  ASSERT_EQ(messages.warnings.size(), 1u);
  EXPECT_NE(messages.warnings.front().find("too large"), std::string::npos);
  EXPECT_TRUE(ops.calls.empty());
  EXPECT_EQ(device(0).upgradeState.load(), 0);
}

TEST_F(UpgradeControllerTest, AMissingFileIsRefused) {
  makeDevices(1);
  std::filesystem::remove(file);
  UpgradeController upgrade(manager, firmware, file.string(), ops);
  EXPECT_FALSE(upgrade.show(messages));
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"File does not exist."});
  EXPECT_TRUE(ops.calls.empty());
}

// Requests are sent again: a grant answering an earlier one of a device
// already past waiting for its port, or one after Cancel, starts nothing.
TEST(FirmwareTransferStartTest, OnlyADeviceWaitingForItsPortStartsSending) {
  SearchManager manager;
  for (const std::uint8_t state : {UpgradeState::starting, UpgradeState::transmitting, UpgradeState::fileSent,
                                   UpgradeState::succeeded, UpgradeState::cancelled}) {
    ZIVDevice record;
    record.upgradeState = state;
    record.bytesSent = 1234;
    startFirmwareTransfer(manager, "", record);
    EXPECT_EQ(record.firmwareThread, nullptr) << int{state};
    EXPECT_EQ(record.upgradeState, state);
    EXPECT_EQ(record.bytesSent, 1234u);
  }
}

}  // namespace
