/*
 * Keeps the devices seen by earlier watch passes, keyed by MAC text, and turns each pass's list of
 * answering devices into appeared, changed and stopped events. update merges the pass's answers
 * with the known map in MAC order. It adds newcomers, counts missed passes for absent devices and
 * replaces the stored state of those that answered. presentCount and isStopped read the same map.
 */
#include "discovery/NetworkWatch.h"

namespace {

std::vector<std::string> differingFields(const WatchedDevice& before, const WatchedDevice& now) {
  std::vector<std::string> fields;
  if (before.deviceIp != now.deviceIp) fields.emplace_back("deviceIp");
  if (before.firmwareVersion != now.firmwareVersion) fields.emplace_back("firmwareVersion");
  if (before.modelName != now.modelName) fields.emplace_back("modelName");
  // A search without a login pass knows nothing of the login state: that
  // is no change.
  if (before.loginState && now.loginState && before.loginState != now.loginState) {
    fields.emplace_back("loginState");
  }
  return fields;
}

}  // namespace

const char* watchEventName(WatchEvent event) {
  switch (event) {
    case WatchEvent::appeared:
      return "appeared";
    case WatchEvent::changed:
      return "changed";
    case WatchEvent::stopped:
      return "stopped";
  }
  // Reached only for a value outside the three named events.
  return "";
}

std::vector<WatchChange> NetworkWatch::update(const std::vector<WatchedDevice>& found) {
  std::map<std::string, WatchedDevice> answered;
  // Two answers with the same MAC collapse into one, and the later one in `found` wins.
  for (const WatchedDevice& device : found) answered[device.macAddr] = device;

  std::vector<WatchChange> changes;
  auto answer = answered.begin();
  auto known = known_.begin();
  // Both maps in MAC order: one merge gives the changes in MAC order.
  while (answer != answered.end() || known != known_.end()) {
    const bool onlyAnswered = known == known_.end() || (answer != answered.end() && answer->first < known->first);
    const bool onlyKnown = answer == answered.end() || (known != known_.end() && known->first < answer->first);
    if (onlyAnswered) {
      // The new key sorts before `known`, so inserting at that hint leaves `known` pointing at the
      // same entry for the next step.
      known_.emplace_hint(known, answer->first, Known{answer->second});
      changes.push_back({WatchEvent::appeared, answer->second, {}, {}});
      ++answer;
    } else if (onlyKnown) {
      Known& entry = known->second;
      // Once stopped is set, the count no longer grows, so a device that stays away is reported
      // stopped only once.
      if (!entry.stopped && ++entry.missedSearches >= kMissedSearchesForStopped) {
        entry.stopped = true;
        changes.push_back({WatchEvent::stopped, entry.device, {}, {}});
      }
      ++known;
    } else {
      Known& entry = known->second;
      WatchedDevice now = answer->second;
      // An answer without a login state keeps the last known one, so the comparison sees no change
      // from it.
      if (!now.loginState) now.loginState = entry.device.loginState;
      // A device that comes back after being reported stopped is announced as appeared, with no
      // field comparison.
      if (entry.stopped) {
        changes.push_back({WatchEvent::appeared, now, {}, {}});
      } else if (std::vector<std::string> fields = differingFields(entry.device, now); !fields.empty()) {
        changes.push_back({WatchEvent::changed, now, entry.device, std::move(fields)});
      }
      // The stored entry starts afresh from this answer, which also drops the stopped mark.
      entry = Known{now};
      ++answer;
      ++known;
    }
  }
  return changes;
}

std::size_t NetworkWatch::presentCount() const {
  std::size_t count = 0;
  // Counts only entries not marked stopped; absent devices below the miss threshold still count as
  // present.
  for (const auto& [mac, entry] : known_) count += entry.stopped ? 0 : 1;
  return count;
}

bool NetworkWatch::isStopped(const std::string& macAddr) const {
  const auto entry = known_.find(macAddr);
  return entry != known_.end() && entry->second.stopped;
}
