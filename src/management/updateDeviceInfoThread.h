#pragma once

// The update thread of the management console: every INT_REFRESH_TIME
// seconds it has the window thread take the management snapshot (one short
// copy of the managed records) and fill the view records the device list is
// drawn from; then, back on its own thread, it appends one line per device
// to its status log, so that the window never waits on those writes.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "management/ManageViewDevice.h"
#include "management/ManagementSnapshot.h"
#include "management/StatusLog.h"
#include "platform/LockWithEntryCounter.h"
#include "platform/WorkerThread.h"

class DatabaseManager;
class DeviceRegistry;
class WindowThreadDispatcher;

class updateDeviceInfoThread : public platform::WorkerThread {
 public:
  // MAC text -> view record.
  using ViewMap = std::map<std::string, std::unique_ptr<ManageViewDevice>, std::less<>>;

  // Created suspended; startUpdates() lets it run. The status logs go to
  // the folder "Signal" of `programFolder`; problems opening them go to
  // the search engine's problem report.
  updateDeviceInfoThread(DeviceRegistry& manager, DatabaseManager& database, std::filesystem::path programFolder);
  ~updateDeviceInfoThread() override;

  // On the window thread: hands over the window thread (`dispatcher`), runs
  // one update pass at once, then lets the thread run (once).
  void startUpdates(WindowThreadDispatcher& dispatcher);

  // The pause handshake: ask, then poll isPaused(); a pass under way ends
  // first. resume() lets the thread go on.
  void requestPause();
  void resume();
  bool isPaused() const;

  std::atomic<bool> stopRequest{false};

  // The view records, for the console's list refresh and edits.
  void lockViews() { viewLock_.lock(); }
  void unlockViews() { viewLock_.unlock(); }
  ViewMap& views() { return views_; }
  void removeView(std::string_view macText);

  void closeLogs();

  // One update pass, the status logs included; on the window thread, with
  // the thread paused or not yet started.
  void updatePass();
  // The snapshot of the last pass; none before the first.
  std::shared_ptr<const ManagementSnapshot> latestSnapshot() const;

  std::uint64_t passes() const { return passes_; }
  // Counts every turn of the thread's loop, between passes too: a number
  // that stops moving means the thread is stuck (the service's watchdog).
  std::uint64_t heartbeats() const { return heartbeats_; }
  // Status log lines that could not be written (no usable file, or a write
  // that failed), over all passes.
  std::uint64_t statusLogWriteFailures() const { return statusLogWriteFailures_; }

 protected:
  void Execute() override;

 private:
  bool stopping() const { return stopRequest || terminated(); }
  // The snapshot and the views from it, on the window thread.
  std::shared_ptr<const ManagementSnapshot> takeSnapshot();
  // One status-log line per device of `snapshot`; only one thread at a
  // time (the pause handshake sees to it).
  void writeStatusLogs(const ManagementSnapshot& snapshot);

  DeviceRegistry& manager_;
  DatabaseManager& database_;
  std::atomic<WindowThreadDispatcher*> dispatcher_{nullptr};

  mutable std::mutex controlLock_;  // pauseRequest_, paused_
  bool pauseRequest_ = false;
  bool paused_ = false;

  platform::LockWithEntryCounter viewLock_;  // views_
  ViewMap views_;
  mutable std::mutex snapshotLock_;  // latest_
  std::shared_ptr<const ManagementSnapshot> latest_;
  // Written by the thread after each pass, or by updatePass while the
  // thread is paused, not started or ended; closed by closeLogs then.
  StatusLogs logs_;
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<std::uint64_t> heartbeats_{0};
  std::atomic<std::uint64_t> statusLogWriteFailures_{0};
};

// How a front end waits for the pause: polls isPaused() every 100 ms, and
// in between runs `pump` (its window thread's pending calls, so that a pass
// the thread is waiting for can end).
void pauseUpdates(updateDeviceInfoThread& thread, const std::function<void()>& pump);
