// The filter above the main device list, on the offscreen platform, over a
// list of 1,000 devices: the rows it keeps, the count in the status bar,
// Select All and the enabling rules over the rows shown, and the selection
// handed to the commands as the list's own rows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListPane.h"
#include "gui/app/DeviceListView.h"
#include "gui/app/TAppForm.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDevices = 1000;

// Device n answers from 198.18.<n / 250>.<n % 250 + 1>; the devices of
// 198.18.2.x are logged in, the others are not.
std::string macOf(int n) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "00-1C-5A-00-%02X-%02X", (n >> 8) & 0xFF, n & 0xFF);
  return mac;
}
std::string ipOf(int n) { return "198.18." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1); }

class DeviceListFilterFormTest : public ::testing::Test {
 protected:
  DeviceListFilterFormTest()
      : store_(folder_.path() / "ZIVSearch.ini"),
        runtime_(manager_),
        opener_((folder_.path() / "opened.sh").string()),
        form_({manager_, runtime_, settings_, store_, opener_, messages_, dispatcher_, folder_.path(), false, true, {},
               "", {}, {}}) {
    manager_.activityLog().setFolder(folder_.path());
    for (int n = 0; n < kDevices; ++n) {
      manager_.replyIntake(device_replies::reply(macOf(n), ipOf(n)), device_replies::header(1, 1), 0);
      ZIVDevice* record = manager_.find(macOf(n), DeviceTableId::main);
      record->loginState = n / 250 == 2 ? 1 : 0;
      record->dynaInfo.title = "Status";
    }
    form_.UpdateListActionExecute();
  }

  DeviceListModel& model() { return *form_.deviceModel(); }
  QLineEdit& field() { return *form_.deviceListPane()->filterField(); }
  QLabel& count() { return *form_.deviceListPane()->countLabel(); }

  // As a refreshed search reply rewrites it.
  void setAddress(int n, const std::string& ip) {
    ZIVDevice* record = manager_.find(macOf(n), DeviceTableId::main);
    platform::LockWithEntryCounter::Guard info(record->infoLock);
    record->deviceIp = ip;
    record->infoMap["IP address"] = ip;
  }

  // The MAC texts of the rows the commands would work on.
  std::vector<std::string> selectedMacs() {
    std::vector<std::string> macs;
    for (const int row : form_.deviceList()->selectedRowsInListOrder()) {
      macs.push_back(model().rows().rows()[static_cast<std::size_t>(row)].macAddr);
    }
    return macs;
  }

  testing_support::TempFolder folder_{"list-filter"};
  SearchManager manager_;
  testing_support::RecordingMessageSink messages_;
  platform::SettingsStore store_;
  AppSettings settings_;
  ProgramRuntime runtime_;
  platform::DesktopOpener opener_;
  QtDispatcher dispatcher_;
  TAppForm form_;
};

TEST_F(DeviceListFilterFormTest, KeepsMatchingRowsAndCountsThemInTheStatusBar) {
  ASSERT_EQ(model().rowCount(), kDevices);
  EXPECT_FALSE(count().isVisibleTo(&form_));

  const struct {
    const char* text;
    int shown;
    const char* firstMac;
  } cases[] = {
      {"198.18.2.", 250, "00-1C-5A-00-01-F4"},  // device 500
      {"00-1c-5a-00-03-e7", 1, "00-1C-5A-00-03-E7"},  // lower case finds the MAC of device 999
      {"198.18.3.250", 1, "00-1C-5A-00-03-E7"},
      {"no such device", 0, ""},
      {"ziv-ap", kDevices, "00-1C-5A-00-00-00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    field().setText(c.text);
    EXPECT_EQ(model().rowCount(), c.shown);
    EXPECT_EQ(model().totalRowCount(), kDevices);
    EXPECT_EQ(model().macOfRow(0).toStdString(), c.firstMac);
    EXPECT_TRUE(count().isVisibleTo(&form_));
    EXPECT_EQ(count().text().toStdString(), std::to_string(c.shown) + " of 1000 devices");
  }
  field().clear();
  EXPECT_EQ(model().rowCount(), kDevices);
  EXPECT_FALSE(count().isVisibleTo(&form_));
}

TEST_F(DeviceListFilterFormTest, SelectAllAndTheEnablingRulesWorkOnTheRowsShown) {
  AppActions& actions = form_.actions();

  // Every device of 198.18.2.x is logged in: all of them may be upgraded.
  field().setText("198.18.2.");
  form_.SelectAllActionExecute();
  std::vector<std::string> selected = selectedMacs();
  ASSERT_EQ(selected.size(), 250u);
  EXPECT_EQ(selected.front(), macOf(500));
  EXPECT_EQ(selected.back(), macOf(749));
  form_.EnableFunctionExecute();
  EXPECT_TRUE(actions.UpgradeAction->isEnabled());
  EXPECT_TRUE(actions.AssignIPAction->isEnabled());
  EXPECT_FALSE(actions.UnLockAction->isEnabled());

  // The same command over the whole list meets locked devices.
  field().clear();
  form_.SelectAllActionExecute();
  EXPECT_EQ(selectedMacs().size(), static_cast<std::size_t>(kDevices));
  form_.EnableFunctionExecute();
  EXPECT_FALSE(actions.UpgradeAction->isEnabled());
  EXPECT_TRUE(actions.UnLockAction->isEnabled());

  // One locked device shown and selected: its own rules.
  field().setText("198.18.1.7");  // 198.18.1.7 and 198.18.1.70..79
  ASSERT_EQ(model().rowCount(), 11);
  form_.deviceList()->clearSelection();
  form_.deviceList()->selectRow(0);
  EXPECT_EQ(selectedMacs(), std::vector<std::string>{macOf(256)});
  form_.EnableFunctionExecute();
  EXPECT_TRUE(actions.RefreshAction->isEnabled());
  EXPECT_FALSE(actions.UpgradeAction->isEnabled());
  EXPECT_TRUE(actions.UnLockAction->isEnabled());

  // Nothing shown: nothing to refresh.
  field().setText("no such device");
  form_.EnableFunctionExecute();
  EXPECT_FALSE(actions.RefreshAllAction->isEnabled());
  EXPECT_FALSE(actions.RefreshAction->isEnabled());
}

TEST_F(DeviceListFilterFormTest, NarrowingKeepsTheSelectionOfTheRowsStillShown) {
  form_.deviceList()->selectRows({10, 260, 261});  // 198.18.0.11, 198.18.1.11, 198.18.1.12
  field().setText("198.18.1.1");
  EXPECT_EQ(selectedMacs(), (std::vector<std::string>{macOf(260), macOf(261)}));
  field().setText("198.18.1.11");
  EXPECT_EQ(selectedMacs(), std::vector<std::string>{macOf(260)});
  field().clear();
  EXPECT_EQ(selectedMacs(), std::vector<std::string>{macOf(260)});
}

TEST_F(DeviceListFilterFormTest, RowsComeAndGoAsTheirRecordsChange) {
  field().setText("198.18.9.");
  ASSERT_EQ(model().rowCount(), 0);

  // A refreshed record that now matches appears in its list place; one that
  // no longer matches leaves.
  setAddress(700, "198.18.9.200");
  setAddress(20, "198.18.9.20");
  EXPECT_EQ(model().refreshRow(macOf(700)), 0);
  EXPECT_EQ(model().refreshRow(macOf(20)), 0);  // before device 700
  EXPECT_EQ(model().rowCount(), 2);
  EXPECT_EQ(count().text(), "2 of 1000 devices");
  setAddress(20, "198.18.0.21");
  EXPECT_EQ(model().refreshRow(macOf(20)), -1);
  ASSERT_EQ(model().rowCount(), 1);
  EXPECT_EQ(model().macOfRow(0).toStdString(), macOf(700));
  EXPECT_EQ(count().text(), "1 of 1000 devices");

  // Ctrl+F gives the field the focus.
  form_.show();
  form_.deviceList()->setFocus();
  form_.findChild<QAction*>("FilterListAction")->trigger();
  EXPECT_EQ(form_.focusWidget(), &field());
  EXPECT_EQ(form_.findChild<QAction*>("FilterListAction")->shortcut(), QKeySequence(QKeySequence::Find));
}

// "Export List..." writes what the list shows: its columns and the rows the
// filter keeps, with their list numbers.
TEST_F(DeviceListFilterFormTest, ExportWritesTheRowsShown) {
  field().setText("198.18.3.25");  // 198.18.3.25 and 198.18.3.250..
  ASSERT_EQ(model().rowCount(), 2);
  const std::filesystem::path file = folder_.path() / "shown.csv";
  ASSERT_TRUE(form_.exportListTo(file.string()));
  EXPECT_EQ(testing_support::readFile(file),
            "No,Model name,IP address,Device MAC address,Subnet mask,Firmware version\r\n"
            "775,ZIV-AP-5200,198.18.3.25,00-1C-5A-00-03-06,255.255.255.0,1.4.2 Build 13100817\r\n"
            "1000,ZIV-AP-5200,198.18.3.250,00-1C-5A-00-03-E7,255.255.255.0,1.4.2 Build 13100817\r\n");

  const std::size_t before = messages_.all.size();
  EXPECT_FALSE(form_.exportListTo((folder_.path() / "shown.txt").string()));
  EXPECT_EQ(messages_.all.size(), before + 1);  // said, not silently dropped
}

}  // namespace
