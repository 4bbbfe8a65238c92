// The console's rules without its window: which rows the device list shows
// for a group, how the rows follow the view records, the alarm bar's blink
// and the system alert, Del Device's order of questions, and the exit flag.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "common/WindowThreadDispatcher.h"
#include "discovery/SearchManager.h"
#include "management/ConsoleAlarmBar.h"
#include "management/ConsoleDeviceList.h"
#include "management/ManagementConsoleController.h"
#include "support/IdleSearchThread.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

namespace {


std::unique_ptr<ManageViewDevice> view(const std::string& mac, int groupId, const std::string& name = "") {
  auto device = std::make_unique<ManageViewDevice>();
  device->macText = mac;
  device->groupId = groupId;
  device->deviceName = name.empty() ? "dev " + mac : name;
  device->ipText = "198.18.0." + mac.substr(mac.size() - 2);
  device->statusText = "Active";
  return device;
}

// Keyed by MAC, so a repeated MAC keeps only its last entry and group.
updateDeviceInfoThread::ViewMap viewsOf(const std::vector<std::pair<std::string, int>>& devices) {
  updateDeviceInfoThread::ViewMap views;
  for (const auto& [mac, group] : devices) views[mac] = view(mac, group);
  return views;
}

// Reads the list's MACs in display order; the tests compare this with expected orders and with
// MirrorObserver's copy.
std::vector<std::string> macsOf(const ConsoleDeviceList& list) {
  std::vector<std::string> macs;
  for (const ConsoleRow& row : list.rows()) macs.push_back(row.macText());
  return macs;
}

// Plays a view's copy of the rows from what it is told, as a Qt model does.
class MirrorObserver : public ConsoleListObserver {
 public:
  // Keeps its own vector of MACs, changed only by the notifications. A mirror equal to
  // macsOf(list) after a change therefore proves every removal and append was announced with the
  // right indices. It holds the list by reference, so the list must outlive it.
  explicit MirrorObserver(const ConsoleDeviceList& list) : list_(list) {}
  // The range is inclusive and is erased before the list changes. The remaining size is kept so
  // rowsRemoved can check that the list shrank to the same count.
  void rowsAboutToBeRemoved(int first, int last) override {
    ASSERT_LE(0, first);
    ASSERT_LT(last, static_cast<int>(mirror.size()));
    mirror.erase(mirror.begin() + first, mirror.begin() + last + 1);
    pendingCount_ = static_cast<int>(mirror.size());
  }
  void rowsRemoved() override { EXPECT_EQ(static_cast<int>(list_.rows().size()), pendingCount_); }
  // Appends must start at the current end of the mirror. The range is stored because the new rows
  // can only be read once rowsAppended says they are in the list.
  void rowsAboutToBeAppended(int first, int last) override {
    ASSERT_EQ(first, static_cast<int>(mirror.size()));
    appendFirst_ = first;
    appendLast_ = last;
  }
  void rowsAppended() override {
    for (int row = appendFirst_; row <= appendLast_; ++row) {
      mirror.push_back(list_.rows()[static_cast<std::size_t>(row)].macText());
    }
  }
  // Rewrites change texts, not order, so they are only counted.
  void rowsRewritten() override { ++rewrites; }
  void rowsAboutToBeSorted() override {}
  // A sort may move any row, so the mirror is copied whole from the list.
  void rowsSorted() override { mirror = macsOf(list_); }

  std::vector<std::string> mirror;
  int rewrites = 0;

 private:
  const ConsoleDeviceList& list_;
  int pendingCount_ = 0;
  int appendFirst_ = 0;
  // With last below first, a rowsAppended that had no announcement copies nothing.
  int appendLast_ = -1;
};

}  // namespace

TEST(ConsoleDeviceListTest, AGroupListsOnlyItsOwnDevicesAndTheTopNodeListsThemAll) {
  const auto views = viewsOf({{"00-90-E8-00-00-01", -2},
                              {"00-90-E8-00-00-02", 4},
                              {"00-90-E8-00-00-03", 5},
                              {"00-90-E8-00-00-04", -2},
                              {"00-90-E8-00-00-05", 6}});
  struct Case {
    int group;
    std::vector<std::string> listed;
  };
  // Group -1 lists every device. Any other id lists only the devices whose groupId equals it, and
  // an id no device has lists none.
  const std::vector<Case> cases = {
      {-1, {"00-90-E8-00-00-01", "00-90-E8-00-00-02", "00-90-E8-00-00-03", "00-90-E8-00-00-04", "00-90-E8-00-00-05"}},
      {-2, {"00-90-E8-00-00-01", "00-90-E8-00-00-04"}},
      {4, {"00-90-E8-00-00-02"}},
      // A parent group does not list its child groups' devices.
      {5, {"00-90-E8-00-00-03"}},
      {9, {}},
  };
  // Each case uses a fresh list, so no rows carry over from the previous group.
  for (const Case& c : cases) {
    ConsoleDeviceList list;
    list.refresh(views, c.group);
    EXPECT_EQ(macsOf(list), c.listed) << "group " << c.group;
  }
}

TEST(ConsoleDeviceListTest, RowsFollowTheViewRecordsAndTheViewIsToldEveryChangeAtTheRightIndex) {
  ConsoleDeviceList list;
  MirrorObserver observer(list);
  list.setObserver(&observer);

  auto views = viewsOf({{"00-90-E8-00-00-05", 4}, {"00-90-E8-00-00-03", 4}, {"00-90-E8-00-00-01", -2}});
  list.refresh(views, -1);
  EXPECT_EQ(observer.mirror, macsOf(list));
  ASSERT_EQ(list.rows().size(), 3u);
  // Column 0 holds the row number as text, counted from "1".
  EXPECT_EQ(list.rows()[0].texts[0], "1");
  EXPECT_EQ(list.rows()[2].texts[0], "3");

  // Sorted by device name, descending MAC: a refresh keeps that order,
  // rewrites the texts in place and numbers the rows anew.
  views["00-90-E8-00-00-05"]->deviceName = "a";
  views["00-90-E8-00-00-03"]->deviceName = "b";
  views["00-90-E8-00-00-01"]->deviceName = "c";
  list.refresh(views, -1);
  // The sort notification replaces the mirror, and the refreshes that follow must keep this order.
  list.sortBy(2);
  EXPECT_EQ(observer.mirror, macsOf(list));
  views["00-90-E8-00-00-03"]->statusText = "Unreachable";
  views["00-90-E8-00-00-02"] = view("00-90-E8-00-00-02", 4);
  views["00-90-E8-00-00-04"] = view("00-90-E8-00-00-04", 4);
  // The two new MACs are appended after the sorted rows, not sorted in. The status change on 00-03
  // is rewritten in place at row 1.
  list.refresh(views, -1);
  EXPECT_EQ(macsOf(list), (std::vector<std::string>{"00-90-E8-00-00-05", "00-90-E8-00-00-03", "00-90-E8-00-00-01",
                                                    "00-90-E8-00-00-02", "00-90-E8-00-00-04"}));
  EXPECT_EQ(observer.mirror, macsOf(list));
  EXPECT_EQ(list.rows()[1].texts[7], "Unreachable");
  // Row numbers are rewritten to follow the display position after every refresh.
  for (std::size_t i = 0; i < list.rows().size(); ++i) EXPECT_EQ(list.rows()[i].texts[0], std::to_string(i + 1));

  // Group 4 drops rows from the middle and both ends in separate runs.
  list.refresh(views, 4);
  EXPECT_EQ(macsOf(list), (std::vector<std::string>{"00-90-E8-00-00-05", "00-90-E8-00-00-03", "00-90-E8-00-00-02",
                                                    "00-90-E8-00-00-04"}));
  EXPECT_EQ(observer.mirror, macsOf(list));
  // Moving 02 and 05 out of group 4 removes rows 0 and 2, two runs the observer must see at
  // separate indices.
  views["00-90-E8-00-00-02"]->groupId = 6;
  views["00-90-E8-00-00-05"]->groupId = 6;
  list.refresh(views, 4);
  EXPECT_EQ(macsOf(list), (std::vector<std::string>{"00-90-E8-00-00-03", "00-90-E8-00-00-04"}));
  EXPECT_EQ(observer.mirror, macsOf(list));
  // rowOf gives the display index, or -1 for a MAC not listed.
  EXPECT_EQ(list.rowOf("00-90-E8-00-00-04"), 1);
  EXPECT_EQ(list.rowOf("00-90-E8-00-00-05"), -1);

  // A second remove of the same MAC finds nothing and returns false. The first removal shifts
  // 00-04 from row 1 to row 0.
  EXPECT_TRUE(list.removeRow("00-90-E8-00-00-03"));
  EXPECT_FALSE(list.removeRow("00-90-E8-00-00-03"));
  EXPECT_EQ(observer.mirror, macsOf(list));
  EXPECT_EQ(list.rowOf("00-90-E8-00-00-04"), 0);
}

// The bar reads the newest record of the ActivityLog it was given. Each update alternates the
// "Last alarm:" prefix with seventeen spaces in front of the formatted record, which makes it
// blink.
TEST(ConsoleAlarmBarTest, TheStoredAlarmShowsBehindABlinkingPrefixAndAnEmptyStoreChangesNothing) {
  testing_support::TempFolder logs("alarm-bar");
  ActivityLog store;
  store.setFolder(logs.path());
  ConsoleAlarmBar bar(store);
  bar.setVisible(false);
  // With no stored record, update leaves both the visibility and the text untouched.
  bar.update();
  EXPECT_FALSE(bar.visible()) << "an empty store leaves a hidden bar hidden";
  EXPECT_EQ(bar.text(), "");

  ASSERT_TRUE(store.write("<6>Dec 16 10:00:01 INFO:link down"));
  // The displayed record loses its leading <6> tag, and its time and message are labelled TIME:
  // and INFO:, separated by " , ".
  const std::string alarm = "TIME:Dec 16 10:00:01 , INFO:link down";
  bar.update();
  EXPECT_TRUE(bar.visible());
  EXPECT_EQ(bar.text(), std::string("Last alarm:") + alarm);
  bar.update();
  EXPECT_EQ(bar.text(), std::string(17, ' ') + alarm);
  bar.update();
  EXPECT_EQ(bar.text(), std::string("Last alarm:") + alarm);

  // clear empties both the bar and the store's last record, so the following update has nothing to
  // show.
  bar.clear();
  EXPECT_EQ(bar.text(), "");
  EXPECT_TRUE(store.lastRecordParts().record.empty());
  bar.update();
  EXPECT_EQ(bar.text(), "") << "a cleared store shows nothing";
}

class ManagementConsoleControllerTest : public ManagementDatabaseFixture {
 protected:
  // Properties are loaded before any test changes one, and the activity log writes into the
  // temporary folder.
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    ASSERT_TRUE(database.loadProperties());
    manager.activityLog().setFolder(folder.path() / "LOGFILES");
  }

  // Adds a record to the directed table with only its MAC set, so its groupId keeps the record
  // default, which the ChangeGroup test shows to be 0.
  ZIVDevice& managed(const std::string& mac) {
    auto record = std::make_unique<ZIVDevice>();
    record->macAddr = mac;
    return *manager.addRecord(std::move(record), DeviceTableId::directed);
  }

  // The manager is locked while its table is read.
  std::size_t managedCount() {
    std::lock_guard table(manager);
    return manager.table(DeviceTableId::directed).size();
  }

  ManagementSessionParts parts(testing_support::RecordingMessageSink& messages) {
    // The range search stays off the network: these tests are about the console.
    return {manager, database, server, messages, dispatcher, folder.path(), nullptr,
            [](const std::vector<std::string>&) {}};
  }

  // parts() passes these by reference together with the base's database and folder, so every
  // console in a test works on the fixture's manager.
  SearchManager manager;
  testing_support::IdleSearchThread server;
  DirectDispatcher dispatcher;
};

TEST_F(ManagementConsoleControllerTest, AnAlarmWhileTheSystemAlertIsOffIsClearedAtTheTickUnseen) {
  testing_support::RecordingMessageSink messages;
  ManagementConsoleController console(parts(messages));
  struct Case {
    bool alertOn;
    bool shown;
  };
  // Each pass starts from an empty store and a hidden bar, so the only difference is the
  // ENABLE_SYSTEM_ALERT switch.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    database.setBoolProperty("ENABLE_SYSTEM_ALERT", c.alertOn);
    console.alarmBar().clear();
    console.alarmBar().setVisible(false);
    // The alarm bar reads the record taken in, whether the file took it or not.
    static_cast<void>(manager.activityLog().write("<6>Dec 16 10:00:01 INFO:radio lost"));
    // With the alert off, the tick still clears the stored record but never shows it. With the
    // alert on, the bar shows the record and keeps it.
    console.tick();
    EXPECT_EQ(console.alarmBar().visible(), c.shown) << "alert " << c.alertOn;
    EXPECT_EQ(console.alarmBar().text().find("radio lost") != std::string::npos, c.shown) << "alert " << c.alertOn;
    EXPECT_EQ(manager.activityLog().lastRecordParts().record.empty(), !c.shown) << "alert " << c.alertOn;
  }
}

// The sink answers every question with c.yes. A no ends the command before the selection is
// checked, and a yes with no rows warns without deleting.
TEST_F(ManagementConsoleControllerTest, DelDeviceAsksFirstThenWarnsOfNoSelectionThenRemovesTheSelectedDevices) {
  managed("00-90-E8-00-00-01");
  managed("00-90-E8-00-00-02");
  managed("00-90-E8-00-00-03");
  struct Case {
    bool yes;
    std::vector<int> rows;
    std::vector<std::string> messages;
    std::vector<std::string> listedAfter;
  };
  const std::vector<std::string> all = {"00-90-E8-00-00-01", "00-90-E8-00-00-02", "00-90-E8-00-00-03"};
  const std::vector<Case> cases = {
      {false, {}, {"Are you sure delete device?"}, all},
      {false, {0, 2}, {"Are you sure delete device?"}, all},
      {true, {}, {"Are you sure delete device?", "Please select device!"}, all},
      {true, {0, 2}, {"Are you sure delete device?"}, {"00-90-E8-00-00-02"}},
  };
  for (const Case& c : cases) {
    testing_support::RecordingMessageSink messages(c.yes);
    ManagementConsoleController console(parts(messages));
    // Refreshing with -1 lists all three devices in MAC order, so rows 0 and 2 are 00-01 and
    // 00-03.
    const auto views = viewsOf({{all[0], -2}, {all[1], -2}, {all[2], 4}});
    console.list().refresh(views, -1);
    console.deleteDevices(c.rows, {});
    EXPECT_EQ(messages.all, c.messages);
    EXPECT_EQ(macsOf(console.list()), c.listedAfter);
    // The directed table must lose exactly the devices the list lost.
    std::lock_guard table(manager);
    for (const std::string& mac : all) {
      const bool listed = std::find(c.listedAfter.begin(), c.listedAfter.end(), mac) != c.listedAfter.end();
      EXPECT_EQ(manager.find(mac, DeviceTableId::directed) != nullptr, listed) << mac;
    }
  }
}

// Group 7 has no devices, yet the status text counts both managed devices in the directed table.
TEST_F(ManagementConsoleControllerTest, TheStatusBarCountsEveryManagedDeviceWhateverGroupIsListed) {
  testing_support::RecordingMessageSink messages;
  ManagementConsoleController console(parts(messages));
  managed("00-90-E8-00-00-01");
  managed("00-90-E8-00-00-02");
  console.selectGroup(7);
  console.refreshList();
  EXPECT_EQ(console.statusText(), "Number of entries = (2)");
  EXPECT_EQ(console.filterGroupId(), 7);
  console.selectGroup(std::nullopt);
  EXPECT_EQ(console.filterGroupId(), -1) << "no selection lists as the top node";
}

// A new console starts with the exit flag set. utility clears it and exit sets it again.
TEST_F(ManagementConsoleControllerTest, OnlyUtilityClearsTheExitFlag) {
  testing_support::RecordingMessageSink messages;
  ManagementConsoleController console(parts(messages));
  EXPECT_TRUE(console.exitFlag());
  console.utility();
  EXPECT_FALSE(console.exitFlag());
  console.exit();
  EXPECT_TRUE(console.exitFlag());
}

// A console whose settings cannot be read never opened: the user goes back
// to the main window, the program does not end.
TEST_F(ManagementConsoleControllerTest, AConsoleThatCannotOpenReturnsToTheMainWindow) {
  // Dropping the property table makes the settings unreadable. open then fails with a reason and
  // leaves the exit flag clear, and close still succeeds.
  sql("drop table property;");
  testing_support::RecordingMessageSink messages;
  ManagementConsoleController console(parts(messages));
  const platform::Result opened = console.open([] {});
  EXPECT_FALSE(opened);
  EXPECT_FALSE(opened.reason().empty());
  EXPECT_FALSE(console.exitFlag());
  EXPECT_TRUE(console.close([] {}));
}

TEST_F(ManagementConsoleControllerTest, ChangeGroupWarnsOfNoSelectionBeforeAskingForTheGroup) {
  managed("00-90-E8-00-00-01");
  managed("00-90-E8-00-00-02");
  deviceGroupModel north;
  north.group_id = 4;
  north.group_name = "North";
  struct Case {
    std::vector<int> rows;
    std::optional<deviceGroupModel> chosen;
    bool yes;
    bool asked;                          // the group-choosing dialog opened
    std::vector<std::string> messages;
    int firstGroup;                      // of 00-90-E8-00-00-01 afterwards
  };
  // The cases show the order of checks. No rows warns without opening the chooser, and a chooser
  // returning nothing ends silently. After that the question is asked, and only a yes moves the
  // first device to group 4.
  const std::vector<Case> cases = {
      {{}, north, true, false, {"Please select device!"}, -2},
      {{0}, std::nullopt, true, true, {}, -2},
      {{0}, north, false, true, {"Are you sure change group?"}, -2},
      {{0}, north, true, true, {"Are you sure change group?"}, 4},
  };
  for (const Case& c : cases) {
    // Reset on every pass, because the last case moves 00-01 to group 4 and the table outlives
    // each console.
    manager.find("00-90-E8-00-00-01", DeviceTableId::directed)->groupId = -2;
    testing_support::RecordingMessageSink messages(c.yes);
    ManagementConsoleController console(parts(messages));
    const auto views = viewsOf({{"00-90-E8-00-00-01", -2}, {"00-90-E8-00-00-02", -2}});
    console.list().refresh(views, -1);
    bool asked = false;
    console.changeGroup(c.rows, [&] {
      asked = true;
      return c.chosen;
    });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(messages.all, c.messages);
    EXPECT_EQ(manager.find("00-90-E8-00-00-01", DeviceTableId::directed)->groupId, c.firstGroup);
    // The table record's group is the record default 0, not the -2 the view shows, and changeGroup
    // leaves an unselected device alone.
    EXPECT_EQ(manager.find("00-90-E8-00-00-02", DeviceTableId::directed)->groupId, 0) << "not selected";
  }
}

// The console's group commands: Add Group names a child of the selected
// group and the tree shows it at once; Delete Group asks first, and after a
// yes the group is gone from the tree and its parent is selected.
TEST_F(ManagementConsoleControllerTest, AddAndDeleteGroupRebuildTheTreeAndMoveTheSelection) {
  // Answers yes to every question.
  testing_support::RecordingMessageSink messages(true);
  ManagementConsoleController console(parts(messages));
  console.rebuildTree();
  console.selectGroup(kTopGroupId);
  // Adds under the top group. The new group's id is then read back from the rebuilt tree rather
  // than assumed.
  console.addGroup([] { return std::optional<std::string>("Plant"); }, {});
  const auto childNamed = [&](const std::string& name) -> const GroupTreeNode* {
    for (const auto& child : console.tree().top().children) {
      if (child->group.group_name == name) return child.get();
    }
    return nullptr;
  };
  const GroupTreeNode* plant = childNamed("Plant");
  ASSERT_NE(plant, nullptr) << "the tree is rebuilt after the add";
  const int plantId = plant->group.group_id;

  // The no pass runs first, so Plant still exists for the yes pass. Each pass uses a fresh console
  // that rebuilds its tree from the database.
  for (const bool yes : {false, true}) {
    testing_support::RecordingMessageSink answers(yes);
    ManagementConsoleController deleting(parts(answers));
    deleting.rebuildTree();
    deleting.selectGroup(plantId);
    EXPECT_EQ(deleting.deleteSelectedGroup({}), yes);
    // After a yes the selection moves to the parent, here the top group; after a no it stays on
    // Plant.
    EXPECT_EQ(deleting.selectedGroup(), yes ? std::optional<int>(kTopGroupId) : std::optional<int>(plantId));
    EXPECT_EQ(deleting.tree().node(plantId) == nullptr, yes);
  }
}
