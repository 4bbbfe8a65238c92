// The main window on the offscreen platform, over a search table filled with
// replies (no network): its commands reach the controller's flows and what
// they report reaches the list, the actions and the panel. The flows
// themselves are tested without a screen in MainWindowControllerTest.

#include <gtest/gtest.h>

#include "support/RecordingMessageSink.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListView.h"
#include "gui/app/TAppForm.h"
#include "gui/operations/TDynaForm.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/DeviceReplies.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"

namespace {

using RecordingMessages = testing_support::RecordingMessageSink;

class AppFormTest : public ::testing::Test {
 protected:
  AppFormTest()
      : store_(folder_.path() / "ZIVSearch.ini"),
        runtime_(manager_),
        opener_((folder_.path() / "opened.sh").string()),
        form_({manager_, runtime_, settings_, store_, opener_, messages_, dispatcher_, folder_.path(), false, true, {},
               "", {}, {}}) {
    manager_.activityLog().setFolder(folder_.path());
  }

  void addDevice(const std::string& mac, const std::string& ip, std::uint8_t loginState) {
    manager_.replyIntake(device_replies::reply(mac, ip), device_replies::header(1, 1), 0);
    ZIVDevice* record = manager_.find(mac, DeviceTableId::main);
    record->loginState = loginState;
    // A device with its information page: selecting it refreshes nothing.
    record->dynaInfo.title = "Status";
  }

  void selectRows(std::initializer_list<int> rows) {
    form_.deviceList()->clearSelection();
    for (int row : rows) {
      form_.deviceList()->selectionModel()->select(
          form_.deviceModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  std::string lastMessage() const { return messages_.last(); }

  testing_support::TempFolder folder_{"app-form"};
  SearchManager manager_;
  RecordingMessages messages_;
  platform::SettingsStore store_;
  AppSettings settings_;
  ProgramRuntime runtime_;
  platform::DesktopOpener opener_;
  QtDispatcher dispatcher_;
  TAppForm form_;
};

TEST_F(AppFormTest, DevicesSharingAnAddressAreWarnedOfAndRefusedWhereTheyWouldClash) {
  addDevice("00-1C-5A-00-00-02", "192.168.127.253", 1);
  addDevice("00-1C-5A-00-00-01", "192.168.127.253", 0);
  form_.UpdateListActionExecute();
  ASSERT_EQ(form_.deviceModel()->rowCount(), 2);
  EXPECT_EQ(form_.deviceModel()->macOfRow(0), "00-1C-5A-00-00-01");  // MAC order
  EXPECT_EQ(lastMessage(), stringResource(StringId::duplicateIpDetected));
  EXPECT_NE(testing_support::readFile(folder_.path() / testing_support::todaysLogFileName())
                .find("<********>"),
            std::string::npos);

  selectRows({0, 1});
  form_.RefreshAllActionExecute();
  EXPECT_EQ(lastMessage(), stringResource(StringId::refreshAllDuplicateIp));
  form_.UnLockActionExecute();
  EXPECT_EQ(lastMessage(), stringResource(StringId::unlockDuplicateIp));
  form_.UpgradeActionExecute();
  EXPECT_EQ(lastMessage(), stringResource(StringId::upgradeDuplicateIp));
}

TEST_F(AppFormTest, IdleRulesFollowTheSelection) {
  addDevice("00-1C-5A-00-00-01", "198.18.1.1", 1);
  addDevice("00-1C-5A-00-00-02", "198.18.1.2", 0);
  form_.UpdateListActionExecute();
  AppActions& actions = form_.actions();

  form_.EnableFunctionExecute();
  EXPECT_TRUE(actions.RefreshAllAction->isEnabled());
  EXPECT_FALSE(actions.RefreshAction->isEnabled());  // nothing selected

  selectRows({0});
  form_.EnableFunctionExecute();
  EXPECT_TRUE(actions.RefreshAction->isEnabled());
  EXPECT_TRUE(actions.UpgradeAction->isEnabled());
  EXPECT_FALSE(actions.UnLockAction->isEnabled());  // already logged in

  selectRows({0, 1});
  form_.EnableFunctionExecute();
  EXPECT_FALSE(actions.UpgradeAction->isEnabled());  // one of them is locked
  EXPECT_FALSE(actions.RefreshAction->isEnabled());
  EXPECT_FALSE(actions.WebAction->isEnabled());
  EXPECT_FALSE(form_.managementButton()->isVisible());
}

// "Watch network" in the Function menu: a device that starts answering gets
// a bold row, a changed one its new cells, one that has not answered for
// three passes keeps its row greyed until it answers again; each change is
// one activity log record. The console's opening ends the watch.
TEST_F(AppFormTest, WatchNetworkMarksNewRowsAndGreysSilentOnes) {
  const std::string first = "00-1C-5A-00-00-01";
  const std::string second = "00-1C-5A-00-00-02";
  const std::string third = "00-1C-5A-00-00-03";
  addDevice(first, "198.18.1.1", 1);
  addDevice(second, "198.18.1.2", 1);
  form_.UpdateListActionExecute();
  QAction* watch = form_.actions().WatchNetworkAction;
  bool inFunctionMenu = false;
  for (QAction* menu : form_.menuBar()->actions()) {
    if (menu->text() == "F&unction") inFunctionMenu = menu->menu()->actions().contains(watch);
  }
  EXPECT_TRUE(inFunctionMenu);
  watch->trigger();
  ASSERT_TRUE(form_.controller().watchingNetwork());

  // One pass: the interval's ticks, with the replies coming in before its end.
  auto pass = [&](const std::vector<std::pair<std::string, std::string>>& answering) {
    for (int tick = 1; tick < settings_.watchIntervalSeconds; ++tick) form_.controller().watchTick();
    for (const auto& [mac, ip] : answering) {
      manager_.replyIntake(device_replies::reply(mac, ip), device_replies::header(1, 1), 0);
    }
    form_.controller().watchTick();
  };
  DeviceListModel& model = *form_.deviceModel();
  auto rowOf = [&](const std::string& mac) {
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.macOfRow(row).toStdString() == mac) return row;
    }
    return -1;
  };
  auto mark = [&](const std::string& mac) {
    return static_cast<DeviceListRowMark>(model.data(model.index(rowOf(mac), 1), DeviceListModel::WatchMarkRole).toInt());
  };
  auto shows = [&](const std::string& mac, const std::string& text) {
    for (int column = 1; column < model.columnCount(); ++column) {
      if (model.data(model.index(rowOf(mac), column)).toString().toStdString() == text) return true;
    }
    return false;
  };

  pass({{first, "198.18.1.1"}, {third, "198.18.1.3"}});
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(mark(third), DeviceListRowMark::appeared);
  EXPECT_TRUE(model.data(model.index(rowOf(third), 1), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(mark(first), DeviceListRowMark::none);

  pass({{first, "198.18.1.9"}, {third, "198.18.1.3"}});
  EXPECT_TRUE(shows(first, "198.18.1.9"));
  EXPECT_EQ(mark(second), DeviceListRowMark::none);  // two passes missed: not yet gone
  pass({{first, "198.18.1.9"}, {third, "198.18.1.3"}});
  EXPECT_EQ(mark(second), DeviceListRowMark::missing);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(rowOf(second), 1), Qt::ForegroundRole).value<QBrush>(),
            QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text));
  pass({{first, "198.18.1.9"}, {third, "198.18.1.3"}});

  pass({{first, "198.18.1.9"}, {second, "198.18.1.2"}, {third, "198.18.1.3"}});
  EXPECT_EQ(mark(second), DeviceListRowMark::none);
  EXPECT_FALSE(model.data(model.index(rowOf(second), 1), Qt::ForegroundRole).isValid());

  // A list rebuilt while watching (a search) is where the watch goes on from.
  const std::string fourth = "00-1C-5A-00-00-04";
  addDevice(fourth, "198.18.1.4", 1);
  form_.UpdateListActionExecute();
  pass({{first, "198.18.1.9"}, {second, "198.18.1.2"}, {third, "198.18.1.3"}, {fourth, "198.18.1.4"}});
  EXPECT_EQ(mark(fourth), DeviceListRowMark::none);

  const std::string log = testing_support::readFile(folder_.path() / testing_support::todaysLogFileName());
  auto records = [&](const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(records("Watch network: "), 4u) << log;  // one per change
  EXPECT_EQ(records("Watch network: " + third + " appeared at 198.18.1.3"), 1u) << log;
  EXPECT_EQ(records("Watch network: " + first + " changed: IP address 198.18.1.1 -> 198.18.1.9"), 1u) << log;
  EXPECT_EQ(records("Watch network: " + second + " stopped answering (last at 198.18.1.2)"), 1u) << log;
  EXPECT_EQ(records("Watch network: " + second + " appeared at 198.18.1.2"), 1u) << log;

  form_.controller().releaseDevicesForManagement();
  form_.EnableFunctionExecute();
  EXPECT_FALSE(form_.controller().watchingNetwork());
  EXPECT_FALSE(watch->isChecked());
}

// "Export" and "Import" reach their flows: nothing selected is refused,
// one logged-in device gets the choice dialog of its direction.
TEST_F(AppFormTest, ExportAndImportOpenTheirChoiceOrRefuseAnEmptySelection) {
  addDevice("00-1C-5A-00-00-01", "198.18.1.1", 1);
  form_.UpdateListActionExecute();
  AppActions& actions = form_.actions();
  const struct {
    QAction* action;
    void (TAppForm::*command)();
    const char* caption;
  } commands[] = {{actions.ConfigFileExportAction, &TAppForm::ConfigFileExportActionExecute, "Config Export"},
                  {actions.ConfigFileImportAction, &TAppForm::ConfigFileImportActionExecute, "Import"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.caption);
    form_.deviceList()->clearSelection();
    const std::size_t before = messages_.all.size();
    (form_.*c.command)();
    ASSERT_EQ(messages_.all.size(), before + 1);
    EXPECT_EQ(lastMessage(), "Please select one ZIV device.");

    selectRows({0});
    form_.EnableFunctionExecute();
    ASSERT_TRUE(c.action->isEnabled());
    QString shown;
    QTimer::singleShot(0, [&shown] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      shown = dialog->windowTitle();
      dialog->close();
    });
    c.action->trigger();
    EXPECT_EQ(shown, c.caption);
    EXPECT_EQ(messages_.all.size(), before + 1) << "a cancelled choice says nothing";
  }
}

// The enabling rules run on a timer all the time the window is idle; those
// runs must leave the list, its selection and the information panel alone.
TEST_F(AppFormTest, IdleRunsOfTheRulesRebuildNothing) {
  for (int n = 1; n <= 20; ++n) addDevice("00-1C-5A-00-00-" + std::string(n < 10 ? "0" : "") + std::to_string(n),
                                          "198.18.1." + std::to_string(n), n % 2);
  manager_.find("00-1C-5A-00-00-04", DeviceTableId::main)->dynaInfo.tabs = {"Status"};
  form_.UpdateListActionExecute();
  selectRows({3});
  form_.DynaFormUpdateActionExecute();
  const QPointer<QWidget> sheet = form_.dynaForm()->PageControl1->widget(0);
  ASSERT_FALSE(sheet.isNull());

  int modelChanges = 0;
  DeviceListModel* model = form_.deviceModel();
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++modelChanges; });
  QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++modelChanges; });
  QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++modelChanges; });
  for (int tick = 0; tick < 50; ++tick) {
    form_.EnableFunctionExecute();
    QApplication::processEvents();
  }
  EXPECT_EQ(modelChanges, 0);
  EXPECT_EQ(form_.dynaForm()->PageControl1->widget(0), sheet.data());  // the panel was not rebuilt
  EXPECT_EQ(form_.deviceList()->selectedRowsInListOrder(), std::vector<int>{3});
}

TEST_F(AppFormTest, WebHttpsAndTelnetThatCannotOpenSaySo) {
  // The commands renew the device's host route first: an empty namespace
  // keeps them off this machine's own tables.
  std::string why;
  if (!testing_support::NetnsLab::available(why)) GTEST_SKIP() << why;
  testing_support::NetnsLab lab;
  testing_support::NetnsLab::Inside inside(lab.addNamespace("web"));
  manager_.refreshAdapters();
  addDevice("00-1C-5A-00-00-01", "198.18.1.1", 1);
  form_.UpdateListActionExecute();
  selectRows({0});

  // The opener's program does not exist: each command says so at once.
  const struct {
    void (TAppForm::*command)();
    const char* url;
  } commands[] = {{&TAppForm::WebActionExecute, "http://198.18.1.1"},
                  {&TAppForm::HttpsActionExecute, "https://198.18.1.1"},
                  {&TAppForm::TelnetActionExecute, "telnet://198.18.1.1"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.url);
    const std::size_t before = messages_.warnings.size();
    (form_.*c.command)();
    ASSERT_EQ(messages_.warnings.size(), before + 1);
    EXPECT_NE(messages_.warnings.back().find(c.url), std::string::npos) << messages_.warnings.back();
  }
  // The Web button opens what was chosen last in its drop-down, which marks it.
  EXPECT_TRUE(form_.actions().HttpsAction->isChecked());
  EXPECT_FALSE(form_.actions().WebAction->isChecked());
  form_.tbWebClick();
  EXPECT_NE(messages_.warnings.back().find("https://198.18.1.1"), std::string::npos) << messages_.warnings.back();

  // It starts, then fails (no application for telnet): the window shows it
  // when the program has ended.
  const std::filesystem::path program = folder_.path() / "opened.sh";
  std::ofstream(program) << "#!/bin/sh\nexit 3\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const std::size_t before = messages_.warnings.size();
  form_.TelnetActionExecute();
  EXPECT_EQ(messages_.warnings.size(), before);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (messages_.warnings.size() == before && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_EQ(messages_.warnings.size(), before + 1);
  EXPECT_NE(messages_.warnings.back().find("telnet://198.18.1.1"), std::string::npos) << messages_.warnings.back();
  EXPECT_NE(messages_.warnings.back().find("status 3"), std::string::npos) << messages_.warnings.back();
}

}  // namespace

namespace {

// The Search IP / Search Range items open their dialogs (closed here by
// Cancel) and the one chosen last keeps its mark, though Qt toggles a
// checkable item on every click.
TEST_F(AppFormTest, DirectedSearchItemsOpenTheirDialogsAndMoveTheMarks) {
  const auto runAndCancel = [](QAction* action) {
    QString shown;
    QTimer::singleShot(0, [&shown] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      shown = dialog->windowTitle();
      dialog->close();
    });
    action->trigger();
    return shown.toStdString();
  };
  AppActions& actions = form_.actions();
  EXPECT_EQ(runAndCancel(actions.SearchRangeAction), "Search Range");
  EXPECT_FALSE(actions.SearchIPAction->isChecked());
  EXPECT_TRUE(actions.SearchRangeAction->isChecked());
  EXPECT_EQ(runAndCancel(actions.SearchRangeAction), "Search Range");
  EXPECT_TRUE(actions.SearchRangeAction->isChecked()) << "a second click keeps the mark";
  EXPECT_EQ(runAndCancel(actions.SearchExAction), "Search Range");
  EXPECT_EQ(runAndCancel(actions.SearchIPAction), "Search IP");
  EXPECT_TRUE(actions.SearchIPAction->isChecked());
  EXPECT_FALSE(actions.SearchRangeAction->isChecked());
  EXPECT_EQ(runAndCancel(actions.SearchExAction), "Search IP");
}

}  // namespace
