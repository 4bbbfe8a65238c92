// The two IP dialogs over their controllers on the offscreen platform: what
// they show and enable, their messages, and the multi window's second OK.
// Nothing reaches a network: the device threads are fakes, and a device
// "answers" when the test stores a result on its channel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "gui/IpAddressEdit.h"
#include "gui/operations/TAssignIPForm.h"
#include "gui/operations/TMultiAssignIPForm.h"
#include "operations/AssignIpController.h"
#include "operations/MultiAssignIpController.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"

namespace {

using namespace std::chrono_literals;
using testing_support::RecordingMessageSink;

// Handed to every form below as its last constructor argument, kept short so the multi form's
// timer sees stored answers soon after a test sets them.
constexpr int kShortTickMs = 10;

// Runs the event loop until `condition` holds; false after a generous time-out.
bool processEventsUntil(const std::function<bool()>& condition) {
  // Twenty seconds is far beyond what a passing run needs, so reaching it means the condition
  // never came true, and the caller's ASSERT reports that instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Runs the forms' timers and queued signals for at most 10 ms per round; the 2 ms sleep keeps
    // the loop from spinning while a fake device thread works.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The device answers every request queued on its channel so far.
void answer(ZIVDevice& record, std::uint8_t status) {
  // The channel is read and written under the record's send lock, the same lock queued() takes.
  platform::LockWithEntryCounter::Guard guard(record.sendLock);
  // Every request id handed out so far gets a result: after two requests, ids 0 and 1. A record
  // with no channel yet has nothing queued, and the loop does nothing.
  for (std::uint32_t id = 0; record.channel && id < record.channel->nextRequestId(); ++id) {
    // The status decides the outcome the form reports: the tests below use 0 for an accepted set
    // and 255 for a refused one.
    record.channel->storeResult(id, status, ApCommand::setReply, "");
  }
}

// Counts requests waiting in the channel's normal queue, and gives 0 when no channel exists; the
// multi form tests use it to see that a refused OK sends nothing and a second OK adds nothing.
std::size_t queued(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard guard(record.sendLock);
  return record.channel == nullptr ? 0 : record.channel->normalQueueSize();
}

class AssignIpFormsTest : public ::testing::Test {
 protected:
  // Each record enters through a device reply, so it has MAC ending 0N and address 198.18.1.N for
  // N from 1 to count; the MAC text assumes a single-digit N.
  std::vector<ZIVDevice*> devices(std::size_t count) {
    std::vector<ZIVDevice*> records;
    for (std::size_t i = 1; i <= count; ++i) {
      const std::string mac = "00-90-E8-00-00-0" + std::to_string(i);
      manager_.replyIntake(device_replies::reply(mac, "198.18.1." + std::to_string(i)),
                           device_replies::header(static_cast<std::uint8_t>(i), 1), 0);
      records.push_back(manager_.find(mac, DeviceTableId::main));
      // 1 is the login state the other window tests also give a logged-in device.
      records.back()->loginState = 1;
    }
    return records;
  }

  SearchManager manager_;
};

TEST_F(AssignIpFormsTest, SingleDeviceFormShowsTheQueriedValuesAndEnablesByMode) {
  ZIVDevice& record = *devices(1).front();
  {
    // The queried values are written under the results lock before the form is built, since the
    // form shows them from construction on; DNS is not among them and shows four zeros.
    platform::LockWithEntryCounter::Guard guard(record.resultsLock);
    record.queryValues = {{"netDev1|ipv4Addr", "198.18.1.1"}, {"netDev1|ipv4Mask", "255.255.0.0"},
                          {"netDev1|ipv4GateWay", "198.18.0.254"}, {"netDev1|dhcp", "DISABLE"}};
  }
  // The wake callback does nothing here: no request is answered in this test.
  AssignIpController controller(record, manager_, [](ZIVDevice&) {});
  RecordingMessageSink messages;
  TAssignIPForm form(controller, messages, nullptr, kShortTickMs);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Assign IP");
  EXPECT_EQ(form.ipConfig->currentText(), "Static");
  EXPECT_EQ(form.ipAddressEdit->text(), "198.18.1.1");
  EXPECT_EQ(form.gatewayEdit->text(), "198.18.0.254");
  EXPECT_EQ(form.dns1Edit->text(), "0.0.0.0");  // not queried
  EXPECT_TRUE(form.ipAddressEdit->isEnabled());

  // setCurrentIndex alone does not emit Qt's activated signal, so the test emits it to run the
  // form's mode handler; index 0 leaves only the DNS fields enabled.
  form.ipConfig->setCurrentIndex(0);
  emit form.ipConfig->activated(0);
  EXPECT_FALSE(form.ipAddressEdit->isEnabled());
  EXPECT_FALSE(form.subnetMaskEdit->isEnabled());
  EXPECT_FALSE(form.gatewayEdit->isEnabled());
  EXPECT_TRUE(form.dns1Edit->isEnabled());
  EXPECT_TRUE(form.dns2Edit->isEnabled());
  EXPECT_TRUE(messages.all.empty());
}

TEST_F(AssignIpFormsTest, SingleDeviceOkWaitsForTheAnswerThenSaysHowItWent) {
  struct Case {
    const char* name;
    std::uint8_t status;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"accepted", 0, {"Assign IP address OK.", "Search: Search device(s)?"}},
      {"refused", 255, {"Assign IP address failed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh manager per case, so a record and its channel from the previous case cannot carry
    // stored results into this one.
    SearchManager manager;
    manager.replyIntake(device_replies::reply("00-90-E8-00-00-01", "198.18.1.1"), device_replies::header(1, 1), 0);
    ZIVDevice& record = *manager.find("00-90-E8-00-00-01", DeviceTableId::main);
    // The device answers as soon as its thread is woken.
    AssignIpController controller(record, manager, [&](ZIVDevice& woken) { answer(woken, c.status); });
    RecordingMessageSink messages(true);
    TAssignIPForm form(controller, messages, nullptr, kShortTickMs);
    form.show();
    // Index 1 is the mode with the address fields enabled, so the typed address and the emptied
    // gateway are what gets sent.
    form.ipConfig->setCurrentIndex(1);
    emit form.ipConfig->activated(1);
    form.ipAddressEdit->setText("198.18.2.2");
    form.gatewayEdit->clear();
    // The checks below follow the click directly: the wake, the answer, the messages and the
    // dialog's closing all happen within it.
    form.BitBtn1->click();

    EXPECT_EQ(messages.all, c.messages);
    EXPECT_EQ(controller.searchRequested(), c.status == 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Positions 0, 2 and 5 of the set list hold the address, the gateway and the DHCP setting.
    const std::vector<AP_SET_INFO_PAIR> sent = controller.setList();
    EXPECT_EQ(sent[0].value, "198.18.2.2");
    EXPECT_EQ(sent[2].value, "0.0.0.0");  // an emptied address control gives four numbers
    EXPECT_EQ(sent[5].value, "DISABLE");
  }
}

TEST_F(AssignIpFormsTest, MultiFormDrawsTheGridAndEnablesByMode) {
  const auto records = devices(2);
  // No-op wake callback: requests stay queued until the test calls answer().
  MultiAssignIpController controller(manager_, records, [](ZIVDevice&) {});
  RecordingMessageSink messages;
  TMultiAssignIPForm form(controller, messages, nullptr, kShortTickMs);
  EXPECT_EQ(form.windowTitle(), "Assign IP(multi)");
  ASSERT_EQ(form.sgIP->rowCount(), 2);
  // Column 0 holds the row number, 2 the IP, 4 the gateway; headers 1 and 5 are checked below.
  ASSERT_EQ(form.sgIP->columnCount(), 7);
  EXPECT_EQ(form.sgIP->horizontalHeaderItem(1)->text(), "MAC address");
  EXPECT_EQ(form.sgIP->horizontalHeaderItem(5)->text(), "Primary DNS Server");
  EXPECT_EQ(form.sgIP->item(1, 0)->text(), "2");
  EXPECT_EQ(form.sgIP->item(1, 2)->text(), "198.18.1.2");
  // MAC cells are read-only while IP cells can be edited.
  EXPECT_FALSE(form.sgIP->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(form.sgIP->item(0, 2)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(form.edIPStart->text(), "0.0.0.0");
  EXPECT_TRUE(form.rbIP->isChecked());
  // The timer only starts once OK has sent requests.
  EXPECT_FALSE(form.Timer->isActive());

  // Choosing DHCP disables the grid, the consecutive-address box and its start field; choosing IP
  // again enables the grid.
  form.rbDhcp->click();
  EXPECT_FALSE(form.rbIP->isChecked());
  EXPECT_FALSE(form.sgIP->isEnabled());
  EXPECT_FALSE(form.cbIP->isEnabled());
  EXPECT_FALSE(form.edIPStart->isEnabled());
  form.rbIP->click();
  EXPECT_FALSE(form.rbDhcp->isChecked());
  EXPECT_TRUE(form.sgIP->isEnabled());

  // An edited cell reaches the controller.
  form.sgIP->item(0, 4)->setText("");
  EXPECT_EQ(controller.rows()[0].cell(AssignGridColumn::gateway), "");
}

TEST_F(AssignIpFormsTest, MultiFormRefusesTooFewAddressesAndSendsNothing) {
  const auto records = devices(5);
  MultiAssignIpController controller(manager_, records, [](ZIVDevice&) {});
  RecordingMessageSink messages;
  TMultiAssignIPForm form(controller, messages, nullptr, kShortTickMs);
  form.cbIP->setChecked(true);
  form.edIPStart->setText("192.168.1.250");
  form.btnOk->click();
  EXPECT_EQ(messages.warnings, std::vector<std::string>{"IPs are not enough."});
  EXPECT_FALSE(form.Timer->isActive());
  for (const ZIVDevice* record : records) EXPECT_EQ(queued(*record), 0u);
  // The grid keeps each device's current address: nothing of the refused range was written.
  EXPECT_EQ(form.sgIP->item(4, 2)->text(), "198.18.1.5");
}

TEST_F(AssignIpFormsTest, MultiFormSecondOkDoesNothingAndTheTimerClosesWithTheSummary) {
  const auto records = devices(2);
  MultiAssignIpController controller(manager_, records, [](ZIVDevice&) {});
  RecordingMessageSink messages;
  TMultiAssignIPForm form(controller, messages, nullptr, kShortTickMs);
  form.show();
  form.cbIP->setChecked(true);
  form.edIPStart->setText("198.18.5.10");
  form.btnOk->click();
  ASSERT_TRUE(form.Timer->isActive());
  EXPECT_EQ(form.sgIP->item(1, 2)->text(), "198.18.5.11");
  EXPECT_EQ(controller.requestCount(), 2u);

  // A second OK with a new start changes nothing: the request count, the grid and the queues stay
  // as the first OK left them.
  form.edIPStart->setText("198.18.6.10");
  form.btnOk->click();
  EXPECT_EQ(controller.requestCount(), 2u);
  EXPECT_EQ(form.sgIP->item(1, 2)->text(), "198.18.5.11");
  for (const ZIVDevice* record : records) EXPECT_EQ(queued(*record), 1u);
  EXPECT_TRUE(messages.all.empty());

  // Once both devices have answered, the form's timer reads the results and closes the form with
  // one summary.
  answer(*records[0], 0);
  answer(*records[1], 0);
  ASSERT_TRUE(processEventsUntil([&] { return !form.isVisible(); }));
  EXPECT_EQ(form.sgIP->item(0, 0)->text(), "1 (OK!)");
  EXPECT_EQ(form.sgIP->item(1, 0)->text(), "2 (OK!)");
  EXPECT_EQ(messages.all, (std::vector<std::string>{"Assign IP address OK.", "Search: Search device?"}));
  // No override cursor is left in place after the run ends.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
