// The multi-device IP dialog without a window or a network: its grid, the
// sequential numbering and the checks before anything is sent, the second
// OK, the results its timer collects, and the devices that share an
// address, which wait for the duplicate-address worker one at a time. A
// device "answers" when the test stores a result on its channel.

#include "operations/MultiAssignIpController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using testing_support::RecordingMessageSink;
using Column = AssignGridColumn;

// Pastes one decimal digit after a fixed prefix, so only 0 to 9 give a six-group MAC; macText(3)
// is "00-90-E8-00-00-03", and the tests use at most five devices.
std::string macText(int n) { return "00-90-E8-00-00-0" + std::to_string(n); }

// The device threads as the controller and the worker wake them; with a
// `probe`, what it says at each wake is noted beside the wake.
class Wakes {
 public:
  // Device threads may call the callback concurrently, so each wake appends the MAC and the
  // probe's answer under one lock; woken_ and probed_ stay the same length, index for index, with
  // false noted when no probe is set.
  MultiAssignIpController::StartOrWake startOrWake() {
    return [this](ZIVDevice& record) {
      std::lock_guard guard(lock_);
      woken_.push_back(record.macAddr);
      probed_.push_back(probe ? probe() : false);
    };
  }
  // Returns a copy taken under the lock, so the test thread can inspect it while later wakes are
  // still appending.
  std::vector<std::string> woken() const {
    std::lock_guard guard(lock_);
    return woken_;
  }
  std::vector<bool> probed() const {
    std::lock_guard guard(lock_);
    return probed_;
  }
  // Waits until `count` wakes happened; false after a generous time-out.
  bool waitFor(std::size_t count) const {
    return testing_support::waitUntil([&] { return woken().size() >= count; }, 20s);
  }

  std::function<bool()> probe;  // set before the wakes begin

 private:
  // Mutable so the const readers woken(), probed() and waitFor() can still lock it.
  mutable std::mutex lock_;
  std::vector<std::string> woken_;
  std::vector<bool> probed_;
};

// One SearchManager holds every record the tests use, so devices() must run before dialog(), which
// hands the same manager and the Wakes callback to the controller.
class MultiAssignIpControllerTest : public ::testing::Test {
 protected:
  // Each address becomes a device reply fed into manager_, with header number i + 1 and MAC
  // macText(i + 1); the record is then looked up in the main table, so the returned pointers
  // follow the order of `addresses`.
  std::vector<ZIVDevice*> devices(const std::vector<std::string>& addresses) {
    std::vector<ZIVDevice*> records;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const std::string mac = macText(static_cast<int>(i) + 1);
      manager_.replyIntake(device_replies::reply(mac, addresses[i]),
                           device_replies::header(static_cast<std::uint8_t>(i + 1), 1), 0);
      ZIVDevice* record = manager_.find(mac, DeviceTableId::main);
      record->loginState = 1;
      records.push_back(record);
    }
    return records;
  }

  // The controller takes the records in the order passed; the grid test shows its rows follow that
  // order, not the order the devices were found.
  std::unique_ptr<MultiAssignIpController> dialog(const std::vector<ZIVDevice*>& records) {
    return std::make_unique<MultiAssignIpController>(manager_, records, wakes_.startOrWake());
  }

  // The device answers every request queued on its channel so far.
  static void answer(ZIVDevice& record, std::uint8_t status) {
    // Holding sendLock while storing results keeps the test from racing the device side's use of
    // the channel; a status is stored for every id from 0 to nextRequestId() - 1, and the timer
    // test treats 0 as accepted and 255 as refused.
    platform::LockWithEntryCounter::Guard guard(record.sendLock);
    ASSERT_NE(record.channel, nullptr);
    for (std::uint32_t id = 0; id < record.channel->nextRequestId(); ++id) {
      record.channel->storeResult(id, status, ApCommand::setReply, "");
    }
  }

  static bool answered(const ZIVDevice& record) {
    platform::LockWithEntryCounter::Guard guard(record.sendLock);
    // True once request 0 has a result; the sharing test's probe uses it to see whether the first
    // of a pair had already been answered when the next device was woken.
    return record.channel != nullptr && record.channel->result(0).has_value();
  }

  static std::size_t queued(const ZIVDevice& record) {
    platform::LockWithEntryCounter::Guard guard(record.sendLock);
    // Counts requests still waiting on the normal queue, 0 when no channel exists yet, which is
    // how refused OKs are shown to have sent nothing.
    return record.channel == nullptr ? 0 : record.channel->normalQueueSize();
  }

  static std::vector<std::string> column(const MultiAssignIpController& dialog, Column which) {
    std::vector<std::string> cells;
    for (const AssignGridRow& row : dialog.rows()) cells.push_back(row.cell(which));
    return cells;
  }

  SearchManager manager_;
  Wakes wakes_;
  RecordingMessageSink messages_;
};

TEST_F(MultiAssignIpControllerTest, GridHasOneRowPerSelectedDeviceInListOrder) {
  const auto records = devices({"198.18.1.20", "198.18.1.10"});
  auto multi = dialog({records[1], records[0]});
  EXPECT_EQ(column(*multi, Column::number), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(column(*multi, Column::macAddr), (std::vector<std::string>{macText(2), macText(1)}));
  EXPECT_EQ(column(*multi, Column::deviceIp), (std::vector<std::string>{"198.18.1.10", "198.18.1.20"}));
  EXPECT_EQ(multi->rows()[0].cell(Column::gateway), "198.18.0.254");
  EXPECT_EQ(MultiAssignIpController::columnTitle(Column::dns2), "Secondary DNS Server");
  EXPECT_TRUE(multi->staticIp());
  EXPECT_TRUE(multi->gridEnabled());
  // Switching to DHCP turns static addressing off and disables the grid, which the DHCP test
  // relies on to skip cell checks.
  multi->rbDhcpClick();
  EXPECT_FALSE(multi->gridEnabled());
  // The number and MAC columns are fixed.
  EXPECT_FALSE(multi->setCell(0, Column::macAddr, "00-00-00-00-00-00"));
  // An empty gateway is accepted when typed and again at OK, as the empty-gateway case below
  // shows.
  EXPECT_TRUE(multi->setCell(0, Column::gateway, ""));
}

TEST_F(MultiAssignIpControllerTest, SequentialNumberingWritesTheAddressesOrRefusesBeforeSending) {
  struct Case {
    const char* name;
    std::size_t devices;
    std::string start;
    std::string warning;  // empty: sent
    std::vector<std::string> addresses;
  };
  // Four devices from .250 take .250 to .253 and are sent; five would need .250 to .254 and are
  // refused before anything is queued.
  const Case cases[] = {
      {"four from .250", 4, "192.168.1.250", "",
       {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253"}},
      {"five from .250", 5, "192.168.1.250", "IPs are not enough.", {}},
      {"start 0.0.0.0", 2, "0.0.0.0", "IP is invalid.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh manager per case keeps channels and requests of one case from being counted in the
    // next.
    SearchManager manager;
    std::vector<ZIVDevice*> records;
    for (std::size_t i = 0; i < c.devices; ++i) {
      const std::string mac = macText(static_cast<int>(i) + 1);
      manager.replyIntake(device_replies::reply(mac, "198.18.1." + std::to_string(i + 1)),
                          device_replies::header(static_cast<std::uint8_t>(i + 1), 1), 0);
      records.push_back(manager.find(mac, DeviceTableId::main));
    }
    Wakes wakes;
    RecordingMessageSink messages;
    MultiAssignIpController multi(manager, records, wakes.startOrWake());
    multi.setSequential(true);
    multi.setStartAddress(c.start);
    const bool sent = multi.ok(messages);
    EXPECT_EQ(sent, c.warning.empty());
    // The timer runs exactly when ok() sent, so a refused OK leaves nothing to collect.
    EXPECT_EQ(multi.timerRunning(), sent);
    if (!sent) {
      EXPECT_EQ(messages.warnings, std::vector<std::string>{c.warning});
      EXPECT_EQ(multi.requestCount(), 0u);
      for (const ZIVDevice* record : records) EXPECT_EQ(queued(*record), 0u);
      continue;
    }
    EXPECT_TRUE(messages.all.empty());
    EXPECT_EQ(column(multi, Column::deviceIp), c.addresses);
    EXPECT_EQ(multi.requestCount(), c.devices);
    for (const ZIVDevice* record : records) EXPECT_EQ(queued(*record), 1u);
    // After one request per device is queued, the controller wakes each device; waiting here also
    // lets those wakes finish before the case's objects are destroyed.
    ASSERT_TRUE(wakes.waitFor(c.devices));
  }
}

TEST_F(MultiAssignIpControllerTest, FirstInvalidCellIsNamedAndNothingIsSent) {
  struct Case {
    const char* name;
    std::size_t row;
    Column column;
    std::string text;
    bool sequential;
    std::string warning;  // empty: sent
  };
  // Each case edits one cell of a two-device grid; a warning names the column title and the bad
  // text, and in the numbering case the start address replaces the address cells, so the bad
  // "10.0.0" is never checked.
  const Case cases[] = {
      {"address with two dots", 1, Column::deviceIp, "10.0.0", false, "IP address: 10.0.0 is not valid."},
      {"broadcast address", 0, Column::deviceIp, "255.255.255.255", false,
       "IP address: 255.255.255.255 is not valid."},
      {"numbering replaces the address cells", 1, Column::deviceIp, "10.0.0", true, ""},
      {"empty gateway", 0, Column::gateway, "", false, ""},
      {"empty mask and DNS", 1, Column::netMask, "", false, ""},
      {"gateway", 1, Column::gateway, "198.18.0", false, "Gateway: 198.18.0 is not valid."},
      {"second DNS", 0, Column::dns2, "1.1.1.1.1", false, "Secondary DNS Server: 1.1.1.1.1 is not valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchManager manager;
    std::vector<ZIVDevice*> records;
    for (int i = 1; i <= 2; ++i) {
      manager.replyIntake(device_replies::reply(macText(i), "198.18.1." + std::to_string(i)),
                          device_replies::header(static_cast<std::uint8_t>(i), 1), 0);
      records.push_back(manager.find(macText(i), DeviceTableId::main));
    }
    Wakes wakes;
    RecordingMessageSink messages;
    MultiAssignIpController multi(manager, records, wakes.startOrWake());
    multi.setSequential(c.sequential);
    multi.setStartAddress("198.18.2.1");
    // Every edited column here is editable, so this assertion only guards the case table.
    ASSERT_TRUE(multi.setCell(c.row, c.column, c.text));
    EXPECT_EQ(multi.ok(messages), c.warning.empty());
    if (c.warning.empty()) {
      EXPECT_TRUE(messages.all.empty());
      EXPECT_EQ(multi.requestCount(), 2u);
    } else {
      EXPECT_EQ(messages.warnings, std::vector<std::string>{c.warning});
      EXPECT_EQ(multi.requestCount(), 0u);
      EXPECT_EQ(queued(*records[0]) + queued(*records[1]), 0u);
    }
  }
}

TEST_F(MultiAssignIpControllerTest, SecondOkWhileTheTimerRunsDoesNothing) {
  const auto records = devices({"198.18.1.1", "198.18.1.2"});
  auto multi = dialog(records);
  ASSERT_TRUE(multi->ok(messages_));
  ASSERT_TRUE(wakes_.waitFor(2));
  // While the timer runs a second OK returns false without checking the grid, warning, queueing or
  // waking, so counts stay at one per device.
  multi->setCell(0, Column::deviceIp, "10.0.0");  // would be refused, were it looked at
  EXPECT_FALSE(multi->ok(messages_));
  EXPECT_TRUE(messages_.all.empty());
  EXPECT_EQ(multi->requestCount(), 2u);
  for (const ZIVDevice* record : records) EXPECT_EQ(queued(*record), 1u);
  EXPECT_EQ(wakes_.woken().size(), 2u);
}

TEST_F(MultiAssignIpControllerTest, DhcpForAllSendsWithoutLookingAtTheGrid) {
  const auto records = devices({"198.18.1.1", "198.18.1.2", "198.18.1.3"});
  auto multi = dialog(records);
  // With DHCP the bad address cell is never checked, and since the present addresses all differ no
  // device waits for the worker.
  multi->setCell(1, Column::deviceIp, "not an address");
  multi->rbDhcpClick();
  ASSERT_TRUE(multi->ok(messages_));
  EXPECT_EQ(multi->requestCount(), 3u);
  ASSERT_TRUE(wakes_.waitFor(3));
  EXPECT_TRUE(multi->duplicates().empty());
}

TEST_F(MultiAssignIpControllerTest, TimerMarksEachAnswerAndSummarisesOnceAllAreIn) {
  struct Case {
    const char* name;
    std::uint8_t secondStatus;
    bool answerYes;
    std::string summary;
  };
  const Case cases[] = {
      {"both accepted", 0, true, "Assign IP address OK."},
      {"second refused", 255, false, "Assign IP address failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchManager manager;
    std::vector<ZIVDevice*> records;
    for (int i = 1; i <= 2; ++i) {
      manager.replyIntake(device_replies::reply(macText(i), "198.18.1." + std::to_string(i)),
                          device_replies::header(static_cast<std::uint8_t>(i), 1), 0);
      records.push_back(manager.find(macText(i), DeviceTableId::main));
    }
    Wakes wakes;
    // The sink answers the closing question with answerYes, which decides searchRequested().
    RecordingMessageSink messages(c.answerYes);
    MultiAssignIpController multi(manager, records, wakes.startOrWake());
    ASSERT_TRUE(multi.ok(messages));

    // With only the first device answered, a tick marks row 1 "(OK!)" and keeps the timer running
    // without any message.
    answer(*records[0], 0);
    multi.tick(messages);
    EXPECT_EQ(column(multi, Column::number), (std::vector<std::string>{"1 (OK!)", "2"}));
    EXPECT_TRUE(multi.timerRunning());
    EXPECT_TRUE(messages.all.empty());

    answer(*records[1], c.secondStatus);
    multi.tick(messages);
    EXPECT_EQ(column(multi, Column::number)[1], c.secondStatus == 0 ? "2 (OK!)" : "2 (Fail!)");
    EXPECT_TRUE(multi.closed());
    EXPECT_FALSE(multi.timerRunning());
    // The summary comes first, then the search question, and only once both rows have results.
    EXPECT_EQ(messages.all, (std::vector<std::string>{c.summary, "Search: Search device?"}));
    EXPECT_EQ(multi.searchRequested(), c.answerYes);
    EXPECT_EQ(multi.rows()[1].outcome, c.secondStatus == 0 ? AssignOutcome::ok : AssignOutcome::failed);
  }
}

TEST_F(MultiAssignIpControllerTest, SilentDeviceEndsTheWaitAfterTheConnectionTimeOutPlusOneTick) {
  // With a 3-second connection time-out and one device silent, the dialog closes on the fourth
  // tick (3 + 1), leaving the silent row unanswered and its number unmarked.
  manager_.deviceSettings().connectTimeoutSeconds = 3;
  const auto records = devices({"198.18.1.1", "198.18.1.2"});
  auto multi = dialog(records);
  ASSERT_TRUE(multi->ok(messages_));
  answer(*records[0], 0);
  int ticks = 0;
  // The cap of 20 ticks keeps the loop finite if the dialog never closes.
  while (!multi->closed() && ticks < 20) {
    multi->tick(messages_);
    ++ticks;
  }
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(messages_.warnings, std::vector<std::string>{"Assign IP address failed."});
  EXPECT_EQ(multi->rows()[0].outcome, AssignOutcome::ok);
  EXPECT_EQ(multi->rows()[1].outcome, AssignOutcome::unanswered);
  EXPECT_EQ(multi->rows()[1].cell(Column::number), "2");
}

// Two of three devices share an address: the controller wakes only the
// third; the worker wakes the first of the pair, and the second only once
// the first has answered.
TEST_F(MultiAssignIpControllerTest, DevicesSharingAnAddressAreServedOneAtATime) {
  const auto records = devices({"198.18.1.50", "198.18.1.7", "198.18.1.50"});
  wakes_.probe = [&records] { return answered(*records[0]); };
  auto multi = dialog(records);
  // Numbering rewrites the grid to .10, .11 and .12, yet the pair still counts as duplicates,
  // since their present addresses match.
  multi->setSequential(true);
  multi->setStartAddress("198.18.2.10");
  ASSERT_TRUE(multi->ok(messages_));
  EXPECT_EQ(multi->duplicates(), (std::vector<ZIVDevice*>{records[0], records[2]}));
  EXPECT_EQ(column(*multi, Column::deviceIp),
            (std::vector<std::string>{"198.18.2.10", "198.18.2.11", "198.18.2.12"}));

  ASSERT_TRUE(wakes_.waitFor(2));
  const auto woken = wakes_.woken();
  // The controller's wake of macText(2) and the worker's wake of macText(1) can come in either
  // order, so only their counts are checked.
  EXPECT_EQ(std::count(woken.begin(), woken.end(), macText(2)), 1);
  EXPECT_EQ(std::count(woken.begin(), woken.end(), macText(1)), 1);

  answer(*records[0], 0);
  // The third wake is the second of the pair, which the worker holds back until record 0 has a
  // result; the probe's last value being true proves that order.
  ASSERT_TRUE(wakes_.waitFor(3));
  EXPECT_EQ(wakes_.woken().back(), macText(3));
  // The second of the pair was woken only after the first had answered.
  EXPECT_TRUE(wakes_.probed().back());
  answer(*records[2], 0);
  answer(*records[1], 0);
  // The wait's own result is not checked; the expectation on the next line reports a time-out as a
  // failure.
  testing_support::waitUntil([&] { return multi->duplicateWorker()->done(); }, 20s);
  EXPECT_TRUE(multi->duplicateWorker()->done());
  multi->tick(messages_);
  EXPECT_TRUE(multi->closed());
  EXPECT_EQ(messages_.informations, std::vector<std::string>{"Assign IP address OK."});
}

// The grid's cells say nothing of a shared address when the user typed new
// ones; the devices still share the one they have now.
TEST_F(MultiAssignIpControllerTest, DevicesSharingTheirPresentAddressWaitForTheWorkerWhateverTheGridSays) {
  const auto records = devices({"198.18.1.50", "198.18.1.50"});
  auto multi = dialog(records);
  multi->setCell(0, Column::deviceIp, "198.18.3.1");
  multi->setCell(1, Column::deviceIp, "198.18.3.2");
  ASSERT_TRUE(multi->ok(messages_));
  EXPECT_EQ(multi->duplicates().size(), 2u);
}

// Devices with different addresses that the grid gives one address are
// served one at a time too.
TEST_F(MultiAssignIpControllerTest, RowsGivenOneAddressAreServedOneAtATime) {
  const auto records = devices({"198.18.1.1", "198.18.1.2", "198.18.1.3"});
  auto multi = dialog(records);
  // Row 3's new address equals row 1's, so records 0 and 2 become duplicates while record 1, with
  // its own address, does not.
  multi->setCell(2, Column::deviceIp, "198.18.1.1");
  ASSERT_TRUE(multi->ok(messages_));
  EXPECT_EQ(multi->duplicates(), (std::vector<ZIVDevice*>{records[0], records[2]}));
}

}  // namespace
