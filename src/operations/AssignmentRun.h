#pragma once

// The sending half of an IP assignment of several devices: one SET per
// device (the static interface keys, or DHCP), the device threads of the
// devices that share no address woken at once, the others left to the
// duplicate-address worker one at a time; then, pass by pass, which
// requests have been answered and how. The multi-device dialog and the
// command line's address plans both run on it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations/AssignSameIPThread.h"

class DeviceRegistry;
class ZIVDevice;

enum class AssignOutcome {
  notSent,     // no request could be queued
  waiting,
  ok,          // answered with success
  failed,      // answered with an error
  unanswered,  // no answer by the end of the wait
};

struct AssignTarget {
  ZIVDevice* record = nullptr;  // borrowed; must outlive the run
  bool dhcp = false;            // DHCP, or the static keys below
  std::string address;
  std::string mask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  // Shares an address with another target: reached one at a time.
  bool sharesAddress = false;
};

// For each of `addresses`, whether another one of them is the same (empty
// texts excepted).
std::vector<bool> sharedAddresses(const std::vector<std::string>& addresses);

class AssignmentRun {
 public:
  using StartOrWake = std::function<void(ZIVDevice&)>;

  // `startOrWake` starts or wakes a record's device thread; empty: the
  // operations' device thread.
  explicit AssignmentRun(DeviceRegistry& manager, StartOrWake startOrWake = {});
  // Ends the duplicate-address worker (within one of its steps).
  ~AssignmentRun();
  AssignmentRun(const AssignmentRun&) = delete;
  AssignmentRun& operator=(const AssignmentRun&) = delete;

  // Queues the SET of every target, with login, on its record's channel
  // (made when missing), and sets the devices going. Once per run.
  void start(std::vector<AssignTarget> targets);

  // One pass over the results: the outcome of every target whose answer
  // came since the last pass changes from waiting to ok or failed. The
  // host entries of the targets that share no address are removed (the
  // worker removes the others' after each one). True when every request
  // has been answered.
  bool collect();
  // How many requests have an answer by now, whether or not a pass has
  // taken it yet.
  std::size_t answeredCount() const;
  // Every request answered, and every answer a success.
  bool allSucceeded() const;
  // The targets still waiting are left unanswered: the wait is over.
  void giveUp();

  const std::vector<AssignTarget>& targets() const { return targets_; }
  AssignOutcome outcome(std::size_t target) const { return outcomes_[target]; }
  // The records the worker serves, in its order.
  const std::vector<ZIVDevice*>& duplicates() const { return duplicates_; }
  const AssignSameIPThread* duplicateWorker() const { return worker_.get(); }

 private:
  DeviceRegistry& manager_;
  StartOrWake startOrWake_;
  std::vector<AssignTarget> targets_;
  std::vector<std::uint32_t> requestIds_;
  std::vector<AssignOutcome> outcomes_;
  std::vector<ZIVDevice*> duplicates_;
  std::unique_ptr<AssignSameIPThread> worker_;
};
