#pragma once

// Watch mode's memory: successive searches' results go in, and what changed
// on the network since the last one comes out, each change once. A device
// that misses a search or two is not yet gone (a reply can be lost); one that
// has not answered for kMissedSearchesForStopped searches in a row is
// reported as stopped, once, and as appeared again when it answers.

#include <map>
#include <optional>
#include <string>
#include <vector>

// Seconds between a watch's searches unless the user chose otherwise.
inline constexpr int kDefaultWatchIntervalSeconds = 10;

struct WatchedDevice {
  std::string macAddr;
  std::string deviceIp;
  std::string modelName;
  std::string firmwareVersion;
  std::optional<int> loginState;  // only when the searches log in

  bool operator==(const WatchedDevice&) const = default;
};

enum class WatchEvent { appeared, changed, stopped };

const char* watchEventName(WatchEvent event);

struct WatchChange {
  WatchEvent event = WatchEvent::appeared;
  WatchedDevice device;    // as last seen
  WatchedDevice previous;  // changed: as seen before
  std::vector<std::string> changedFields;  // changed: "deviceIp", "firmwareVersion", "modelName", "loginState"

  bool operator==(const WatchChange&) const = default;
};

class NetworkWatch {
 public:
  static constexpr int kMissedSearchesForStopped = 3;

  // One search's devices (any order; a MAC given twice counts once, the
  // last wins). Returns the changes in MAC order.
  std::vector<WatchChange> update(const std::vector<WatchedDevice>& found);

  // Devices that answer or have not yet been reported stopped.
  std::size_t presentCount() const;
  bool isStopped(const std::string& macAddr) const;

 private:
  struct Known {
    WatchedDevice device;
    int missedSearches = 0;
    bool stopped = false;
  };
  std::map<std::string, Known> known_;
};
