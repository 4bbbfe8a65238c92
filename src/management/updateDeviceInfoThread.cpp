/*
 * Drives the periodic status updates of the console. Each pass takes the snapshot and refreshes
 * views_ on the window thread, stores it as latest_, and writes one status-log line per device.
 * startUpdates runs the first pass directly. Execute later gets each snapshot through the
 * dispatcher's runAndWait and writes the logs on its own thread. Pausing is a handshake under
 * controlLock_: requestPause sets a flag that Execute copies to paused_ at the top of each turn,
 * so isPaused turns true only between passes.
 */
#include "management/updateDeviceInfoThread.h"

#include <chrono>
#include <functional>
#include <thread>

#include "common/WindowThreadDispatcher.h"
#include "registry/DeviceRegistry.h"
#include "management/DatabaseManager.h"
#include "management/ManagementSettingKeys.h"
#include "platform/LocalTime.h"

namespace {

constexpr auto kStep = std::chrono::milliseconds(100);

std::int64_t wholeSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Copies the display fields; only the status goes through managedDeviceStatusText to become text.
void fillView(ManageViewDevice& view, const ManagedDeviceState& device) {
  view.modelText = device.modelName;
  view.deviceName = device.deviceName;
  view.ipText = device.deviceIp;
  view.macText = device.macAddr;
  view.signalText = device.signalText;
  view.signalDbmText = device.signalDbmText;
  view.txRateText = device.transmissionRateText;
  view.statusText = managedDeviceStatusText(device.status);
  view.groupId = device.groupId;
}

}  // namespace

updateDeviceInfoThread::updateDeviceInfoThread(DeviceRegistry& manager, DatabaseManager& database,
                                               std::filesystem::path programFolder)
    : manager_(manager),
      database_(database),
      logs_(std::move(programFolder), [&manager](const std::string& text) { manager.reportProblem(text); }) {
  setName("mgmt update");
}

updateDeviceInfoThread::~updateDeviceInfoThread() { stopAndWait(); }

void updateDeviceInfoThread::startUpdates(WindowThreadDispatcher& dispatcher) {
  // Stored before start, since Execute reads it once and returns at once if it is null.
  dispatcher_ = &dispatcher;
  updatePass();
  // Without the thread the console still shows the pass just made; the
  // window thread's tick makes no further ones, so say why.
  if (!started()) {
    // start is tried only when the thread has not started, so a second startUpdates runs a pass
    // but starts nothing.
    if (const platform::Result running = start(); !running) {
      manager_.reportProblem("The status updates cannot start: " + running.reason());
    }
  }
}

void updateDeviceInfoThread::requestPause() {
  std::lock_guard hold(controlLock_);
  pauseRequest_ = true;
}

void updateDeviceInfoThread::resume() {
  std::lock_guard hold(controlLock_);
  pauseRequest_ = false;
}

bool updateDeviceInfoThread::isPaused() const {
  std::lock_guard hold(controlLock_);
  return paused_;
}

void updateDeviceInfoThread::removeView(std::string_view macText) {
  platform::LockWithEntryCounter::Guard hold(viewLock_);
  // An unknown MAC is ignored.
  if (const auto found = views_.find(macText); found != views_.end()) views_.erase(found);
}

void updateDeviceInfoThread::closeLogs() { logs_.closeAll(); }

void updateDeviceInfoThread::Execute() {
  WindowThreadDispatcher* dispatcher = dispatcher_;
  if (dispatcher == nullptr) return;
  // lastPass starts at now, so the thread's first pass waits a whole period after the one
  // startUpdates made.
  std::int64_t lastPass = wholeSecondsNow();
  while (!stopping()) {
    const int period = database_.getIntProperty(ManagementSetting::refreshTime);
    bool pausedNow = false;
    {
      std::lock_guard hold(controlLock_);
      // paused_ follows the request only here, at the top of a turn, so a pass already under way
      // finishes before isPaused reports true.
      paused_ = pauseRequest_;
      pausedNow = paused_;
    }
    const std::int64_t now = wholeSecondsNow();
    // Strictly greater: with period 5 and a pass at second 100, the next comes at second 106 in
    // whole seconds.
    if (!pausedNow && now - lastPass > period) {
      lastPass = now;
      std::shared_ptr<const ManagementSnapshot> taken;
      // This thread blocks until the window thread has taken the snapshot; the log writes below
      // then run here, off the window thread.
      dispatcher->runAndWait([this, &taken] { taken = takeSnapshot(); });
      writeStatusLogs(*taken);
    }
    // Counted every turn, paused or not, so only a stuck loop stops it.
    ++heartbeats_;
    std::this_thread::sleep_for(kStep);
  }
}

void updateDeviceInfoThread::updatePass() { writeStatusLogs(*takeSnapshot()); }

std::shared_ptr<const ManagementSnapshot> updateDeviceInfoThread::takeSnapshot() {
  auto snapshot = std::make_shared<const ManagementSnapshot>(
      takeManagementSnapshot(manager_, statusLogStamp(platform::localTimeNow())));
  {
    platform::LockWithEntryCounter::Guard views(viewLock_);
    for (const ManagedDeviceState& device : snapshot->devices) {
      // operator[] makes an empty slot for a new MAC, filled just below; views of devices missing
      // from the snapshot stay until removeView.
      std::unique_ptr<ManageViewDevice>& view = views_[device.macAddr];
      if (!view) view = std::make_unique<ManageViewDevice>();
      fillView(*view, device);
    }
  }
  {
    std::lock_guard hold(snapshotLock_);
    // Readers of latestSnapshot keep their shared_ptr valid even after a later pass replaces
    // latest_.
    latest_ = snapshot;
  }
  return snapshot;
}

void updateDeviceInfoThread::writeStatusLogs(const ManagementSnapshot& snapshot) {
  for (const ManagedDeviceState& device : snapshot.devices) {
    const std::string line = statusLogLine(snapshot.stamp, device.signalDbmText, device.transmissionRateText);
    // Counted per line, so a refused device adds one on every pass.
    if (!logs_.append(device.macAddr, device.deviceIp, line)) ++statusLogWriteFailures_;
  }
  ++passes_;  // a pass ends with its lines written
}

std::shared_ptr<const ManagementSnapshot> updateDeviceInfoThread::latestSnapshot() const {
  std::lock_guard hold(snapshotLock_);
  return latest_;
}

void pauseUpdates(updateDeviceInfoThread& thread, const std::function<void()>& pump) {
  thread.requestPause();
  // A thread that never ran (or has ended) has no pass to finish.
  while (thread.started() && !thread.finished() && !thread.isPaused()) {
    if (pump) pump();
    std::this_thread::sleep_for(kStep);
  }
}
