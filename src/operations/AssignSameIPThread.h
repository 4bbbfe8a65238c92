#pragma once

// Serves the devices of a multi-device IP assignment that share an address
// one at a time: the host route and static ARP entry that steer a
// connection can point at only one device per address. For each device in
// turn it wakes the device thread (whose connection installs the entries
// for that device), waits for the result of the SET queued for it, and
// removes the entries before the next one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"

class DeviceRegistry;
class ZIVDevice;

class AssignSameIPThread : public platform::WorkerThread {
 public:
  using StartOrWake = std::function<void(ZIVDevice&)>;
  static constexpr std::chrono::milliseconds kStep{100};
  static constexpr std::chrono::milliseconds kLongestWait{5000};

  // `duplicates` are served in this order; `requestIds` maps a record's MAC
  // text to the id of the SET queued for it (a record without one waits
  // for id 0). `startOrWake` starts or wakes a record's device thread;
  // empty: the operations' device thread. The records are borrowed and
  // must outlive the worker.
  AssignSameIPThread(std::vector<ZIVDevice*> duplicates, std::map<std::string, std::uint32_t> requestIds,
                     DeviceRegistry& manager, StartOrWake startOrWake = {},
                     std::chrono::milliseconds longestWait = kLongestWait);
  // Asks the worker to end and waits: it ends within one step.
  ~AssignSameIPThread() override;

  // Every device has been served (or the worker was asked to end).
  bool done() const { return done_; }
  // The MAC texts of the devices in the order their threads were woken.
  std::vector<std::string> served() const;

 protected:
  void Execute() override;

 private:
  // Waits in steps until the request's result exists, at most longestWait_.
  void waitForResult(const ZIVDevice& record, std::uint32_t requestId);

  std::vector<ZIVDevice*> duplicates_;
  std::map<std::string, std::uint32_t> requestIds_;
  DeviceRegistry& manager_;
  StartOrWake startOrWake_;
  std::chrono::milliseconds longestWait_;
  mutable std::mutex servedLock_;
  std::vector<std::string> served_;
  std::atomic<bool> done_{false};
};
