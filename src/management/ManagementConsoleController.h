#pragma once

// The management console without its window: the opening and closing
// sequences (through ManagementSession), the group the device list shows,
// the list refresh of the one-second tick with the update thread's pause
// handshake, the alarm bar, Del Device, and Utility and Exit with the exit
// flag that tells the main window whether the program ends. Used on the
// window thread only; the window draws what it holds.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "management/ConsoleAlarmBar.h"
#include "management/ConsoleDeviceList.h"
#include "management/GroupTree.h"
#include "management/ManagementSession.h"

namespace platform {
class DesktopOpener;
}

class ManagementConsoleController {
 public:
  // What the window's waits run meanwhile: its pending events, so that an
  // update pass the thread hands to the window thread can end.
  using Pump = std::function<void()>;

  static constexpr const char* kConfirmDeleteDevice = "Are you sure delete device?";

  explicit ManagementConsoleController(ManagementSessionParts parts);
  ~ManagementConsoleController();
  ManagementConsoleController(const ManagementConsoleController&) = delete;
  ManagementConsoleController& operator=(const ManagementConsoleController&) = delete;

  // The opening: the session opens (settings, group tree, threads,
  // ranges, policies, devices), the alarm bar is updated when the system
  // alert is on and otherwise emptied and hidden, and the list of the
  // selected group is refreshed with the updates paused. The exit flag is
  // set. A failure, with the exit flag clear (back to the main window),
  // when the database could not be read; close() is still due.
  platform::Result open(const Pump& pump);
  // The closing, whatever closed the window: the session's threads end in
  // order, the settings and devices are stored, the tree is emptied. A
  // failure when storing failed.
  platform::Result close(const Pump& pump);
  ManagementSession& session() { return session_; }
  DatabaseManager& database() { return parts_.database; }
  DeviceRegistry& manager() { return parts_.manager; }

  // --- Group tree ---
  // Builds the tree from the groups the database holds now.
  void rebuildTree();
  // After a change of the groups: with the update thread paused, the stored
  // tree is reloaded and repaired and the tree rebuilt; then one update pass
  // at once, so that the list shows the new groups now, not a period later.
  void rebuildTreeWithUpdatesPaused(const Pump& pump);
  // Add Group: a child of the selected group named by `askName` (none: the
  // user cancelled), then the tree is rebuilt as above.
  using NameAsker = std::function<std::optional<std::string>()>;
  void addGroup(const NameAsker& askName, const Pump& pump);
  // Delete Group: the selected group and everything below it after the
  // confirmation; its parent is selected, the tree rebuilt and the list
  // refreshed. False when nothing was deleted.
  bool deleteSelectedGroup(const Pump& pump);
  const GroupTree& tree() const { return tree_; }
  // The selected node's group; none selected lists as the top node does.
  void selectGroup(std::optional<int> groupId) { selectedGroup_ = groupId; }
  std::optional<int> selectedGroup() const { return selectedGroup_; }
  int filterGroupId() const { return selectedGroup_.value_or(kTopGroupId); }

  // --- Device list ---
  ConsoleDeviceList& list() { return list_; }
  // The status bar's count of every managed device, and the rows of the
  // selected group.
  void refreshList();
  // The same with the update thread paused, as after a click in the tree.
  void refreshListWithUpdatesPaused(const Pump& pump);
  const std::string& statusText() const { return statusText_; }

  // --- The refresh timer's tick ---
  // The list, then the alarm bar when the system alert is on; otherwise
  // the alarm store is emptied unseen.
  void tick();

  // --- Alarm bar ---
  ConsoleAlarmBar& alarmBar() { return alarmBar_; }
  void clearAlarm() { alarmBar_.clear(); }

  // --- Commands ---
  // Del Device over the selected rows (ascending): the confirmation first,
  // then the warning when nothing is selected; each device leaves the
  // managed table and the view records with the update thread paused.
  // True when something was deleted.
  bool deleteDevices(const std::vector<int>& selectedRows, const Pump& pump);
  // Change Group over the selected rows: the warning when nothing is
  // selected comes before the group is asked for (`chooseGroup`, the
  // group-choosing dialog); the devices and their view records take the
  // chosen group after the confirmation.
  using GroupChooser = std::function<std::optional<deviceGroupModel>()>;
  bool changeGroup(const std::vector<int>& selectedRows, const GroupChooser& chooseGroup);
  // Around the Auto Refresh and Policy dialogs: the range search's replies
  // are not taken in while they are open, and its targets are rebuilt from
  // what they saved afterwards.
  void rangeDialogOpening();
  void rangeDialogClosed();
  // Open Folder: the activity log's folder in the file manager.
  platform::Result openLogFolder(platform::DesktopOpener& opener);
  // Utility clears the exit flag; Exit sets it. Either then closes the window.
  void utility() { exitFlag_ = false; }
  void exit() { exitFlag_ = true; }
  bool exitFlag() const { return exitFlag_; }

 private:
  bool systemAlertOn();
  // The MAC texts of the given rows, in the given order.
  std::vector<std::string> macsOfRows(const std::vector<int>& rows) const;

  ManagementSessionParts parts_;
  ManagementSession session_;
  GroupTree tree_;
  std::optional<int> selectedGroup_;
  ConsoleDeviceList list_;
  ConsoleAlarmBar alarmBar_;
  std::string statusText_;
  bool exitFlag_ = true;
};
