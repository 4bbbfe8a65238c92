/*
 * Drives the console's state on the window thread. The session starts and ends the threads, tree_
 * is rebuilt from the database's groups after each group change, and list_ is refilled from the
 * update thread's view records. Two guards fix the locking rules: ViewHold keeps the update
 * thread's view lock for one read or write of the views. PausedUpdates pauses that thread for a
 * whole command and resumes it on every exit path, including early returns.
 */
#include "management/ManagementConsoleController.h"

#include <mutex>

#include "common/MessageSink.h"
#include "management/AddGroupController.h"
#include "management/DatabaseManager.h"
#include "management/GroupActions.h"
#include "management/ManagedDeviceEdits.h"
#include "management/ManagementSettingKeys.h"
#include "management/ManagementTexts.h"
#include "management/queryManageDeviceInfoThread.h"
#include "management/searchRangeThread.h"
#include "operations/DeviceTCPThread.h"
#include "platform/DesktopOpener.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"

namespace {

// The view lock for one walk.
class ViewHold {
 public:
  // Locks in the constructor and unlocks in the destructor, so an early return or exception still
  // releases the view lock. Copying is deleted, so the lock is released only once.
  explicit ViewHold(updateDeviceInfoThread& updates) : updates_(updates) { updates_.lockViews(); }
  ~ViewHold() { updates_.unlockViews(); }
  ViewHold(const ViewHold&) = delete;
  ViewHold& operator=(const ViewHold&) = delete;

 private:
  updateDeviceInfoThread& updates_;
};

// The update thread stays paused while this lives.
class PausedUpdates {
 public:
  // A null update thread makes both the pause and the resume no-ops.
  PausedUpdates(updateDeviceInfoThread* updates, const ManagementConsoleController::Pump& pump)
      : updates_(updates) {
    if (updates_) pauseUpdates(*updates_, pump);
  }
  ~PausedUpdates() {
    if (updates_) updates_->resume();
  }
  PausedUpdates(const PausedUpdates&) = delete;
  PausedUpdates& operator=(const PausedUpdates&) = delete;

 private:
  updateDeviceInfoThread* updates_;
};

}  // namespace

// parts_ is declared before session_, so it is copied from `parts` before session_ takes the moved
// original. tree_ holds only the two fixed entries until open() loads the groups.
ManagementConsoleController::ManagementConsoleController(ManagementSessionParts parts)
    : parts_(parts), session_(std::move(parts)), tree_(GroupTree::build({})),
      alarmBar_(parts_.manager.activityLog()) {}

ManagementConsoleController::~ManagementConsoleController() = default;

platform::Result ManagementConsoleController::open(const Pump& pump) {
  if (platform::Result opened = session_.open(); !opened) {
    // A console that never opened sends the user back to the main window,
    // not out of the program.
    exitFlag_ = false;
    return opened;
  }
  exitFlag_ = true;
  // The session's opening loaded the groups with the tree's fixed entries.
  rebuildTree();
  if (systemAlertOn()) {
    alarmBar_.update();
  } else {
    alarmBar_.discard();
    alarmBar_.setVisible(false);
  }
  refreshListWithUpdatesPaused(pump);
  return platform::Result::success();
}

platform::Result ManagementConsoleController::close(const Pump& pump) {
  platform::Result stored = session_.close(pump);
  // An empty map gives back just the two fixed entries.
  tree_ = GroupTree::build({});
  return stored;
}

void ManagementConsoleController::rebuildTree() { tree_ = GroupTree::build(parts_.database.groups()); }

void ManagementConsoleController::rebuildTreeWithUpdatesPaused(const Pump& pump) {
  PausedUpdates paused(session_.updates(), pump);
  // rebuildGroupTree reloads and repairs the stored groups; its returned tree is discarded.
  // rebuildTree then builds this controller's own tree from the database's map.
  rebuildGroupTree(parts_.database, parts_.messages);
  rebuildTree();
  // The pass is requested while still paused; `paused` resumes the thread only when this scope
  // ends.
  if (updateDeviceInfoThread* updates = session_.updates()) updates->updatePass();
}

void ManagementConsoleController::addGroup(const NameAsker& askName, const Pump& pump) {
  addGroupWithName(parts_.database, tree_, selectedGroup_, askName, parts_.messages);
  // Runs even when the name was cancelled or refused.
  rebuildTreeWithUpdatesPaused(pump);
}

bool ManagementConsoleController::deleteSelectedGroup(const Pump& pump) {
  const std::optional<int> parent = ::deleteSelectedGroup(parts_.database, selectedGroup_, parts_.messages);
  if (!parent) return false;
  // The parent is selected before the rebuild, so the list then shows that parent's group; it may
  // be the top node (-1).
  selectedGroup_ = *parent;
  rebuildTreeWithUpdatesPaused(pump);
  refreshListWithUpdatesPaused(pump);
  return true;
}

void ManagementConsoleController::refreshList() {
  // Counts the whole directed table, ignoring the group filter applied to the rows below.
  statusText_ = "Number of entries = (" + std::to_string(parts_.manager.count(DeviceTableId::directed)) + ")";
  updateDeviceInfoThread* updates = session_.updates();
  // Without an update thread, only the status text changes and the rows keep what they had.
  if (updates == nullptr) return;
  ViewHold hold(*updates);
  list_.refresh(updates->views(), filterGroupId());
}

void ManagementConsoleController::refreshListWithUpdatesPaused(const Pump& pump) {
  PausedUpdates paused(session_.updates(), pump);
  refreshList();
}

void ManagementConsoleController::tick() {
  refreshList();
  if (systemAlertOn()) {
    alarmBar_.update();
  } else {
    alarmBar_.discard();
  }
}

bool ManagementConsoleController::deleteDevices(const std::vector<int>& selectedRows, const Pump& pump) {
  // The confirmation comes before the empty-selection check, so the user is asked even when
  // nothing is selected.
  if (!parts_.messages.question(kConfirmDeleteDevice)) return false;
  if (selectedRows.empty()) {
    parts_.messages.warning(ManagementText::selectDevice);
    return false;
  }
  // The MAC texts first: each deleted row moves the ones below it.
  const std::vector<std::string> macs = macsOfRows(selectedRows);
  PausedUpdates paused(session_.updates(), pump);
  // A polling cycle under way still uses the records it looked up.
  std::unique_lock<std::mutex> noPolling;
  if (queryManageDeviceInfoThread* polling = session_.polling()) noPolling = polling->holdCycles();
  DeviceRegistry& manager = parts_.manager;
  for (const std::string& mac : macs) {
    {
      std::lock_guard table(manager);
      // stopDeviceWork runs under the table lock while the record pointer is valid, before
      // remove() takes the record out.
      if (ZIVDevice* record = manager.find(mac, DeviceTableId::directed)) stopDeviceWork(*record);
    }
    manager.remove(mac, DeviceTableId::directed);
    if (updateDeviceInfoThread* updates = session_.updates()) updates->removeView(mac);
    // The view record and the list row are also removed by MAC, so no row index is used after the
    // first deletion.
    list_.removeRow(mac);
  }
  // True when any row index was in range, even if none of those MACs was still in the table.
  return !macs.empty();
}

std::vector<std::string> ManagementConsoleController::macsOfRows(const std::vector<int>& rows) const {
  std::vector<std::string> macs;
  for (const int row : rows) {
    // Negative or out-of-range rows are dropped silently.
    if (row >= 0 && static_cast<std::size_t>(row) < list_.rows().size()) {
      macs.push_back(list_.rows()[static_cast<std::size_t>(row)].macText());
    }
  }
  return macs;
}

bool ManagementConsoleController::changeGroup(const std::vector<int>& selectedRows, const GroupChooser& chooseGroup) {
  const std::vector<std::string> macs = macsOfRows(selectedRows);
  // The chooser is not shown when no valid row is selected, so changeGroupOfDevices gives the
  // selection warning first.
  const std::optional<deviceGroupModel> chosen = macs.empty() || !chooseGroup ? std::nullopt : chooseGroup();
  updateDeviceInfoThread* updates = session_.updates();
  return changeGroupOfDevices(parts_.manager, macs, chosen, parts_.messages,
                              [updates](const std::string& mac, int groupId) {
                                if (updates == nullptr) return;
                                ViewHold hold(*updates);
                                const auto found = updates->views().find(mac);
                                if (found != updates->views().end()) found->second->groupId = groupId;
                              });
}

void ManagementConsoleController::rangeDialogOpening() { parts_.replyServer.setReceiveEnabled(false); }

void ManagementConsoleController::rangeDialogClosed() {
  parts_.replyServer.setReceiveEnabled(true);
  // Only sets a flag on the running range search, if there is one; with no search, nothing is
  // reloaded.
  if (searchRangeThread* search = session_.rangeSearch()) search->reloadTargets = true;
}

platform::Result ManagementConsoleController::openLogFolder(platform::DesktopOpener& opener) {
  return opener.open(parts_.manager.activityLog().folder().string());
}

bool ManagementConsoleController::systemAlertOn() {
  return parts_.database.getBoolProperty(ManagementSetting::systemAlert);
}
