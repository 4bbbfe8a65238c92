// The upgrade windows on the offscreen platform: the file dialog's check,
// and the upgrade window drawn from its controller while stand-in devices
// move through their states.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "gui/operations/TUpgradingForm.h"
#include "gui/operations/TUploadForm.h"
#include "operations/FirmwareUpgradeState.h"
#include "operations/UpgradeController.h"
#include "operations/UpgradeDeviceOps.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::RecordingMessageSink;
using testing_support::TempFolder;

namespace {

constexpr int kFastMs = 5;
constexpr int kIntervalScale = 200;  // 1 s ticks every 5 ms

// Calls step every 5 ms, also inside the modal loop of runUpgrade, until it returns true once;
// after that the timer still fires but step is never called again. The timer stops when the
// Watcher is destroyed.
class Watcher {
 public:
  explicit Watcher(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!done_ && step_()) done_ = true;
    });
    timer_.start(kFastMs);
  }

 private:
  std::function<bool()> step_;
  QTimer timer_;
  bool done_ = false;
};

// Device operations that do nothing, so device states change only where the test writes them; it
// counts upgrade requests per device, lists rebooted devices in order and counts releaseAll calls.
class CountingOps : public UpgradeDeviceOps {
 public:
  void connect(ZIVDevice&) override {}
  void requestUpgrade(ZIVDevice& record, std::uint32_t) override { ++requests[&record]; }
  void querySize(ZIVDevice&) override {}
  void queryProgress(ZIVDevice&) override {}
  void checkTimeouts(ZIVDevice&) override {}
  void reboot(ZIVDevice& record) override { rebooted.push_back(&record); }
  void releaseAll() override { ++released; }

  std::map<ZIVDevice*, int> requests;
  std::vector<ZIVDevice*> rebooted;
  int released = 0;
};

class UpgradeFormsTest : public ::testing::Test {
 protected:
  UpgradeFormsTest() {
    // 20440 bytes, so 10220 bytes sent is exactly half.
    std::ofstream(file_) << std::string(20440, 'x');
    for (int i = 0; i < 3; ++i) {
      auto record = std::make_unique<ZIVDevice>();
      record->modelName = "ZIV-AP-5200";
      record->deviceIp = "198.18.1." + std::to_string(10 + i);
      record->macAddr = "00-90-E8-00-00-0" + std::to_string(i);
      // upgradeList holds plain pointers; devices_ owns the records and outlives every form in a
      // test.
      firmware_.upgradeList.push_back(record.get());
      devices_.push_back(std::move(record));
    }
  }
  ZIVDevice& device(int i) { return *devices_[static_cast<std::size_t>(i)]; }
  static QString cell(const TUpgradingForm& form, int row, int column) {
    return form.ListView->topLevelItem(row)->text(column);
  }

  TempFolder folder_{"upgrade-forms"};
  std::filesystem::path file_ = folder_.path() / "image.rom";
  SearchManager manager_;
  // Declared after manager_ because it is built from it; members are initialized in declaration
  // order.
  FirmwareUpgradeState firmware_{manager_};
  std::vector<std::unique_ptr<ZIVDevice>> devices_;
  CountingOps ops_;
};

TEST_F(UpgradeFormsTest, UploadTakesOnlyAFileThatExists) {
  RecordingMessageSink messages;
  TUploadForm form(messages);
  EXPECT_EQ(form.windowTitle(), "Upgrade");
  EXPECT_EQ(form.captionPanel->text(), "Please choose a ROM file to upgrade firmware");
  EXPECT_TRUE(form.btnOk->isDefault());

  // One warning for no file and one for a file that does not exist; neither counts as chosen.
  form.btnOkClick();  // nothing chosen
  form.fileChosen(QString::fromStdString((folder_.path() / "gone.rom").string()));
  form.btnOkClick();
  EXPECT_EQ(messages.warnings, (std::vector<std::string>{"File does not exist.", "File does not exist."}));
  EXPECT_FALSE(form.chosen());

  form.fileChosen(QString::fromStdString(file_.string()));
  form.edFile->setText("typed over");  // the dialog's choice counts, not the edit
  form.btnOkClick();
  EXPECT_TRUE(form.chosen());
  EXPECT_EQ(form.chosenPath().toStdString(), file_.string());
}

TEST_F(UpgradeFormsTest, TheWindowShowsEveryDeviceAndRebootsTheCheckedSuccess) {
  UpgradeController upgrade(manager_, firmware_, file_.string(), ops_);
  RecordingMessageSink yes{true};
  TUpgradingForm form(upgrade, yes, nullptr, kIntervalScale);
  EXPECT_EQ(form.windowTitle(), "Upgrade");
  EXPECT_EQ(form.lblList->text(), "Upgrade List:");

  QStringList statusesOfFirst;
  bool rebootWasDisabledWhileWriting = false;
  int step = 0;
  // One step per tick, moving on only once the form shows what the previous step set; every step
  // returns false except the last, which clicks Reboot.
  Watcher drive([&] {
    if (!form.isVisible()) return false;
    const QString status = cell(form, 0, 4);
    // Consecutive repeats are skipped, so the list holds each status the first row passed through
    // in order.
    if (statusesOfFirst.isEmpty() || statusesOfFirst.back() != status) statusesOfFirst << status;
    switch (step) {
      case 0:
        EXPECT_EQ(form.ListView->topLevelItemCount(), 3);
        // Column 0 numbers rows from 1, so the third device shows "3".
        EXPECT_EQ(cell(form, 2, 0), "3");
        EXPECT_EQ(cell(form, 1, 2), "198.18.1.11");
        EXPECT_EQ(cell(form, 1, 3), "00-90-E8-00-00-01");
        EXPECT_FALSE(form.btnReboot->isEnabled());
        // 10220 bytes of the 20440-byte file is expected to read "Transmit: 50%".
        device(0).upgradeState = 8;
        device(0).bytesSent = 10220;
        ++step;
        return false;
      case 1:
        if (status != "Transmit: 50%") return false;
        device(0).upgradeState = 10;
        device(0).upgradeProgress = 30;
        device(1).upgradeState = 15;
        device(2).upgradeState = 11;
        ++step;
        return false;
      case 2:
        if (status != "Upgrading: 30%") return false;
        // Read while device 0 is still writing; Reboot must stay disabled until it is done.
        rebootWasDisabledWhileWriting = !form.btnReboot->isEnabled();
        device(0).upgradeState = 11;
        ++step;
        return false;
      case 3: {
        if (!form.btnReboot->isEnabled()) return false;
        // The user clears the third device and ticks the failed one; the
        // click rule leaves only the successes.
        form.ListView->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        form.ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
        form.ListViewClick();
        EXPECT_EQ(form.ListView->topLevelItem(1)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(cell(form, 1, 4), "File format error: Version field");
        // The sink says yes to the reboot question and only device 0 stays checked, so only it is
        // rebooted.
        form.btnReboot->click();
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(form.runUpgrade());
  EXPECT_TRUE(rebootWasDisabledWhileWriting);
  EXPECT_EQ(yes.questions, std::vector<std::string>{"Confirm to Reboot?"});
  EXPECT_EQ(ops_.rebooted, std::vector<ZIVDevice*>{&device(0)});
  ASSERT_FALSE(statusesOfFirst.isEmpty());
  EXPECT_EQ(statusesOfFirst.front(), "Initial");  // until the first tick
  EXPECT_EQ(statusesOfFirst.back(), "OK");
  EXPECT_EQ(cell(form, 2, 4), "OK");
}

TEST_F(UpgradeFormsTest, CancelAsksAndNoKeepsTheUpgradeRunning) {
  UpgradeController upgrade(manager_, firmware_, file_.string(), ops_);
  RecordingMessageSink no{false};
  TUpgradingForm form(upgrade, no, nullptr, kIntervalScale);
  // -1 marks that Cancel has not been clicked yet.
  int ticksAfterNo = -1;
  Watcher drive([&] {
    if (!form.isVisible()) return false;
    if (ticksAfterNo < 0) {
      device(0).upgradeState = 8;
      form.btnCancel->click();
      EXPECT_TRUE(form.isVisible());
      ticksAfterNo = upgrade.ticks();
      return false;
    }
    // Three more ticks after the No show that the upgrade keeps running.
    if (upgrade.ticks() < ticksAfterNo + 3) return false;
    form.close();  // closing is Cancel too; still No
    EXPECT_TRUE(form.isVisible());
    // Nothing closes it with No: end it from outside once the checks ran.
    upgrade.cancelAll();
    form.CancelActionExecute();
    return true;
  });
  EXPECT_FALSE(form.runUpgrade());
  EXPECT_EQ(no.questions.size(), 2u);
  EXPECT_GE(upgrade.ticks(), ticksAfterNo + 3);
  // The two Nos released nothing; only cancelAll did.
  EXPECT_EQ(ops_.released, 1);  // only the cancel from outside
  EXPECT_EQ(device(1).upgradeState.load(), 21);
}

TEST_F(UpgradeFormsTest, CancelWithYesCancelsEveryDevice) {
  UpgradeController upgrade(manager_, firmware_, file_.string(), ops_);
  RecordingMessageSink yes{true};
  TUpgradingForm form(upgrade, yes, nullptr, kIntervalScale);
  Watcher drive([&] {
    if (!form.isVisible()) return false;
    // Cancel is clicked on the first tick with device 0 mid-transfer; one yes ends the whole run.
    device(0).upgradeState = 8;
    form.btnCancel->click();
    return true;
  });
  EXPECT_FALSE(form.runUpgrade());
  EXPECT_EQ(yes.questions, std::vector<std::string>{"Are you sure you want to cancel?"});
  EXPECT_EQ(ops_.released, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device(i).upgradeState.load(), 21);
}

}  // namespace
