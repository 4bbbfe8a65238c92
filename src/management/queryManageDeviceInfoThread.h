#pragma once

// The polling thread of the management console: every INT_QUERY_INFO_TIME
// seconds (3 outside 1 to 99) it sorts every managed device into its group
// and has the device's command channel ask for the basic settings and the
// dynamic information.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/WorkerThread.h"

class DatabaseManager;
class DeviceRegistry;
class ZIVDevice;
struct DeviceCredentials;

class queryManageDeviceInfoThread : public platform::WorkerThread {
 public:
  // Queues one device's requests and starts or wakes its device thread;
  // by default the record operations and the device thread's start-or-wake.
  // Called without the table lock.
  using DevicePoll = std::function<void(ZIVDevice& record)>;

  // `credentials` (may be null: the default password) must outlive the
  // thread. Created running by start(), as the console does.
  queryManageDeviceInfoThread(DeviceRegistry& manager, DatabaseManager& database,
                              const DeviceCredentials* credentials, DevicePoll poll = {});
  ~queryManageDeviceInfoThread() override;

  std::atomic<bool> stopRequest{false};

  // One polling cycle without its closing pause; the thread runs it, tests
  // and benchmarks call it directly.
  void pollingCycle();
  std::uint64_t cycles() const { return cycles_; }
  // For monitoring, which cannot know the setting: the seconds the thread
  // now leaves between cycle starts (none until the thread runs), and the
  // Unix time at which the last whole cycle ended (none before one).
  std::optional<double> gapSeconds() const;
  std::optional<double> lastCycleEndUnixSeconds() const;
  // While the returned lock is held no polling cycle runs: the cycle uses
  // record pointers after the table lock is let go, so a record may leave
  // the managed table only under this (the console's Del Device).
  std::unique_lock<std::mutex> holdCycles() { return std::unique_lock(cycleLock_); }
  // The same hold only when no cycle runs now: it owns nothing otherwise.
  std::unique_lock<std::mutex> holdCyclesIfIdle() { return std::unique_lock(cycleLock_, std::try_to_lock); }

 protected:
  void Execute() override;

 private:
  bool stopping() const { return stopRequest || terminated(); }

  DeviceRegistry& manager_;
  DatabaseManager& database_;
  const DeviceCredentials* credentials_;
  DevicePoll poll_;
  std::atomic<std::uint64_t> cycles_{0};
  std::atomic<double> gapSeconds_{0};            // 0: not running yet
  std::atomic<std::int64_t> lastCycleEndMs_{0};  // 0: no whole cycle yet
  std::mutex cycleLock_;  // held through each cycle
};

// The default poll of one device: when it has a device worker, the query
// of its basic settings and the request of its dynamic information; then
// start or wake the worker (startOrWakeDeviceThread).
void pollManagedDevice(ZIVDevice& record, DeviceRegistry& manager);
