#pragma once

// The search progress dialog's logic, without the window: the window owns a
// timer at timerIntervalMs(), calls tick() on it, and shows progress(),
// rows() and parameterText(). Used on the window thread only.

#include <cstdint>
#include <string>
#include <vector>

class DeviceRegistry;
class SearchThreadControl;

// One row of the "Found ZIV list:".
struct FoundDeviceRow {
  int number = 0;  // from 1, in MAC text order
  std::string modelName;
  std::string deviceIp;
  std::string macAddr;
  std::string netMask;

  bool operator==(const FoundDeviceRow&) const = default;
};

struct FoundListColumn {
  const char* caption;
  int width;  // pixels; 0 leaves the list's default
};

inline constexpr FoundListColumn foundListColumns[] = {
    {"No", 0}, {"Model name", 100}, {"IP address", 100}, {"Device MAC address", 120},
    {"Subnet mask", 100}};

class SearchController {
 public:
  // `retryCount` ticks of `retryIntervalMs` each. A retry count of 0 or less
  // counts as 1, so the dialog always ends and the step never divides by 0.
  SearchController(DeviceRegistry& manager, SearchThreadControl& sending,
                   SearchThreadControl& receiving, int retryCount, int retryIntervalMs);

  // Before the dialog shows, for the broadcast search: refresh the adapters,
  // stop every record's device work, clear mainTable, and have the "sending"
  // thread send at once and then every 2 s, with its own receiving off.
  void beginBroadcastSearch();
  // After the dialog has closed: the "sending" thread stops sending and
  // receiving.
  void endBroadcastSearch();

  // The table the dialog lists: 0 broadcast, 1 one address, 2 address list.
  void setMode(std::uint8_t mode) { mode_ = mode; }

  // The dialog is shown: count 0, rows emptied, timer running.
  void show();
  // One timer tick; see the .cpp for the order of its steps.
  void tick();
  // "Stop" or closing the dialog: the timer stops and the dialog ends.
  void stop();

  int count() const { return count_; }
  std::uint8_t mode() const { return mode_; }
  int maxCount() const { return maxCount_; }
  int progress() const { return progress_; }  // 0..100, starts at 10
  int progressStep() const { return progressStep_; }
  int timerIntervalMs() const { return timerIntervalMs_; }
  bool timerRunning() const { return timerRunning_; }
  bool stopEnabled() const { return stopEnabled_; }
  bool closed() const { return closed_; }
  // "Retry count = %d, retry interval = %d (ms)" with the settings as given.
  const std::string& parameterText() const { return parameterText_; }
  const std::vector<FoundDeviceRow>& rows() const { return rows_; }
  // Grows whenever rows() changes in any way (a device found, an address
  // that changed); the window redraws its list when it differs from the one
  // it drew.
  std::uint64_t rowsVersion() const { return rowsVersion_; }

  // After a broadcast search that ran all its ticks over at least one
  // adapter and found nothing: a text for the log and the status line that
  // says so and names the likely cause, a host firewall that drops the
  // replies. Empty otherwise (a device answered, the user stopped the
  // search, another mode, or no adapter to search on).
  std::string noReplyNotice() const;

 private:
  // Waiting for the first pass over the address list to end. Not for the
  // first reply: the rest of a long range would then never be asked.
  bool waitingForAddressList();
  void rebuildRows();

  DeviceRegistry& manager_;
  SearchThreadControl& sending_;
  SearchThreadControl& receiving_;

  int count_ = 0;
  std::uint8_t mode_ = 0;
  int maxCount_;
  int progressStep_;
  int progress_ = 10;
  int timerIntervalMs_;
  bool timerRunning_ = false;
  bool stopEnabled_ = false;
  bool closed_ = false;
  bool firstPassEnded_ = false;  // address-list mode: the first pass over the list has ended
  bool ranToEnd_ = false;
  std::string parameterText_;
  std::vector<FoundDeviceRow> rows_;
  std::uint64_t rowsVersion_ = 0;
};
