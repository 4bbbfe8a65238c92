// The management console window against ziv-sim, offscreen, in private
// network namespaces: the range search finds the devices, the address
// policies sort them, and the list shows what the selected group holds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include "gui/management/GroupTreeModel.h"
#include <chrono>
#include <set>
#include <string>

#include "app/ProgramRuntime.h"
#include "discovery/RangeSearchSender.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/management/ManageDeviceListModel.h"
#include "gui/management/TmanagemantFrom.h"
#include "management/CppSQLite3DB.h"
#include "management/CppSQLite3Query.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDatabaseFile.h"
#include "platform/DesktopOpener.h"
#include "support/RecordingMessageSink.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

// Group ids inserted in SetUp. kEmpty has no policy, so no device is ever sorted into it.
constexpr int kNorth = 4;  // 198.18.1.11 - .13
constexpr int kSouth = 5;  // 198.18.1.14 - .15
constexpr int kEmpty = 6;  // no policy, no device

// Opens its own connection for each call, separate from `database`, so what is checked is what the
// code under test actually stored.
void sql(const std::filesystem::path& file, const std::string& text) {
  CppSQLite3DB raw;
  raw.open(file.string());
  raw.executeUpdate(text);
}

// Queries alias their single column as "v". With no row, the result is an empty string.
std::string scalar(const std::filesystem::path& file, const std::string& query) {
  CppSQLite3DB raw;
  raw.open(file.string());
  CppSQLite3Query rows = raw.executeQuery(query);
  return rows.atEnd() ? std::string() : rows.textValue("v", "");
}

// Handles events in slices of up to 50 ms until the condition holds. The deadline is checked only
// after a failed test, so a condition that already holds returns true at once. Returns false on
// timeout, for the caller to ASSERT.
template <typename Condition>
bool pumpUntil(Condition condition, std::chrono::seconds limit = 60s) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// The IP addresses the list shows, in any order.
std::set<std::string> listedAddresses(const TmanagemantFrom& form) {
  std::set<std::string> addresses;
  const QAbstractItemModel* model = form.DeviceListView->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    addresses.insert(model->data(model->index(row, 3)).toString().toStdString());
  }
  return addresses;
}

// Inclusive at both ends: (11, 13) gives .11, .12 and .13.
std::set<std::string> addresses(int first, int last) {
  std::set<std::string> all;
  for (int host = first; host <= last; ++host) all.insert("198.18.1." + std::to_string(host));
  return all;
}

// A click on a node of the group tree, as the user makes it.
void clickGroup(TmanagemantFrom& form, int groupId, Qt::MouseButton button = Qt::LeftButton) {
  const QModelIndex node = form.groupModel->indexOfGroup(groupId);
  ASSERT_TRUE(node.isValid()) << groupId;
  form.TreeViewGroup->scrollTo(node);
  const QPoint at = form.TreeViewGroup->visualRect(node).center();
  QWidget* viewport = form.TreeViewGroup->viewport();
  const QPointF global = viewport->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
}

class ManagementConsoleTest : public testing_support::TwoHostTest {
 protected:
  void SetUp() override {
    TwoHostTest::SetUp();
    // The base SetUp may skip this host, for example when namespaces cannot be made. Then nothing
    // else may run.
    if (IsSkipped()) return;
    startSim({"--devices", std::string(ZIV_SOURCE_DIR) + "/resources/demo/devices.json"});
    // Copies the built database into the test's data folder. databaseFile is that copy.
    const auto prepared = prepareManagementDatabase(data.path(), std::string(ZIV_BIN_DIR) + "/ZIVManagement.sqlite");
    ASSERT_TRUE(succeeded(prepared));
    databaseFile = prepared.value().file;
    // Seeds a range of ten hosts, .11–.20, with two policies over .11–.13 and .14–.15. It also
    // sets both intervals to 1 and turns the system alert off. The form is built after this, so it
    // starts from these values.
    sql(databaseFile,
        "insert into deviceGroup(group_id, group_name, group_parent) values (4, 'North', -1), (5, 'South', -1),"
        " (6, 'Empty', -1);"
        "insert into searchRange(start_ip, end_ip, range_enable) values ('198.18.1.11', '198.18.1.20', 1);"
        "insert into policy_ip(start_ip, end_ip, group_id, policy_enable) values"
        " ('198.18.1.11', '198.18.1.13', 4, 1), ('198.18.1.14', '198.18.1.15', 5, 1);"
        "update property set property_value = '1' where property_key in ('INT_REFRESH_TIME', 'INT_QUERY_INFO_TIME');"
        "update property set property_value = '0' where property_key = 'ENABLE_SYSTEM_ALERT';");
    // `database` is given only the path here, and the form reads it when built.
    database.setPath(databaseFile.string());
  }

  // Until the list of the top node shows the ten devices of the range and
  // the policies have sorted them.
  bool devicesSorted(TmanagemantFrom& form) {
    // Each pass selects and refreshes all four groups and fails on the first wrong list, so the
    // pump keeps going until the search and the policies are both done. Uncategorized expects the
    // five hosts no policy covers.
    return pumpUntil([&] {
      for (const auto& [group, expected] :
           {std::pair{kNorth, addresses(11, 13)}, std::pair{kSouth, addresses(14, 15)},
            std::pair{kUncategorizedGroupId, addresses(16, 20)}, std::pair{kTopGroupId, addresses(11, 20)}}) {
        form.controller().selectGroup(group);
        form.controller().refreshList();
        if (listedAddresses(form) != expected) return false;
      }
      return true;
    });
  }

  testing_support::TempFolder data{"console"};
  std::filesystem::path databaseFile;
  DatabaseManager database;
  testing_support::RecordingMessageSink messages{true};
  QtDispatcher dispatcher;
  platform::DesktopOpener opener{"true"};
};

TEST_F(ManagementConsoleTest, TheListShowsTheSelectedGroupsDevicesAndTheStatusBarCountsThemAll) {
  NetnsLab::Inside inside(utility_);
  SearchManager manager;
  manager.setMessageSink(&messages, &dispatcher);
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(runtime.start(data.path()));
  {
    // Built inside a block so the form is destroyed before the message sink is detached at 515.
    TmanagemantFrom form({manager, database, runtime.sending(), messages, dispatcher, data.path(), nullptr,
                          rangeSearchSender(manager)},
                         opener,
                         nullptr);
    form.show();
    ASSERT_TRUE(form.autoRefreshTimer->isActive()) << messages.last();
    // 4 while the console is open. The close test expects 10 again after it ends.
    EXPECT_EQ(manager.deviceSettings().connectTimeoutSeconds, 4);
    ASSERT_TRUE(devicesSorted(form));

    struct Case {
      const char* what;
      std::optional<int> click;  // none: nothing selected
      std::set<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"no group selected", std::nullopt, addresses(11, 20)},
        {"the top node", kTopGroupId, addresses(11, 20)},
        {"Uncategorized", kUncategorizedGroupId, addresses(16, 20)},
        {"a group", kNorth, addresses(11, 13)},
        {"a group whose devices are elsewhere", kEmpty, {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.click) {
        clickGroup(form, *c.click);
      } else {
        // Clicking kEmpty first means the list shows something other than all ten before the
        // selection is cleared. The tick then has to rebuild it for "nothing selected".
        clickGroup(form, kEmpty);
        form.TreeViewGroup->clearSelection();
        form.autoRefreshTimerTimer();
      }
      EXPECT_EQ(listedAddresses(form), c.listed);
      // The status bar counts all ten devices, whichever group the list is showing.
      EXPECT_EQ(form.manageStatusBar->text().toStdString(), "Number of entries = (10)");
    }

    // A right click selects the node, lists its devices and opens the
    // group pop-up menu.
    clickGroup(form, kSouth, Qt::RightButton);
    EXPECT_EQ(listedAddresses(form), addresses(14, 15));
    EXPECT_TRUE(form.groupPopupMenu->isVisible());
    form.groupPopupMenu->hide();

    // The system alert is off: an alarm that a device sends is gone at the
    // next tick and never shown.
    form.ShowAlarmBarActionExecute();
    // The syslog record must reach the activity log first, so its removal at the next tick is what
    // gets checked.
    manager.logDatagram("<4>Dec 16 10:00:01 INFO:ZIV radio link lost");
    ASSERT_FALSE(manager.activityLog().lastRecordParts().record.empty());
    form.autoRefreshTimerTimer();
    EXPECT_TRUE(manager.activityLog().lastRecordParts().record.empty());
    EXPECT_EQ(form.AlertSyslogPanel->text(), "");
    form.close();
  }
  manager.setMessageSink(nullptr, nullptr);
}

TEST_F(ManagementConsoleTest, TheCloseBoxEndsLikeExitAndStoresTheDevices) {
  NetnsLab::Inside inside(utility_);
  SearchManager manager;
  manager.setMessageSink(&messages, &dispatcher);
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(runtime.start(data.path()));
  {
    TmanagemantFrom form({manager, database, runtime.sending(), messages, dispatcher, data.path(), nullptr,
                          rangeSearchSender(manager)},
                         opener,
                         nullptr);
    form.show();
    ASSERT_TRUE(devicesSorted(form));
    // Nothing is stored in the device table while the console is open.
    ASSERT_EQ(scalar(databaseFile, "select count(*) as v from device"), "0");
    // The close box, as the window manager sends it.
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
    EXPECT_TRUE(form.exitFlag());
    EXPECT_FALSE(form.autoRefreshTimer->isActive());
  }
  EXPECT_FALSE(manager.managementMode);
  EXPECT_EQ(manager.deviceSettings().connectTimeoutSeconds, 10);
  {
    // The manager is itself lockable, and its tables are read only under that lock.
    std::lock_guard table(manager);
    EXPECT_TRUE(manager.table(DeviceTableId::directed).empty());
  }
  // After close all ten devices are stored: three in group 4, two in group 5 and five elsewhere.
  EXPECT_EQ(scalar(databaseFile, "select count(*) as v from device"), "10");
  EXPECT_EQ(scalar(databaseFile, "select count(*) as v from device where group_id = 4"), "3");
  EXPECT_EQ(scalar(databaseFile, "select count(*) as v from device where group_id = 5"), "2");
  manager.setMessageSink(nullptr, nullptr);
}

}  // namespace
