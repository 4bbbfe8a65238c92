/*
 * Runs the management console's opening and closing without a window. open loads the settings,
 * rebuilds the group tree and starts the update thread, then loads ranges, policies and devices,
 * and then starts the range search and the polling. close stops the update thread, the polling and
 * the range search in that order, stops all device work, and stores the settings and devices only
 * if open had finished. reload reads the tables again between the two and reports the differences,
 * and each counter reads 0 once its thread is gone.
 */
#include "management/ManagementSession.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "management/DatabaseManager.h"
#include "management/GroupActions.h"
#include "management/GroupTree.h"
#include "management/ManagementSettingsChanges.h"
#include "management/MetricsExposition.h"
#include "management/queryManageDeviceInfoThread.h"
#include "management/searchRangeThread.h"
#include "management/updateDeviceInfoThread.h"
#include "operations/DeviceTCPThread.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);

// Returns at once for a thread that never started; otherwise it runs everyPoll on the calling
// thread every 100 ms until the thread finishes.
void waitUntilFinished(platform::WorkerThread& thread, const std::function<void()>& everyPoll) {
  while (thread.started() && !thread.finished()) {
    if (everyPoll) everyPoll();
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

ManagementSession::ManagementSession(ManagementSessionParts parts) : parts_(std::move(parts)) {}

// updates_ without open_ means an opening that failed after the update thread started, which close
// must still stop.
ManagementSession::~ManagementSession() {
  // Nothing is left to tell a failure of storing to.
  if (open_ || updates_) static_cast<void>(close({}));
}

platform::Result ManagementSession::failed(const std::string& what) const {
  const DatabaseError error = parts_.database.lastError();
  return platform::Result::failure(what + ": " + error.message + " (code " + std::to_string(error.code) + ")");
}

platform::Result ManagementSession::open() {
  // A second open does nothing; open_ is set only after both threads have started.
  if (open_) return platform::Result::success();
  DatabaseManager& database = parts_.database;
  DeviceRegistry& manager = parts_.manager;
  if (!database.loadProperties()) return failed("Cannot read the settings");
  manager.deviceSettings().connectTimeoutSeconds = kOpenConnectSeconds;
  manager.managementMode = true;
  manager.stopListSend = false;

  // The group tree's rebuild starts the updates, as the console's does.
  rebuildGroupTree(database, parts_.messages);
  // Started before the tables below load, so a failure from here on leaves a running thread: open_
  // stays false, and close stops that thread without storing anything.
  updates_ = std::make_unique<updateDeviceInfoThread>(manager, database, parts_.programFolder);
  updates_->startUpdates(parts_.dispatcher);

  if (!database.loadRanges()) return failed("Cannot read the search ranges");
  if (!database.loadIpPolicies()) return failed("Cannot read the address policies");
  if (!database.loadNamePolicies()) return failed("Cannot read the name policies");
  if (!database.loadDevices(manager)) return failed("Cannot read the managed devices");

  rangeSearch_ = std::make_unique<searchRangeThread>(manager, database, parts_.replyServer, parts_.messages,
                                                     parts_.dispatcher, parts_.rangeSearchSender);
  // The managed devices' channels run in the program's channel loop (the
  // registry's worker start), as every record's do.
  polling_ = std::make_unique<queryManageDeviceInfoThread>(manager, database, parts_.credentials);
  // When the range search fails to start, the polling object exists but never starts, and close's
  // wait on it returns at once.
  if (platform::Result started = rangeSearch_->start(); !started) {
    return platform::Result::failure("Cannot start the range search: " + started.reason());
  }
  if (platform::Result started = polling_->start(); !started) {
    return platform::Result::failure("Cannot start the polling: " + started.reason());
  }
  open_ = true;
  return platform::Result::success();
}

platform::ResultOf<std::vector<std::string>> ManagementSession::reload() {
  if (!open_) return platform::ResultOf<std::vector<std::string>>::failure("The management console is not open");
  DatabaseManager& database = parts_.database;
  // Taken before anything loads, so the comparison sees the tables as they were.
  const ManagementSettingsView before = viewManagementSettings(database);
  if (!database.loadProperties()) return failed("Cannot read the settings");
  // As the group tree's rebuild does, but a failure ends the reload rather
  // than warning: half a table would read as groups removed.
  if (!database.loadGroups()) return failed("Cannot read the groups");
  // Puts back the two fixed tree entries, as the group tree's rebuild does; the view skips them by
  // their ids below 1.
  database.putGroup(GroupTree::topEntry());
  database.putGroup(GroupTree::uncategorizedEntry());
  if (!database.loadRanges()) return failed("Cannot read the search ranges");
  if (!database.loadIpPolicies()) return failed("Cannot read the address policies");
  if (!database.loadNamePolicies()) return failed("Cannot read the name policies");
  const ManagementSettingsView after = viewManagementSettings(database);
  if (rangeSearch_) {
    // The targets are reloaded on every reload, but a search is brought forward only when some
    // range's text changed, such as `, disabled` becoming `, enabled`.
    rangeSearch_->reloadTargets = true;
    if (before.ranges != after.ranges) rangeSearch_->searchSoon = true;
  }
  return managementSettingsChanges(before, after);
}

platform::Result ManagementSession::close(const std::function<void()>& pump) {
  DeviceRegistry& manager = parts_.manager;
  DatabaseManager& database = parts_.database;
  parts_.replyServer.setReceiveEnabled(false);
  parts_.replyServer.setSearchMode(0);

  if (updates_) {
    // Paused and stopped with pump running, so the window-thread calls it waits on are served; the
    // other two threads wait without one.
    pauseUpdates(*updates_, pump);
    updates_->stopRequest = true;
    waitUntilFinished(*updates_, pump);
    updates_->closeLogs();
    updates_.reset();
  }
  if (polling_) {
    polling_->stopRequest = true;
    polling_->terminate();
    waitUntilFinished(*polling_, {});
    polling_.reset();
  }
  if (rangeSearch_) {
    rangeSearch_->stopRequest = true;
    rangeSearch_->terminate();
    // Stays set after close; the next open clears it.
    manager.stopListSend = true;
    // The stop request is set again every 100 ms until the thread ends.
    waitUntilFinished(*rangeSearch_, [&] { rangeSearch_->stopRequest = true; });
    rangeSearch_.reset();
  }
  // Runs only after all three threads have been waited for.
  manager.stopDeviceWorkOfAllRecords();

  platform::Result stored = platform::Result::success();
  // An opening that failed half way has nothing whole to store: the device
  // table in the file would lose what could not be read.
  if (!open_) {
    manager.clear(DeviceTableId::directed);
    manager.managementMode = false;
    manager.deviceSettings().connectTimeoutSeconds = kClosedConnectSeconds;
    return stored;
  }
  database.clearRanges();
  // A failed save of the settings does not stop the devices being saved; the last failure is the
  // one returned.
  if (!database.saveProperties()) stored = failed("Cannot store the settings");
  // Counted before the table is emptied below, whether or not saving succeeds.
  storedDevices_ = manager.count(DeviceTableId::directed);
  if (!database.saveDevices(manager)) stored = failed("Cannot store the managed devices");

  manager.clear(DeviceTableId::directed);
  manager.managementMode = false;
  manager.deviceSettings().connectTimeoutSeconds = kClosedConnectSeconds;
  open_ = false;
  return stored;
}

std::uint64_t ManagementSession::updatePasses() const { return updates_ ? updates_->passes() : 0; }

// With no update thread the device list is empty; with no polling thread the gap and last-cycle
// gauges stay unset and are left off the page, while the cycle counter shows 0.
void ManagementSession::writeMetricsPage(std::optional<std::uint64_t> devicesFound, std::string& page) const {
  std::shared_ptr<const ManagementSnapshot> snapshot = updates_ ? updates_->latestSnapshot() : nullptr;
  ManagementServiceCounters counters;
  counters.pollingCycles = pollingCycles();
  counters.rangePasses = rangeSearches();
  counters.devicesFound = devicesFound;
  if (updates_) counters.statusLogWriteFailures = updates_->statusLogWriteFailures();
  if (polling_) {
    counters.pollingGapSeconds = polling_->gapSeconds();
    counters.lastPollingCycleEndSeconds = polling_->lastCycleEndUnixSeconds();
  }
  writeMetricsExposition(snapshot ? snapshot->devices : std::vector<ManagedDeviceState>{}, counters, page);
}
std::uint64_t ManagementSession::pollingCycles() const { return polling_ ? polling_->cycles() : 0; }
std::uint64_t ManagementSession::rangeSearches() const { return rangeSearch_ ? rangeSearch_->searchesSent() : 0; }
std::uint64_t ManagementSession::rangePassesDue() const { return rangeSearch_ ? rangeSearch_->duePasses() : 0; }
