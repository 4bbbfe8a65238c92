// The unlock rules without a device: the refusals before the dialog opens,
// and what OK does to each selected device.

#include <gtest/gtest.h>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "operations/UnlockController.h"
#include "support/DeviceReplies.h"
#include "support/FakeDeviceWorker.h"
#include "support/RecordingMessageSink.h"

namespace {

using testing_support::fakeStartOrWake;
using testing_support::fakeWorkerOf;
using testing_support::RecordingMessageSink;

// One selected device for a case: its address and the loginState put on its record.
struct Selected {
  std::string ip;
  std::uint8_t loginState;
};

TEST(UnlockControllerTest, RefusalsBeforeTheDialogOpens) {
  const std::string duplicates = "Unlock for ZIV devices with duplicate IP addresses is not allowed.";
  const std::string unlocked = "Some of the selected devices are already unlocked.";
  struct Case {
    const char* name;
    std::vector<Selected> selection;
    std::string warning;  // empty: the dialog opens
  };
  // One device passes whether it is locked (2) or logged in (1). With several, a 1 on any of them
  // gives the "already unlocked" warning, while 0 and 2 both pass. When both warnings apply, the
  // shared address is the one reported.
  const std::vector<Case> cases = {
      {"one locked", {{"198.18.1.1", 2}}, ""},
      {"one logged in, again", {{"198.18.1.1", 1}}, ""},
      {"two locked", {{"198.18.1.1", 2}, {"198.18.1.2", 0}}, ""},
      {"two, one logged in", {{"198.18.1.1", 2}, {"198.18.1.2", 1}}, unlocked},
      {"two sharing an address", {{"198.18.1.1", 2}, {"198.18.1.1", 2}}, duplicates},
      {"sharing, one logged in: the address first", {{"198.18.1.1", 1}, {"198.18.1.1", 2}}, duplicates},
      {"three, the last two sharing", {{"198.18.1.1", 2}, {"198.18.1.3", 2}, {"198.18.1.3", 2}}, duplicates},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchManager manager;
    std::vector<ZIVDevice*> selected;
    // Each device gets a distinct MAC ending in its index from 1. Its reply goes through
    // replyIntake so the manager creates the record in the main table, which find then returns.
    for (std::size_t i = 0; i < c.selection.size(); ++i) {
      const std::string mac = "00-90-E8-00-00-0" + std::to_string(i + 1);
      manager.replyIntake(device_replies::reply(mac, c.selection[i].ip),
                          device_replies::header(static_cast<std::uint8_t>(i + 1), 1), 0);
      ZIVDevice* record = manager.find(mac, DeviceTableId::main);
      record->loginState = c.selection[i].loginState;
      selected.push_back(record);
    }
    UnlockController unlock(manager, selected, fakeStartOrWake(false));
    RecordingMessageSink messages;
    // mayOpen is true exactly when no warning is expected, and a refusal leaves exactly one
    // warning.
    EXPECT_EQ(unlock.mayOpen(messages), c.warning.empty());
    EXPECT_EQ(messages.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

TEST(UnlockControllerTest, OkGivesEveryDeviceThePasswordAndALoginAttempt) {
  SearchManager manager;
  std::vector<ZIVDevice*> selected;
  // substr(16) is the MAC's last character, so the two devices get addresses ending in .1 and .2.
  // Each starts with "old" as its last good password.
  for (const std::string mac : {"00-90-E8-00-00-01", "00-90-E8-00-00-02"}) {
    manager.replyIntake(device_replies::reply(mac, "198.18.1." + mac.substr(16)), device_replies::header(1, 1), 0);
    selected.push_back(manager.find(mac, DeviceTableId::main));
    manager.lastGoodPasswords.store(mac, "old");
  }
  // Only the first device gets a fake worker before the controller, so ok must handle both the one
  // with a worker and the one without.
  fakeWorkerOf(*selected[0]);  // one has its thread already, one gets it now
  UnlockController unlock(manager, selected, fakeStartOrWake(false));

  // ok returns a wait in unlocks mode with a tick limit of 5, over the same devices in the same
  // order.
  ProcessController wait = unlock.ok("typed");
  EXPECT_EQ(unlock.waitList(), selected);
  EXPECT_EQ(wait.mode(), ProcessMode::unlocks);
  EXPECT_EQ(wait.tickLimit(), 5);
  for (ZIVDevice* record : selected) {
    SCOPED_TRACE(record->macAddr);
    EXPECT_EQ(record->password, "typed");
    EXPECT_EQ(record->userName, "admin");
    // Else the challenge handler would answer with the old password.
    EXPECT_FALSE(manager.lastGoodPasswords.find(record->macAddr));
    ASSERT_NE(record->channel, nullptr);
    // Each device's channel holds just the hello in its priority queue, and its worker was woken
    // once.
    EXPECT_EQ(record->channel->priorityQueueSize(), 1u);  // the hello
    EXPECT_EQ(fakeWorkerOf(*record).wakes, 1);
  }
}

}  // namespace
