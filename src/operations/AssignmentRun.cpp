/*
 * Queues one SET per target and sends each device one of two ways: targets that share an address
 * go to the duplicate-address worker, and the rest have their device threads woken at once.
 * Request ids and outcomes are kept in vectors that run parallel to the targets and are indexed
 * the same way. After start(), collect() is called pass by pass until it returns true or giveUp()
 * ends the wait. allSucceeded() then reads the final outcomes.
 */
#include "operations/AssignmentRun.h"

#include "device/DeviceRequests.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/HostEntries.h"
#include "operations/RecordChannel.h"

namespace {

// Copies the MAC text under the record's info lock; the worker uses it as the key to find the
// record's request id.
std::string macOf(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard guard(record.infoLock);
  return record.macAddr;
}

// A DHCP target ignores its address fields. An empty RequestId means nothing was queued for it.
RequestId queue(const AssignTarget& target) {
  ZIVDevice& record = *target.record;
  if (target.dhcp) return setDhcp(record);
  return setStaticIp(record, target.address, target.mask, target.gateway, target.dns1, target.dns2);
}

}  // namespace

std::vector<bool> sharedAddresses(const std::vector<std::string>& addresses) {
  std::map<std::string, int> uses;
  for (const std::string& address : addresses) ++uses[address];
  std::vector<bool> shared;
  for (const std::string& address : addresses) shared.push_back(!address.empty() && uses[address] > 1);
  return shared;
}

AssignmentRun::AssignmentRun(DeviceRegistry& manager, StartOrWake startOrWake)
    : manager_(manager), startOrWake_(std::move(startOrWake)) {
  if (!startOrWake_) startOrWake_ = [&manager](ZIVDevice& record) { startOrWakeDeviceThread(record, manager); };
}

AssignmentRun::~AssignmentRun() = default;

void AssignmentRun::start(std::vector<AssignTarget> targets) {
  // A second call is ignored, whether or not the first one started its worker.
  if (worker_) return;
  targets_ = std::move(targets);
  requestIds_.assign(targets_.size(), 0);
  outcomes_.assign(targets_.size(), AssignOutcome::notSent);
  std::map<std::string, std::uint32_t> duplicateIds;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    const AssignTarget& target = targets_[i];
    ensureChannel(*target.record, manager_);
    const RequestId id = queue(target);
    // The target stays notSent: collect and answeredCount skip it, and allSucceeded fails on it.
    if (!id) continue;
    requestIds_[i] = *id;
    outcomes_[i] = AssignOutcome::waiting;
    if (target.sharesAddress) {
      duplicates_.push_back(target.record);
      // If a later duplicate has the same MAC text, it overwrites this id.
      duplicateIds[macOf(*target.record)] = *id;
    } else {
      startOrWake_(*target.record);
    }
  }
  // The worker is made even when there are no duplicates. It gets its own copy of the list and
  // uses the same starter as the other devices.
  worker_ = std::make_unique<AssignSameIPThread>(duplicates_, std::move(duplicateIds), manager_, startOrWake_);
  // A worker that cannot start leaves its devices unanswered: they fail
  // when the wait is given up.
  if (const platform::Result started = worker_->start(); !started) {
    // Those targets stay waiting until giveUp turns them unanswered.
    manager_.reportProblem("The devices that share an address cannot be assigned: " + started.reason());
  }
}

bool AssignmentRun::collect() {
  bool allAnswered = true;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (outcomes_[i] == AssignOutcome::notSent) continue;
    const AssignTarget& target = targets_[i];
    if (outcomes_[i] == AssignOutcome::waiting) {
      if (const auto result = resultOf(*target.record, requestIds_[i])) {
        // A status of 0 counts as success; any other status is a failure.
        outcomes_[i] = result->status == 0 ? AssignOutcome::ok : AssignOutcome::failed;
      } else {
        allAnswered = false;
      }
    }
    // Removing them here could take the address from the device the
    // worker is serving.
    if (!target.sharesAddress) removeEntries(*target.record, manager_);
  }
  return allAnswered;
}

// Reads the results directly, not the outcomes, so answers that no pass has taken yet, or that
// came after giveUp, are counted too.
std::size_t AssignmentRun::answeredCount() const {
  std::size_t answered = 0;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (outcomes_[i] != AssignOutcome::notSent && resultOf(*targets_[i].record, requestIds_[i])) ++answered;
  }
  return answered;
}

// Any notSent, waiting, failed or unanswered target makes this false; with no targets it is true.
bool AssignmentRun::allSucceeded() const {
  for (const AssignOutcome outcome : outcomes_) {
    if (outcome != AssignOutcome::ok) return false;
  }
  return true;
}

void AssignmentRun::giveUp() {
  for (AssignOutcome& outcome : outcomes_) {
    // Outcomes that are already ok or failed are kept.
    if (outcome == AssignOutcome::waiting) outcome = AssignOutcome::unanswered;
  }
}
