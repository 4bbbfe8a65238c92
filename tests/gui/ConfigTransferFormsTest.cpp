// The configuration transfer windows on the offscreen platform: the
// progress window drawn from its controller while the jobs' records move
// through their status codes (set here; no network), the export/import
// choice, and the wait window of a single export.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ImportExportChoice.h"
#include "config_transfer/TransferStatus.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "gui/config_transfer/TExportWaitForm.h"
#include "gui/config_transfer/TImportExportConfirmForm.h"
#include "gui/config_transfer/ThttpServiceForm.h"
#include "operations/ConfigTransferJobs.h"
#include "operations/HttpServiceController.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::RecordingMessageSink;
using testing_support::TempFolder;

namespace {

// The transferOp value every fixture job starts with; Stop and the close box set it to 0 for the
// jobs they take out of the run.
constexpr std::uint16_t kExport = 3;

// sendEvent delivers the key at once, so checks placed right after a call see its effect.
void pressEscape(QWidget& window) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
}

// --- The progress window ------------------------------------------------------------

class HttpServiceFormTest : public ::testing::Test {
 protected:
  HttpServiceFormTest() {
    for (int i = 0; i < 3; ++i) {
      auto record = std::make_unique<ZIVDevice>();
      record->modelName = "ZIV-AP-520" + std::to_string(i);
      record->deviceIp = "198.18.2." + std::to_string(20 + i);
      record->macAddr = "00-90-E8-00-01-0" + std::to_string(i);
      record->transferOp = kExport;
      record->transferStatus = TransferStatus::wait;
      jobs_.devices.push_back(record.get());
      devices_.push_back(std::move(record));
    }
  }
  ZIVDevice& device(int i) { return *devices_[static_cast<std::size_t>(i)]; }
  // An empty text for a missing item, so checks after the list has been cleared still work.
  static QString cell(const ThttpServiceForm& form, int row, int column) {
    const QTableWidgetItem* item = form.ListView->item(row, column);
    return item == nullptr ? QString() : item->text();
  }
  // Column 4 is the status column in every row.
  static QStringList statuses(const ThttpServiceForm& form) {
    QStringList texts;
    for (int row = 0; row < form.ListView->rowCount(); ++row) texts << cell(form, row, 4);
    return texts;
  }

  ConfigTransferJobs jobs_;
  std::vector<std::unique_ptr<ZIVDevice>> devices_;
};

TEST_F(HttpServiceFormTest, ShowListsEveryJobWaitingWithStopOnly) {
  HttpServiceController progress(jobs_, HttpServiceController::kExportMode);
  ThttpServiceForm form(progress);
  // FromShow fills the list from the jobs and starts the timer; the checks below need no shown
  // window.
  form.FromShow();

  const QTableWidget& list = *form.ListView;
  ASSERT_EQ(list.rowCount(), 3);
  ASSERT_EQ(list.columnCount(), 5);
  const struct {
    const char* header;
    int width;
  } columns[] = {{"No", 62}, {"Model", 123}, {"IP", 123}, {"MAC", 148}, {"Status", 185}};
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(columns[c].header);
    EXPECT_EQ(list.horizontalHeaderItem(c)->text(), columns[c].header);
    EXPECT_EQ(list.columnWidth(c), columns[c].width);
  }
  EXPECT_TRUE(list.showGrid());
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cell(form, row, 0), QString::number(row + 1));
    EXPECT_EQ(cell(form, row, 1).toStdString(), device(row).modelName);
    EXPECT_EQ(cell(form, row, 2).toStdString(), device(row).deviceIp);
    EXPECT_EQ(cell(form, row, 3).toStdString(), device(row).macAddr);
    EXPECT_EQ(cell(form, row, 4), "Wait");
  }
  // While jobs run only Stop is shown; reboot stays hidden and disabled, and the timer ticks every
  // 1000 ms.
  EXPECT_FALSE(form.stoplBtn->isHidden());
  EXPECT_TRUE(form.closeBtn->isHidden());
  EXPECT_TRUE(form.btnReboot->isHidden());
  EXPECT_FALSE(form.btnReboot->isEnabled());
  EXPECT_TRUE(form.Timer->isActive());
  EXPECT_EQ(form.Timer->interval(), 1000);
}

TEST_F(HttpServiceFormTest, CaptionFollowsTheMode) {
  const struct {
    int mode;
    const char* caption;
  } cases[] = {{HttpServiceController::kExportMode, "Config Export"},
               {HttpServiceController::kImportMode, "Http Service"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    HttpServiceController progress(jobs_, c.mode);
    ThttpServiceForm form(progress);
    form.FromShow();
    EXPECT_EQ(form.windowTitle(), c.caption);
  }
}

// Each tick shows the records' codes as text; "Close" replaces "Stop" and
// the timer stays off only once no job is below Success.
TEST_F(HttpServiceFormTest, TicksShowTheCodesAndCloseOnceAllHaveEnded) {
  HttpServiceController progress(jobs_, HttpServiceController::kExportMode);
  ThttpServiceForm form(progress);
  form.FromShow();

  // ended is true only when every code is at or past Success: step three still has an Initial job,
  // so Stop and the timer stay.
  const struct {
    std::uint8_t codes[3];
    QStringList texts;
    bool ended;
  } steps[] = {
      {{TransferStatus::running, TransferStatus::wait, TransferStatus::wait}, {"Running", "Wait", "Wait"}, false},
      {{TransferStatus::success, TransferStatus::running, TransferStatus::wait}, {"Success", "Running", "Wait"}, false},
      {{TransferStatus::success, TransferStatus::loginFailed, TransferStatus::initial},
       {"Success", "Login failed.", "Initial"},
       false},
      {{TransferStatus::success, TransferStatus::loginFailed, TransferStatus::failed},
       {"Success", "Login failed.", "Failed"},
       true},
      {{TransferStatus::restartFailed, TransferStatus::fileNotFound, TransferStatus::logoutFailed},
       {"Restart device failed.", "File not found.", "Logout failed."},
       true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.texts.join(", ").toStdString());
    for (int i = 0; i < 3; ++i) device(i).transferStatus = step.codes[i];
    // TimerTimer is called directly in place of waiting for the 1 s tick.
    form.TimerTimer();
    EXPECT_EQ(statuses(form), step.texts);
    EXPECT_EQ(form.stoplBtn->isHidden(), step.ended);
    EXPECT_EQ(form.closeBtn->isHidden(), !step.ended);
    EXPECT_EQ(form.Timer->isActive(), !step.ended);
  }
}

// "Stop" takes every unfinished job out of the run; the queued ones show
// cancelled at once, an ended job keeps its outcome, and the job the worker
// is still running keeps "Stop" up until it shows its own outcome.
TEST_F(HttpServiceFormTest, StopCancelsTheUnfinishedJobsAndKeepsTheEndedOnes) {
  HttpServiceController progress(jobs_, HttpServiceController::kExportMode);
  ThttpServiceForm form(progress);
  form.FromShow();
  // Job 0 has ended with its op cleared, job 1 is running and job 2 still waits, both with op 3.
  device(0).transferStatus = TransferStatus::success;
  device(0).transferOp = 0;
  device(1).transferStatus = TransferStatus::running;
  device(1).transferOp = 3;
  device(2).transferOp = 3;
  form.TimerTimer();
  ASSERT_FALSE(form.stoplBtn->isHidden());

  // Stop cancels only the waiting job; the running one keeps its code, so Stop, not Close, stays
  // up and the timer keeps going.
  form.stoplBtn->click();
  EXPECT_EQ(statuses(form), (QStringList{"Success", "Running", "Cancelled."}));
  EXPECT_EQ(device(0).transferStatus.load(), TransferStatus::success);
  EXPECT_EQ(device(1).transferStatus.load(), TransferStatus::running);
  EXPECT_EQ(device(2).transferStatus.load(), TransferStatus::cancelled);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(device(i).transferOp.load(), 0);
  }
  EXPECT_FALSE(form.stoplBtn->isHidden());
  EXPECT_TRUE(form.closeBtn->isHidden());
  EXPECT_TRUE(form.Timer->isActive());

  // Once the running job reports its own outcome, the next tick swaps Stop for Close.
  device(1).transferStatus = TransferStatus::success;  // the running job ends after all
  form.TimerTimer();
  EXPECT_EQ(statuses(form), (QStringList{"Success", "Success", "Cancelled."}));
  EXPECT_TRUE(form.stoplBtn->isHidden());
  EXPECT_FALSE(form.closeBtn->isHidden());

  // Close hides the window, empties the list and marks the controller closed.
  form.show();
  form.closeBtn->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.ListView->rowCount(), 0);
  EXPECT_TRUE(progress.closed());
}

// The Stop button runs the CancelConfig action, which Esc runs too while
// jobs are unfinished (the window stays); once they have ended Esc closes.
TEST_F(HttpServiceFormTest, EscapeStopsWhileJobsRunAndClosesAfterwards) {
  HttpServiceController progress(jobs_, HttpServiceController::kExportMode);
  ThttpServiceForm form(progress);
  // The action's text is set before FromShow runs.
  EXPECT_EQ(form.CancelConfig->text(), "Stop");
  form.FromShow();
  form.show();
  device(0).transferStatus = TransferStatus::running;
  bool actionRan = false;
  QObject::connect(form.CancelConfig, &QAction::triggered, [&actionRan] { actionRan = true; });

  // Esc runs CancelConfig while job 0 runs: jobs 1 and 2 are cancelled, and the window and
  // controller stay open.
  pressEscape(form);
  EXPECT_TRUE(actionRan);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(statuses(form), (QStringList{"Running", "Cancelled.", "Cancelled."}));
  EXPECT_EQ(device(1).transferOp.load(), 0);
  EXPECT_FALSE(progress.closed());

  // After a tick has seen every job ended, the same key closes the window.
  device(0).transferStatus = TransferStatus::success;
  form.TimerTimer();
  pressEscape(form);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(progress.closed());
}

// The close box while jobs wait: they leave the run as with "Stop", and the
// window goes at once; the caller then waits for the running one.
TEST_F(HttpServiceFormTest, CloseBoxWhileJobsRunTakesThemOutOfTheRun) {
  HttpServiceController progress(jobs_, HttpServiceController::kExportMode);
  ThttpServiceForm form(progress);
  form.FromShow();
  form.show();
  device(0).transferStatus = TransferStatus::running;

  // close() reports the close as accepted even with a job running: the running job keeps its code,
  // and the waiting ones are cancelled.
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.Timer->isActive());
  EXPECT_TRUE(progress.closed());
  EXPECT_EQ(form.ListView->rowCount(), 0);
  EXPECT_EQ(device(0).transferStatus.load(), TransferStatus::running) << "it ends on its own";
  for (int i : {1, 2}) EXPECT_EQ(device(i).transferStatus.load(), TransferStatus::cancelled) << i;
  for (int i : {0, 1, 2}) EXPECT_EQ(device(i).transferOp.load(), 0) << i;
}

// The modal run: the timer's ticks reach the window and "Close" ends it.
TEST_F(HttpServiceFormTest, RunServiceTicksUntilClosed) {
  // Only the first record is a job here; the others stay owned by the fixture.
  jobs_.devices.resize(1);
  HttpServiceController progress(jobs_, HttpServiceController::kImportMode);
  ThttpServiceForm form(progress);
  form.Timer->setInterval(5);  // the controller's 1 s, shortened
  device(0).transferStatus = TransferStatus::running;
  bool sawRunning = false;
  // Ticks inside runService's modal loop: once the cell shows Running the job is set to Success,
  // and a later tick clicks Close once it is shown.
  QTimer drive;
  QObject::connect(&drive, &QTimer::timeout, [&] {
    if (!form.isVisible()) return;
    if (cell(form, 0, 4) == "Running") {
      sawRunning = true;
      device(0).transferStatus = TransferStatus::success;
    }
    if (!form.closeBtn->isHidden()) form.closeBtn->click();
  });
  drive.start(5);
  // Returns only once Close has ended the modal run.
  form.runService();
  EXPECT_TRUE(sawRunning);
  EXPECT_TRUE(progress.closed());
  EXPECT_EQ(device(0).transferStatus.load(), TransferStatus::success);
}

// --- The choice before Export and Import ----------------------------------------------

class ImportExportConfirmFormTest : public ::testing::Test {
 protected:
  ImportExportConfirmFormTest() {
    // Four empty files in the folder the form is given to scan; only ttyS1 and ttyUSB0 are listed
    // later, sorted by name.
    for (const char* name : {"ttyUSB0", "ttyS1", "null", "tty0"}) std::ofstream(dev_.path() / name) << "";
  }
  TempFolder dev_{"serial-ports"};
  RecordingMessageSink messages_;
};

TEST_F(ImportExportConfirmFormTest, TextsFollowTheDirection) {
  const struct {
    ImportExportChoice::Direction direction;
    const char* caption;
    const char* fileText;
    const char* xrd07Text;
  } cases[] = {
      {ImportExportChoice::Direction::exportConfig, "Config Export", "Export to folder", "Export to XRD-07"},
      {ImportExportChoice::Direction::importConfig, "Import", "Import From File", "Import From XRD-07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    ImportExportChoice choice(c.direction);
    TImportExportConfirmForm form(choice, messages_, nullptr, dev_.path());
    EXPECT_EQ(form.windowTitle(), c.caption);
    EXPECT_EQ(form.rbFile->text(), c.fileText);
    EXPECT_EQ(form.rbXrd07->text(), c.xrd07Text);
    EXPECT_TRUE(form.rbFile->isChecked());
    EXPECT_FALSE(form.rbXrd07->isChecked());
    // With the file target checked, the port box starts disabled.
    EXPECT_FALSE(form.GroupBox2->isEnabled());
    EXPECT_EQ(form.Label1->text(), "Serial port");
    EXPECT_TRUE(form.btn2->isDefault());
    EXPECT_EQ(form.btn2->text(), "OK");
    EXPECT_EQ(form.btn1->text(), "Cancel");
  }
}

TEST_F(ImportExportConfirmFormTest, ShowListsTheSerialPortsAndSelectsTheFirst) {
  ImportExportChoice choice(ImportExportChoice::Direction::exportConfig);
  TImportExportConfirmForm form(choice, messages_, nullptr, dev_.path());
  form.show();
  // Two ports, in name order, the first one selected; the box also takes typed text.
  ASSERT_EQ(form.cbbComPort->count(), 2);
  EXPECT_EQ(form.cbbComPort->itemText(0).toStdString(), (dev_.path() / "ttyS1").string());
  EXPECT_EQ(form.cbbComPort->itemText(1).toStdString(), (dev_.path() / "ttyUSB0").string());
  EXPECT_EQ(form.cbbComPort->currentIndex(), 0);
  EXPECT_TRUE(form.cbbComPort->isEditable());
  // Showing the form again must not append the ports a second time.
  form.hide();
  form.show();
  EXPECT_EQ(form.cbbComPort->count(), 2) << "a second show lists the ports once";
}

TEST_F(ImportExportConfirmFormTest, ThePortBoxFollowsTheAccessoryChoice) {
  ImportExportChoice choice(ImportExportChoice::Direction::importConfig);
  TImportExportConfirmForm form(choice, messages_, nullptr, dev_.path());
  form.show();
  const struct {
    QRadioButton* clicked;
    bool portEnabled;
  } clicks[] = {{form.rbXrd07, true}, {form.rbFile, false}, {form.rbXrd07, true}, {form.rbXrd07, true}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.clicked->objectName().toStdString());
    c.clicked->click();
    EXPECT_EQ(form.GroupBox2->isEnabled(), c.portEnabled);
    EXPECT_EQ(form.cbbComPort->isEnabled(), c.portEnabled);
  }
}

// OK hands back the choice and the port as shown (typed or picked); the
// accessory without a port keeps the window open with a warning.
TEST_F(ImportExportConfirmFormTest, OkGivesTheChoiceOrWarnsOfAMissingPort) {
  // The file target ignores any typed port and hands back an empty one; an empty or blank port
  // with the accessory is refused.
  const struct {
    const char* name;
    bool accessory;
    const char* typedPort;  // null: leave the first listed port
    bool accepted;
    ImportExportChoice::Target target;
    std::string port;
  } cases[] = {
      {"file", false, "/dev/ttyUSB7", true, ImportExportChoice::Target::file, ""},
      {"listed port", true, nullptr, true, ImportExportChoice::Target::xrd07, (dev_.path() / "ttyS1").string()},
      {"typed port", true, "/dev/ttyUSB7", true, ImportExportChoice::Target::xrd07, "/dev/ttyUSB7"},
      {"no port", true, "", false, ImportExportChoice::Target::xrd07, ""},
      {"blank port", true, "   ", false, ImportExportChoice::Target::xrd07, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMessageSink messages;
    ImportExportChoice choice(ImportExportChoice::Direction::exportConfig);
    TImportExportConfirmForm form(choice, messages, nullptr, dev_.path());
    bool accepted = false;
    QObject::connect(&form, &QDialog::accepted, [&accepted] { accepted = true; });
    form.show();
    if (c.accessory) form.rbXrd07->click();
    // setEditText stands for a port typed by hand, replacing the listed one.
    if (c.typedPort != nullptr) form.cbbComPort->setEditText(c.typedPort);
    form.btn2->click();
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(form.isVisible(), !c.accepted);
    EXPECT_EQ(choice.target, c.target);
    EXPECT_EQ(choice.port, c.port);
    EXPECT_EQ(messages.warnings,
              c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"Please select a serial port."});
  }
}

TEST_F(ImportExportConfirmFormTest, RunChoiceIsTrueOnlyForOk) {
  const struct {
    const char* button;
    bool result;
  } cases[] = {{"btn2", true}, {"btn1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ImportExportChoice choice(ImportExportChoice::Direction::importConfig);
    TImportExportConfirmForm form(choice, messages_, nullptr, dev_.path());
    // The click is queued with the form as context, so it runs inside runChoice's modal loop.
    QTimer::singleShot(0, &form, [&form, &c] { form.findChild<QPushButton*>(c.button)->click(); });
    EXPECT_EQ(form.runChoice(), c.result);
  }
}

// --- The wait window of a single export -------------------------------------------------

TEST(ExportWaitFormTest, OnlyTheWorkerClosesIt) {
  TExportWaitForm form;
  EXPECT_EQ(form.windowTitle(), "Config Export");
  EXPECT_EQ(form.Label1->text(), "Please wait....");
  EXPECT_TRUE(form.findChildren<QPushButton*>().isEmpty());

  bool stayedThroughEscapeAndCloseBox = false;
  // Inside showModal's loop neither Esc nor the close box hides the window; only closeWindow ends
  // it.
  QTimer::singleShot(0, &form, [&] {
    pressEscape(form);
    form.close();
    stayedThroughEscapeAndCloseBox = form.isShowing();
    form.closeWindow();
  });
  // Returns once closeWindow has ended the modal loop.
  form.showModal();
  EXPECT_TRUE(stayedThroughEscapeAndCloseBox);
  EXPECT_FALSE(form.isShowing());
}

}  // namespace
